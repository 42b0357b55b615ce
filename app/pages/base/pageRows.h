// A settings page's controls as rows of the common control table, each with
// the words it shows and its help text, and an optional binding to a document
// value (the page's control table, see pageBinding) or a hand-written fill
// step at its place. The page's rows are made in order first, then bound in
// the same order, so the fill follows the rows.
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

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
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
};

template <class Page>
using Rows = std::vector<Row<Page>>;

// A caption: a right-aligned label with its words, kept in slot `slot` of
// the page's captions. `at` gives its name, index, parent and frame.
template <class Page, std::size_t N>
Row<Page> caption(kx::ui::table::Row<Page> at, const char* words, std::array<kx::ui::Label*, N> Page::*captions,
                  std::size_t slot)
{
    at.make = kx::ui::table::make<kx::ui::Label>();
    at.handlers = [captions, slot](Page& page, kx::ui::Control& control) {
        auto& label = kx::ui::table::as<kx::ui::Label>(control);
        label.setTextAlign(kx::ui::TextAlign::Right);
        (page.*captions)[slot] = &label;
    };
    return {.control = std::move(at), .label = words};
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

// Binds the control as a T when it is one; false when it is not.
template <class T>
bool bindAs(controlsHolder& page, kx::ui::Control& control, pageBinding::Binding& binding)
{
    auto* typed = dynamic_cast<T*>(&control);
    if (typed)
        page.bind(typed, std::move(binding));
    return typed != nullptr;
}

// Binds the control by its class, as controlsHolder::bind does (a combo box
// before the text field it is).
inline void bindControl(controlsHolder& page, kx::ui::Control& control, pageBinding::Binding binding)
{
    if (!bindAs<kx::ui::CheckBox>(page, control, binding) && !bindAs<TWSwitch>(page, control, binding)
        && !bindAs<kx::ui::ComboBox>(page, control, binding) && !bindAs<kx::ui::TextField>(page, control, binding)
        && !bindAs<pathField>(page, control, binding) && !bindAs<kx::ui::PopupMenu>(page, control, binding)
        && !bindAs<kx::ui::SegmentedControl>(page, control, binding))
        throw std::logic_error("a bound row of a control no binding fits");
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
// their order.
template <class Page>
std::vector<kx::ui::RadioButton*> setOf(const Rows<Page>& rows, const std::vector<kx::ui::Control*>& made, std::size_t last)
{
    const QLatin1String name(rows[last].control.name);
    std::vector<kx::ui::RadioButton*> members;
    for (std::size_t index = 0; index <= last; ++index)
        if (made[index] && rows[index].control.name && name == QLatin1String(rows[index].control.name))
            if (auto* member = dynamic_cast<kx::ui::RadioButton*>(made[index]))
                members.push_back(member);
    if (members.empty())
        throw std::logic_error("a radio set's binding with no radio buttons of its name");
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
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].step)
            page.fillStep(rows[index].step);
        else if (rows[index].binding && rows[index].bindsSet)
            page.bind(setOf(rows, made, index), *rows[index].binding);
        else if (rows[index].binding)
            bindControl(page, *made[index], *rows[index].binding);
    }
}

} // namespace pageRows
