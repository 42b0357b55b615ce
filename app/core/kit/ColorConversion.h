// Colours between the framework and the native side: a framework colour as a
// native colour, and a native colour as a Core Graphics colour. The way back
// to a framework colour (radoColorFromNSColor) is the AppKit bridge's.
#pragma once

#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/core/Color.h"
#include "platform/foundation/Object.h"

namespace Tarnkit {

// A calibrated RGB colour (autoreleased): components / 255, alpha
// 1 − transparency / 255.
kx::ns::Object* NSColor(kx::Color color);

// A new generic RGB colour of the native colour, owned by the caller; nil for
// a colour without an RGB form (a pattern) and for nil.
kx::ns::Ref<CoreGraphics::Color> CGColorCreateFromNSColor(const kx::ns::Object* color);

} // namespace Tarnkit
