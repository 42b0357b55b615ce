// What the control table needs of each kind of control it binds, said once
// per kind: controlFace<Kind>::of(control). A control is bound as the kind it
// is, and a page's own subclass of a kind (a box with a tag, a dark
// segmented control) as that kind: faceOf finds it at compile time, so a
// control of no bindable kind is refused by the compiler, not at the fill.
#pragma once

#include "app/pages/base/controlTable.h"

#include <type_traits>
#include <vector>

class pathField;
class TWSwitch;

namespace kx::ui {
class CheckBox;
class ComboBox;
class PopupMenu;
class RadioButton;
class SegmentedControl;
class TextField;
} // namespace kx::ui

// None for a control the table cannot bind.
template <class Kind>
struct controlFace;

// Its text.
template <>
struct controlFace<kx::ui::TextField> {
    static controlTable::Face of(kx::ui::TextField& control);
};
// Its text.
template <>
struct controlFace<kx::ui::ComboBox> {
    static controlTable::Face of(kx::ui::ComboBox& control);
};
// Its path, as a text.
template <>
struct controlFace<pathField> {
    static controlTable::Face of(pathField& control);
};
// Ticked or not.
template <>
struct controlFace<kx::ui::CheckBox> {
    static controlTable::Face of(kx::ui::CheckBox& control);
};
// On or off, shown and written as a check box is.
template <>
struct controlFace<TWSwitch> {
    static controlTable::Face of(TWSwitch& control);
};
// Its selected row, and the rows' tags.
template <>
struct controlFace<kx::ui::PopupMenu> {
    static controlTable::Face of(kx::ui::PopupMenu& control);
};
// Its selected segment.
template <>
struct controlFace<kx::ui::SegmentedControl> {
    static controlTable::Face of(kx::ui::SegmentedControl& control);
};
// A control set of radio buttons: the index of its selected member.
template <>
struct controlFace<std::vector<kx::ui::RadioButton*>> {
    static controlTable::Face of(const std::vector<kx::ui::RadioButton*>& members);
};

namespace controlFaces {

// The first of the kinds that T is, else void.
template <class T, class... Kinds>
struct firstKind {
    using type = void;
};
template <class T, class Kind, class... Rest>
struct firstKind<T, Kind, Rest...> {
    using type = std::conditional_t<std::is_base_of_v<Kind, T>, Kind, typename firstKind<T, Rest...>::type>;
};

// The kind a control of class T is bound as; void for none.
template <class T>
using kindOf = typename firstKind<T, kx::ui::TextField, kx::ui::ComboBox, pathField, kx::ui::CheckBox, TWSwitch,
                                  kx::ui::PopupMenu, kx::ui::SegmentedControl>::type;

template <class T>
inline constexpr bool bindable = !std::is_void_v<kindOf<T>>;

} // namespace controlFaces

// The face of a control, by the kind it is.
template <class T>
controlTable::Face faceOf(T& control)
{
    static_assert(controlFaces::bindable<T>, "a control of a kind the control table cannot bind");
    return controlFace<controlFaces::kindOf<T>>::of(control);
}
