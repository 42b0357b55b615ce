// The small pieces of the windows' control tables: a row's maker, a control
// as its own class, and a setting applied to it. The rows name each control's
// class once; these turn that into what the table's builder calls.
#pragma once

#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/Control.h"

#include <QString>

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

// The table's control of that name (and index, in a control set) in its
// window or view. The table makes every control it names, so a missing one is
// a fault of the program, raised as such with the owner's class.
template <class Owner>
kx::ui::Control& named(const Owner& owner, const char* ownerClass, const QString& name, int index = -1)
{
    if (kx::ui::Control* found = owner.findControl(name, index))
        return *found;
    throw kx::NilObjectException(QString::fromLatin1(ownerClass) + QStringLiteral(" has no control ") + name);
}

} // namespace controlTables
