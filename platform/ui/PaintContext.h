// What Paint events draw with. A QPainter for now; it becomes the framework's
// Graphics object (drawing over QPainter) once that lands, so handlers are
// written against this name.
// FIXME: becomes `using PaintContext = kx::ui::Graphics;`.
#pragma once

#include <QPainter>

namespace kx::ui {

using PaintContext = QPainter;

} // namespace kx::ui
