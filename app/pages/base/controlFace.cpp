/*
 * Turns each bindable control into a Face: a set of closures that read it, set it and report its
 * changes, plus a Kind that says whether the value is a text, a tick or a choice. The control
 * table can then work through these closures without knowing the control's class, apart from the
 * popup pointer it uses for row tags. The closures hold the control by reference, or by pointer
 * for radio buttons, so a face must not be used after its control is gone.
 */
#include "app/pages/base/controlFace.h"

#include "app/controls/small/TWSwitch.h"
#include "app/controls/small/pathField.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/RadioButton.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

using Face = controlTable::Face;

namespace {

// A text field and a combo box show, take and announce their text alike.
template <class Field>
Face textFace(Field& control)
{
    Face face;
    face.kind = Face::Kind::Text;
    face.control = &control;
    face.get = [&control] { return kx::Variant(control.text()); };
    face.set = [&control](const kx::Variant& value) { control.setText(value.toString()); };
    face.onChange = [&control](std::function<void()> changed) {
        control.TextChange.attach([changed](kx::ui::Control&) { changed(); });
    };
    return face;
}

} // namespace

Face controlFace<kx::ui::TextField>::of(kx::ui::TextField& control)
{
    return textFace(control);
}

Face controlFace<kx::ui::ComboBox>::of(kx::ui::ComboBox& control)
{
    return textFace(control);
}

Face controlFace<pathField>::of(pathField& control)
{
    // Counts as a text although it holds a path, so the text rule and its blank handling apply. It
    // can't go through textFace(), since reading and writing are two overloads of nativePath() and
    // the event is pathChanged.
    Face face;
    face.kind = Face::Kind::Text;
    face.control = &control;
    face.get = [&control] { return kx::Variant(control.nativePath()); };
    face.set = [&control](const kx::Variant& value) { control.nativePath(value.toString()); };
    face.onChange = [&control](std::function<void()> changed) {
        control.pathChanged.attach([changed](pathField&) { changed(); });
    };
    return face;
}

Face controlFace<kx::ui::CheckBox>::of(kx::ui::CheckBox& control)
{
    Face face;
    face.kind = Face::Kind::Check;
    face.control = &control;
    face.get = [&control] { return kx::Variant(control.value()); };
    face.set = [&control](const kx::Variant& value) { control.setValue(value.toBool()); };
    face.onChange = [&control](std::function<void()> changed) {
        control.Action.attach([changed](kx::ui::Control&) { changed(); });
    };
    return face;
}

Face controlFace<TWSwitch>::of(TWSwitch& control)
{
    Face face;
    face.kind = Face::Kind::Check;
    face.control = &control;
    face.get = [&control] { return kx::Variant(control.value()); };
    face.set = [&control](const kx::Variant& value) { control.value(value.toBool()); };
    face.onChange = [&control](std::function<void()> changed) {
        control.Action.attach([changed](TWSwitch&) { changed(); });
    };
    return face;
}

Face controlFace<kx::ui::PopupMenu>::of(kx::ui::PopupMenu& control)
{
    Face face;
    face.kind = Face::Kind::Choice;
    face.control = &control;
    // Lets the control table read the rows' own tags; a row-values rule without a list of values
    // is refused for a face where this is unset.
    face.popup = &control;
    face.get = [&control] { return kx::Variant(control.selectedRowIndex()); };
    face.set = [&control](const kx::Variant& value) {
        // The menu may have fewer rows than the value asks for: with 3 rows, index 3 is dropped
        // and the selection stays as it is.
        if (value.toInt() < control.RowCount())
            control.setSelectedRowIndex(value.toInt());
    };
    face.rowCount = [&control] { return control.RowCount(); };
    face.onChange = [&control](std::function<void()> changed) {
        control.Change.attach([changed](kx::ui::Control&) { changed(); });
    };
    return face;
}

Face controlFace<kx::ui::SegmentedControl>::of(kx::ui::SegmentedControl& control)
{
    Face face;
    face.kind = Face::Kind::Choice;
    face.control = &control;
    face.get = [&control] { return kx::Variant(control.selectedSegmentIndex()); };
    face.set = [&control](const kx::Variant& value) {
        if (value.toInt() < control.SegmentCount())
            control.setSelectedSegmentIndex(value.toInt());
    };
    face.rowCount = [&control] { return control.SegmentCount(); };
    face.onChange = [&control](std::function<void()> changed) {
        control.Action.attach([changed](kx::ui::Control&, int) { changed(); });
    };
    return face;
}

Face controlFace<std::vector<kx::ui::RadioButton*>>::of(const std::vector<kx::ui::RadioButton*>& members)
{
    Face face;
    face.kind = Face::Kind::Choice;
    // An empty set has no member to stand for it; its face still works, reading -1 and ignoring
    // what it is set to.
    face.control = members.empty() ? nullptr : members.front();
    // Copies the list of pointers, as the caller's vector may be gone by the time the face is
    // used. With no member selected the result is -1, which the control table takes as no choice,
    // so a row rule writes nothing.
    face.get = [members] {
        for (std::size_t index = 0; index < members.size(); ++index) {
            if (members[index]->value())
                return kx::Variant(int(index));
        }
        return kx::Variant(-1);
    };
    face.set = [members](const kx::Variant& value) {
        const int index = value.toInt();
        if (index >= 0 && index < int(members.size()))
            members[std::size_t(index)]->setValue(true);
    };
    face.rowCount = [count = int(members.size())] { return count; };
    face.onChange = [members](std::function<void()> changed) {
        // A member raises Action only as it becomes the selected one.
        for (kx::ui::RadioButton* member : members)
            member->Action.attach([changed](kx::ui::Control&) { changed(); });
    };
    return face;
}
