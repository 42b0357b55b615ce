// How a control shows its border, and AppKit's control sizes and image frame
// styles as the native control subclasses take them.
#pragma once

#include <cstdint>

namespace Tarnkit {

enum TWControlBorder : std::int64_t { bordered = 0, borderOnHover = 1, borderless = 2 };

} // namespace Tarnkit

namespace AppKit {

// 0 regular, 1 small, 2 mini, 3 large.
using NSControlSizeValue = std::int64_t;
// 0 none, 1 photo, 2 grey bezel, 3 groove, 4 button.
using NSImageFrameStyle = std::int64_t;

} // namespace AppKit
