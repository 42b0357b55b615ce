// Windows and controls in a kx::Variant (notification payloads, tags): a
// guarded reference that reads as the object while it lives and as nil once
// it is gone. The pointer read back is for the moment; the object's owner
// decides how long it lives.
#pragma once

#include "platform/core/Variant.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/windows/Window.h"

namespace kx::ui {

inline kx::Variant toVariant(const Control& control) { return kx::Variant::fromGuardedObject(control.guard()); }
inline kx::Variant toVariant(const Window& window) { return kx::Variant::fromGuardedObject(window.guard()); }

// The control or window a variant refers to; nullptr when it holds another
// value or the object is gone.
inline Control* controlFrom(const kx::Variant& value) { return value.toObject<Control>().get(); }
inline Window* windowFrom(const kx::Variant& value) { return value.toObject<Window>().get(); }

} // namespace kx::ui
