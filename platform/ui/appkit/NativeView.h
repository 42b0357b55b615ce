// The native view side of every framework widget: the messages the program
// sends to a view's (or window's) handle, answered on the widget itself.
//
// Geometry is the platform's: a view's frame lies in its superview's
// coordinates with the origin at the bottom left and y up (what the callers'
// arithmetic assumes), and its bounds start at (0, 0) unless moved. A window's
// frame is in screen coordinates, y up from the bottom of the main screen.
// Rectangles travel as QRectF, points as QPointF, sizes as QSizeF.
//
// Autoresizing masks (1 flexible left margin, 2 width, 4 right margin, 8
// bottom margin, 16 height, 32 top margin) are applied when the superview's
// size changes; several flexible parts of one axis share the change in
// proportion to their sizes. Layer messages keep their values; the corner
// radius clips the view and the border is drawn over its content.
#pragma once

#include "platform/core/Color.h"
#include "platform/foundation/Runtime.h"

#include <QRectF>

#include <optional>

class QWidget;

namespace kx::ui::appkit {

// The widget behind a live view or window handle; nullptr for anything else.
QWidget* viewOfHandle(kx::ns::Handle handle);

// A message answered on the widget of a live view handle; nothing for any
// other receiver.
template <typename Body>
kx::ns::Implementation onView(Body body)
{
    return [body](kx::ns::Handle receiver, const QByteArray&, const QVariantList& arguments) -> QVariant {
        QWidget* view = viewOfHandle(receiver);
        return view ? body(view, arguments) : QVariant();
    };
}
// A widget's handle; a widget that has none yet (a window's content area, a
// widget made by Qt) is registered as a plain "NSView" while it lives.
kx::ns::Handle handleOfView(QWidget* widget);

// Bottom-up geometry in the superview (a top-level widget: on the screen).
QRectF viewFrame(const QWidget* view);
void setViewFrame(QWidget* view, const QRectF& frame);
QRectF viewBounds(const QWidget* view);
void setViewBounds(QWidget* view, const QRectF& bounds);
double viewAlpha(const QWidget* view);
void setViewAlpha(QWidget* view, double alpha);
int autoresizingMask(const QWidget* view);
void setAutoresizingMask(QWidget* view, int mask);

// Layer values of a view that wants a layer.
struct LayerStyle {
    double cornerRadius = 0;
    double borderWidth = 0;
    std::optional<kx::Color> borderColor;
    std::optional<kx::Color> backgroundColor;
};
LayerStyle layerStyle(const QWidget* view);
void setLayerStyle(QWidget* view, const LayerStyle& style);
// The background the layer shows: that of a running "backgroundColor"
// animation (added with addAnimation:forKey:), else the layer's own.
std::optional<kx::Color> presentedLayerBackground(const QWidget* view);
// Sets (none: ends) what an animation shows in place of the layer's own.
void setPresentedLayerBackground(QWidget* view, const std::optional<kx::Color>& color);

// Installs the view and window messages (once).
void installViewMessages();

} // namespace kx::ui::appkit
