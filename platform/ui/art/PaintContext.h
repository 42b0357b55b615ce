// What Paint events draw with: the framework's graphics object over the
// paint event's painter.
#pragma once

#include "platform/ui/art/Graphics.h"

namespace kx::ui {

using PaintContext = Graphics;

} // namespace kx::ui
