// A settings page's controls as rows of the common control table, each with
// the words it shows and its help text, and an optional binding to a document
// value (the page's control table, see pageBinding) or a hand-written fill
// step at its place. The page's rows are made in order first, then bound in
// the order of their fill positions: rows of one position (by default all of
// them, at 0) fill in row order, so a page whose fill runs in another order
// than its controls are made gives its bound rows and steps their positions.
//
// The typed makers below make a control of one kind with its words, help and
// the page member that keeps it; a row with a binding must come from one of
// them, which binds the control as the kind it is (see controlFace).
#pragma once

#include "app/controls/small/TWSwitch.h"
#include "app/controls/small/pathField.h"
#include "app/pages/base/controlsHolder.h"

#include "platform/ui/controls/CaptionedButton.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/RadioButton.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace pageRows {

template <class Page>
struct Row {
    // The control; none for a row that is only a fill step.
    kx::ui::table::Row<Page> control{};
    // The words the control shows as its own (a box's, a button's or a
    // group's caption, a label's text) and its help tag, in UTF-8; set once
    // it is placed, before its handlers.
    const char* label = nullptr;
    const char* help = nullptr;
    std::optional<pageBinding::Binding> binding{};
    // The binding is a radio set's: its members are the radio buttons the
    // rows so far made under this row's name, this row the last of them.
    bool bindsSet = false;
    // Hand-written filling at this place among the bound rows.
    std::function<void(kestrixDocument& document)> step{};
    // Where the binding or step comes in the page's fill.
    int fill = 0;
    // Binds the made control as its kind; set by the typed makers.
    std::function<void(controlsHolder& page, kx::ui::Control& made, pageBinding::Binding binding)> bindAs{};

    // This row bound by `binding`, at fill position `at`.
    Row bound(pageBinding::Binding with, int at = 0) &&
    {
        binding = std::move(with);
        fill = at;
        return std::move(*this);
    }
    // The radio set this row ends bound by `binding`, at fill position `at`.
    Row boundSet(pageBinding::Binding with, int at = 0) &&
    {
        bindsSet = true;
        return std::move(*this).bound(std::move(with), at);
    }
};

template <class Page>
using Rows = std::vector<Row<Page>>;

namespace detail {

// The row makes a T and keeps it with `keep`, before what `at` attaches.
template <class T, class Page, class Keep>
kx::ui::table::Row<Page> kept(kx::ui::table::Row<Page> at, Keep keep)
{
    at.make = kx::ui::table::make<T>();
    at.handlers = [keep, then = std::move(at.handlers)](Page& page, kx::ui::Control& made) {
        keep(page, kx::ui::table::as<T>(made));
        if (then)
            then(page, made);
    };
    return at;
}

// A page row of a T, bound (when it is given a binding) as the kind T is.
template <class T, class Page>
Row<Page> typed(kx::ui::table::Row<Page> at, const char* label, const char* help)
{
    Row<Page> row{.control = std::move(at), .label = label, .help = help};
    if constexpr (controlFaces::bindable<T>)
        row.bindAs = [](controlsHolder& page, kx::ui::Control& made, pageBinding::Binding binding) {
            page.bind(&kx::ui::table::as<T>(made), std::move(binding));
        };
    return row;
}

template <class Kind, class T>
constexpr void checkKind()
{
    static_assert(std::is_base_of_v<Kind, T>, "a row maker given a control of another kind");
}

} // namespace detail

// A control of class T kept in `member`, with its words and help. What `at`
// attaches runs once it is kept.
template <class T, class Page>
Row<Page> control(kx::ui::table::Row<Page> at, T* Page::*member, const char* label = nullptr, const char* help = nullptr)
{
    return detail::typed<T>(detail::kept<T>(std::move(at), [member](Page& page, T& made) { page.*member = &made; }), label,
                            help);
}

// A control of class T kept in slot `slot` of the page's array `slots`.
template <class T, class Page, std::size_t N>
Row<Page> control(kx::ui::table::Row<Page> at, std::array<T*, N> Page::*slots, std::size_t slot,
                  const char* label = nullptr, const char* help = nullptr)
{
    return detail::typed<T>(
        detail::kept<T>(std::move(at), [slots, slot](Page& page, T& made) { (page.*slots)[slot] = &made; }), label, help);
}

// A control of class T the page does not keep.
template <class T, class Page>
Row<Page> unkept(kx::ui::table::Row<Page> at, const char* label = nullptr, const char* help = nullptr)
{
    return detail::typed<T>(detail::kept<T>(std::move(at), [](Page&, T&) {}), label, help);
}

// A check box (or a box of the page's own class) with its caption.
template <class T, class Page>
Row<Page> checkBox(kx::ui::table::Row<Page> at, T* Page::*member, const char* label, const char* help = nullptr)
{
    detail::checkKind<kx::ui::CheckBox, T>();
    return control(std::move(at), member, label, help);
}

// A check box kept in slot `slot` of the page's boxes.
template <class T, class Page, std::size_t N>
Row<Page> checkBox(kx::ui::table::Row<Page> at, std::array<T*, N> Page::*boxes, std::size_t slot, const char* label,
                   const char* help = nullptr)
{
    detail::checkKind<kx::ui::CheckBox, T>();
    return control(std::move(at), boxes, slot, label, help);
}

// A radio button of a control set, kept in its slot; the set's binding goes
// on its last member (bindsSet).
template <class T, class Page, std::size_t N>
Row<Page> radio(kx::ui::table::Row<Page> at, std::array<T*, N> Page::*members, std::size_t slot, const char* label,
                const char* help = nullptr)
{
    detail::checkKind<kx::ui::RadioButton, T>();
    return control(std::move(at), members, slot, label, help);
}

// A text field (or one of the page's own class) with its hint, set once
// it is kept.
template <class T, class Page>
Row<Page> field(kx::ui::table::Row<Page> at, T* Page::*member, const char* hint = nullptr, const char* help = nullptr)
{
    detail::checkKind<kx::ui::TextField, T>();
    if (hint)
        at.handlers = [hint, then = std::move(at.handlers)](Page& page, kx::ui::Control& made) {
            kx::ui::table::as<T>(made).setHint(QString::fromUtf8(hint));
            if (then)
                then(page, made);
        };
    return control(std::move(at), member, nullptr, help);
}

// A path field with its hint, set once it is kept.
template <class Page>
Row<Page> path(kx::ui::table::Row<Page> at, pathField* Page::*member, const char* hint = nullptr,
               const char* help = nullptr)
{
    if (hint)
        at.handlers = [hint, then = std::move(at.handlers)](Page& page, kx::ui::Control& made) {
            kx::ui::table::as<pathField>(made).hint(QString::fromUtf8(hint));
            if (then)
                then(page, made);
        };
    return control(std::move(at), member, nullptr, help);
}

// A popup menu (or one of the page's own class).
template <class T, class Page>
Row<Page> popup(kx::ui::table::Row<Page> at, T* Page::*member, const char* help = nullptr)
{
    detail::checkKind<kx::ui::PopupMenu, T>();
    return control(std::move(at), member, nullptr, help);
}

// A push button (or one of the page's own class) with its caption; a press
// runs the page's `action`.
template <class T, class Page>
Row<Page> button(kx::ui::table::Row<Page> at, T* Page::*member, const char* caption, void (Page::*action)(),
                 const char* help = nullptr)
{
    detail::checkKind<kx::ui::PushButton, T>();
    at.handlers = [action, then = std::move(at.handlers)](Page& page, kx::ui::Control& made) {
        kx::ui::table::as<T>(made).Action.attach([&page, action](kx::ui::Control&) { (page.*action)(); });
        if (then)
            then(page, made);
    };
    return control(std::move(at), member, caption, help);
}

// A required-field mark, kept in its slot of the page's marks.
template <class T, class Page, std::size_t N>
Row<Page> mark(kx::ui::table::Row<Page> at, std::array<T*, N> Page::*marks, std::size_t slot, const char* help = nullptr)
{
    return control(std::move(at), marks, slot, nullptr, help);
}

// An icon (an image well) kept in its slot of the page's icons.
template <class T, class Page, std::size_t N>
Row<Page> icon(kx::ui::table::Row<Page> at, std::array<T*, N> Page::*icons, std::size_t slot, const char* help = nullptr)
{
    return control(std::move(at), icons, slot, nullptr, help);
}

// A caption: a right-aligned label with its words, kept in slot `slot` of
// the page's captions. `at` gives its name, index, parent and frame.
template <class Page, std::size_t N>
Row<Page> caption(kx::ui::table::Row<Page> at, const char* words, std::array<kx::ui::Label*, N> Page::*captions,
                  std::size_t slot)
{
    at.make = kx::ui::table::make<kx::ui::Label>();
    at.handlers = [captions, slot, then = std::move(at.handlers)](Page& page, kx::ui::Control& control) {
        auto& label = kx::ui::table::as<kx::ui::Label>(control);
        label.setTextAlign(kx::ui::TextAlign::Right);
        (page.*captions)[slot] = &label;
        if (then)
            then(page, control);
    };
    return {.control = std::move(at), .label = words};
}

// A caption kept in `member`.
template <class Page>
Row<Page> caption(kx::ui::table::Row<Page> at, const char* words, kx::ui::Label* Page::*member)
{
    at.make = kx::ui::table::make<kx::ui::Label>();
    at.handlers = [member, then = std::move(at.handlers)](Page& page, kx::ui::Control& control) {
        auto& label = kx::ui::table::as<kx::ui::Label>(control);
        label.setTextAlign(kx::ui::TextAlign::Right);
        page.*member = &label;
        if (then)
            then(page, control);
    };
    return {.control = std::move(at), .label = words};
}

// A required-field mark kept in `member`.
template <class T, class Page>
Row<Page> mark(kx::ui::table::Row<Page> at, T* Page::*member, const char* help = nullptr)
{
    return control(std::move(at), member, nullptr, help);
}

// A fill step at fill position `at`, with no control.
template <class Page>
Row<Page> step(std::function<void(kestrixDocument& document)> fill, int at = 0)
{
    return {.step = std::move(fill), .fill = at};
}

// A note: a multi-line label in the small system font with its words, kept
// in `member`.
template <class Page>
Row<Page> note(kx::ui::table::Row<Page> at, const char* words, kx::ui::Label* Page::*member)
{
    at.make = kx::ui::table::make<kx::ui::Label>();
    at.handlers = [member](Page& page, kx::ui::Control& control) {
        kx::ui::Label* label = page.*member = &kx::ui::table::as<kx::ui::Label>(control);
        label->setMultiline(true);
        label->setFontName(QStringLiteral("SmallSystem"));
    };
    return {.control = std::move(at), .label = words};
}

// Shows a row's label on its control.
inline void showLabel(kx::ui::Control& control, const QString& text)
{
    if (auto* captioned = dynamic_cast<kx::ui::CaptionedButton*>(&control))
        captioned->setCaption(text);
    else if (auto* button = dynamic_cast<kx::ui::PushButton*>(&control))
        button->setCaption(text);
    else if (auto* label = dynamic_cast<kx::ui::Label*>(&control))
        label->setText(text);
    else if (auto* group = dynamic_cast<kx::ui::GroupBox*>(&control))
        group->setCaption(text);
    else
        throw std::logic_error("a row's label on a control that shows no words of its own");
}

// The radio buttons the rows up to `last` made under that row's name, in
// the order of their member indexes (rows of one index in row order): a set
// may be made in another order than its members are numbered.
template <class Page>
std::vector<kx::ui::RadioButton*> setOf(const Rows<Page>& rows, const std::vector<kx::ui::Control*>& made, std::size_t last)
{
    const QLatin1String name(rows[last].control.name);
    std::vector<std::pair<int, kx::ui::RadioButton*>> numbered;
    for (std::size_t index = 0; index <= last; ++index)
        if (made[index] && rows[index].control.name && name == QLatin1String(rows[index].control.name))
            if (auto* member = dynamic_cast<kx::ui::RadioButton*>(made[index]))
                numbered.emplace_back(rows[index].control.index, member);
    if (numbered.empty())
        throw std::logic_error("a radio set's binding with no radio buttons of its name");
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& one, const auto& other) { return one.first < other.first; });
    std::vector<kx::ui::RadioButton*> members;
    for (const auto& [number, member] : numbered)
        members.push_back(member);
    return members;
}

// Makes every row's control, then binds the bound rows and adds the steps.
template <class Page>
void build(Page& page, const char* pageClass, const Rows<Page>& rows)
{
    kx::ui::table::Builder<Page> controls(page, pageClass);
    const Row<Page>* building = nullptr;
    controls.whenPlaced([&building](const kx::ui::table::Row<Page>&, kx::ui::Control& control) {
        if (building->label)
            showLabel(control, QString::fromUtf8(building->label));
        if (building->help)
            control.setHelpTag(QString::fromUtf8(building->help));
    });
    std::vector<kx::ui::Control*> made;
    for (const Row<Page>& row : rows) {
        building = &row;
        made.push_back(row.control.make ? &controls.build(row.control) : nullptr);
    }
    std::vector<std::size_t> fills;
    for (std::size_t index = 0; index < rows.size(); ++index)
        if (rows[index].step || rows[index].binding)
            fills.push_back(index);
    std::stable_sort(fills.begin(), fills.end(),
                     [&rows](std::size_t one, std::size_t other) { return rows[one].fill < rows[other].fill; });
    for (const std::size_t index : fills) {
        const Row<Page>& row = rows[index];
        if (row.step)
            page.fillStep(row.step);
        else if (row.bindsSet)
            page.bind(setOf(rows, made, index), *row.binding);
        else if (row.bindAs)
            row.bindAs(page, *made[index], *row.binding);
        else
            throw std::logic_error(std::string("a bound row not made by a typed row maker: ") + pageClass + "." +
                                   (row.control.name ? row.control.name : "(unnamed)"));
    }
}

} // namespace pageRows
