// What the two canvases that lay a native visual-effect view behind their
// controls share: making the view, and moving the canvas's controls between
// the canvas's own view and the effect view.
#pragma once

#include "platform/foundation/Class.h"

#include <QList>
#include <QRectF>

namespace EffectViewHosting {

// A new "NSVisualEffectView" with the frame (initWithFrame:); 0 when the
// class cannot be made.
kx::ns::Handle makeEffectView(const QRectF& frame);

// Moves every subview of the source (the canvas's view when the target is
// the effect view, the effect view otherwise) except the effect view itself
// into the target, in their order, on top of the target's own subviews; each
// keeps its frame. Nothing while there is no effect view.
void moveControls(kx::ns::Handle canvasView, kx::ns::Handle effectView, kx::ns::Handle target);

} // namespace EffectViewHosting

namespace kx::ui {
class Graphics;
}

namespace EffectViewHosting {

// Fills the rectangles (platform coordinates, y up) of the graphics with the
// separator colour the start-up chose, as the current native drawing colour.
void fillWithSeparatorColor(kx::ui::Graphics& g, const QList<QRectF>& rectangles);

} // namespace EffectViewHosting
