// The small pieces of the windows' control tables: a row's maker, a control
// as its own class, and a setting applied to it. The rows name each control's
// class once; these turn that into what the table's builder calls.
#pragma once

#include "platform/ui/controls/Control.h"

#include <functional>
#include <memory>

namespace controlTables {

// Makes a control of the row's class.
template <class T>
std::function<std::unique_ptr<kx::ui::Control>()> make()
{
    return [] { return std::make_unique<T>(); };
}

// The control a row made, as the class the row named.
template <class T>
T& as(kx::ui::Control& control)
{
    return static_cast<T&>(control);
}

// A setting of the row's class, applied to the control the row made.
template <class T>
std::function<void(kx::ui::Control&)> set(std::function<void(T&)> apply)
{
    return [apply](kx::ui::Control& control) { apply(static_cast<T&>(control)); };
}

} // namespace controlTables
