// Typed rows of a control table (see ControlTable.h): a label, a push
// button, a check box, a group box and a popup menu, each made from its place (the row's
// id, parent, frame and state), the words it shows with its help, and what
// its owner attaches once it is placed. A window's table then says of each
// control what it is and what it shows, and keeps only what is its own.
//
// The words and the face are set once the control is placed, before the
// owner's own handlers run. A field left empty or unset keeps the control's
// own value, so a subclass that sets its own keeps it.
#pragma once

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextAlign.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>
#include <utility>

namespace kx::ui::table {

// What the owner attaches to its placed control, as the control's class.
template <class Owner, class T>
using Then = std::function<void(Owner&, T&)>;

// What a label shows, and how.
struct LabelWords {
    QString text{};
    QString help{};
    QString font{}; // "SmallSystem" or a family; empty keeps the label's own
    double size = 0; // points; 0 keeps the font's own size
    bool bold = false;
    bool multiline = false;
    bool selectable = false;
    TextAlign align = TextAlign::Default;
};

// A push button's caption and help, and whether Return (the default
// button) or Escape (the cancel button) presses it.
struct ButtonWords {
    QString caption{};
    QString help{};
    bool isDefault = false;
    bool isCancel = false;
};

// A check box's or a group box's caption, and its help.
struct CaptionWords {
    QString caption{};
    QString help{};
};

// A popup menu's rows, the row chosen at first (-1 keeps the menu's own)
// and its help.
struct MenuWords {
    QStringList rows{};
    int selected = -1;
    QString help{};
};

// The placed control kept in a member of its owner.
template <class Owner, class T>
Then<Owner, T> keep(T* Owner::*member)
{
    return [member](Owner& owner, T& control) { owner.*member = &control; };
}

namespace detail {

inline void showHelp(Control& control, const QString& help)
{
    if (!help.isEmpty())
        control.setHelpTag(help);
}

// A handler of the owner's, with the control that raised the event or
// without it.
template <class Owner, class T, class... Args>
std::function<void(Control&)> handlerOf(Owner& owner, void (Owner::*handler)(Args...))
{
    static_assert(sizeof...(Args) == 0 || std::is_invocable_v<void (Owner::*)(Args...), Owner&, T&>,
                  "a row's handler takes nothing or the row's control");
    return [&owner, handler](Control& control) {
        if constexpr (sizeof...(Args) == 0)
            (owner.*handler)();
        else
            (owner.*handler)(as<T>(control));
    };
}

// A control with a caption and an Action (a push button, a check box):
// its caption and help, what its kind sets beside them, and the owner's
// handler on its Action.
template <class Owner, class T, class... Args>
Row<Owner> captioned(Row<Owner> at, CaptionWords words, std::function<void(T&)> kind, void (Owner::*action)(Args...),
                     Then<Owner, T> then)
{
    at.make = make<T>();
    at.handlers = [words = std::move(words), kind = std::move(kind), action, then = std::move(then)](Owner& owner,
                                                                                                   Control& control) {
        T& made = as<T>(control);
        if (!words.caption.isEmpty())
            made.setCaption(words.caption);
        showHelp(made, words.help);
        if (kind)
            kind(made);
        made.Action.attach(handlerOf<Owner, T>(owner, action));
        if (then)
            then(owner, made);
    };
    return at;
}

} // namespace detail

// A label of class T (a Label by default).
template <class Owner, class T = Label>
Row<Owner> label(Row<Owner> at, LabelWords words, std::type_identity_t<Then<Owner, T>> then = {})
{
    at.make = make<T>();
    at.handlers = [words = std::move(words), then = std::move(then)](Owner& owner, Control& control) {
        T& made = as<T>(control);
        if (!words.text.isEmpty())
            made.setText(words.text);
        detail::showHelp(made, words.help);
        if (!words.font.isEmpty())
            made.setFontName(words.font);
        if (words.size > 0)
            made.setFontSize(words.size);
        if (words.bold)
            made.setBold(true);
        if (words.multiline)
            made.setMultiline(true);
        if (words.selectable)
            made.setSelectable(true);
        if (words.align != TextAlign::Default)
            made.setTextAlign(words.align);
        if (then)
            then(owner, made);
    };
    return at;
}

// A push button of class T (a PushButton by default) whose Action calls
// the owner's handler.
template <class Owner, class T = PushButton, class... Args>
Row<Owner> button(std::type_identity_t<Row<Owner>> at, ButtonWords words, void (Owner::*action)(Args...),
                  std::type_identity_t<Then<Owner, T>> then = {})
{
    const auto role = [isDefault = words.isDefault, isCancel = words.isCancel](T& made) {
        if (isDefault)
            made.setDefault(true);
        if (isCancel)
            made.setCancel(true);
    };
    return detail::captioned<Owner, T>(std::move(at), {words.caption, words.help}, role, action, std::move(then));
}

// A check box of class T (a CheckBox by default) whose Action calls the
// owner's handler.
template <class Owner, class T = CheckBox, class... Args>
Row<Owner> checkBox(std::type_identity_t<Row<Owner>> at, CaptionWords words, void (Owner::*action)(Args...),
                    std::type_identity_t<Then<Owner, T>> then = {})
{
    return detail::captioned<Owner, T>(std::move(at), std::move(words), {}, action, std::move(then));
}

// A group box around other rows.
template <class Owner>
Row<Owner> group(Row<Owner> at, CaptionWords words, std::type_identity_t<Then<Owner, GroupBox>> then = {})
{
    at.make = make<GroupBox>();
    at.handlers = [words = std::move(words), then = std::move(then)](Owner& owner, Control& control) {
        auto& box = as<GroupBox>(control);
        if (!words.caption.isEmpty())
            box.setCaption(words.caption);
        detail::showHelp(box, words.help);
        if (then)
            then(owner, box);
    };
    return at;
}

// A popup menu of class T (a PopupMenu by default) whose Change calls the
// owner's handler. Its rows and first choice are in before the handler is
// attached, so filling it raises no change of the owner's.
template <class Owner, class T = PopupMenu, class... Args>
Row<Owner> popupMenu(std::type_identity_t<Row<Owner>> at, MenuWords words, void (Owner::*change)(Args...),
                     std::type_identity_t<Then<Owner, T>> then = {})
{
    at.make = make<T>();
    at.handlers = [words = std::move(words), change, then = std::move(then)](Owner& owner, Control& control) {
        T& made = as<T>(control);
        if (!words.rows.isEmpty())
            made.AddRows(words.rows);
        if (words.selected >= 0)
            made.setSelectedRowIndex(words.selected);
        detail::showHelp(made, words.help);
        made.Change.attach(detail::handlerOf<Owner, T>(owner, change));
        if (then)
            then(owner, made);
    };
    return at;
}

} // namespace kx::ui::table
