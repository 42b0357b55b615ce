// The framework's name for the base of controls that have a frame in their
// window (Left, Top, Width, Height and a native view). Every Control here has
// one, so it is the same type; a container control, a Control too, still
// picks an overload written for ContainerControl first.
#pragma once

#include "platform/ui/controls/Control.h"

namespace kx::ui {

using RectControl = Control;

} // namespace kx::ui
