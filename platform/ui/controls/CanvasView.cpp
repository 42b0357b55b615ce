/*
 * Handles gestures, scale changes and painting for views whose control is reached through
 * viewControl. Events enter at viewEvent and paints at paintView; both turn into selectors sent to
 * the control's native handle. A paint first settles the scale, then runs the program's drawing,
 * then asks the view to fill a mask and draws a ring made from it. While the mask is being filled,
 * its Graphics is published in one static slot that focusRingMask reads.
 */
#include "platform/ui/controls/CanvasView.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/kernel/NativeMessages.h"

#include <QNativeGestureEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace kx::ui {

namespace {

Graphics*& currentMask()
{
    // One slot serves every view, so whoever sets it has to put the former value back.
    static Graphics* mask = nullptr;
    return mask;
}

} // namespace

Graphics* CanvasView::focusRingMask()
{
    return currentMask();
}

Graphics* CanvasView::exchangeFocusRingMask(Graphics* mask)
{
    return std::exchange(currentMask(), mask);
}

CanvasView* canvasViewOf(Control* control)
{
    return dynamic_cast<CanvasView*>(control);
}

QVariantMap CanvasView::gestureEvent(const QString& type, double value, QPointF position)
{
    return QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("value"), value},
                       {QStringLiteral("x"), position.x()}, {QStringLiteral("y"), position.y()}};
}

QImage CanvasView::ringFromMask(const QImage& mask, const QColor& colour, int thickness)
{
    if (mask.isNull() || thickness <= 0)
        return {};
    // Worked on a copy padded with clear pixels, so the edge of the image
    // counts as the edge of the mask.
    const int t = thickness;
    // With t = 3, a 10 by 10 mask gets a 16 by 16 canvas and sits at (3, 3).
    QImage padded(mask.width() + 2 * t, mask.height() + 2 * t, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter p(&padded);
        p.drawImage(t, t, mask.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy());
    }
    padded.setDevicePixelRatio(1);
    // What stays covered when the mask is moved by up to t pixels each way
    // is its inside; the ring is the rest of the mask.
    QImage inside = padded;
    {
        QPainter p(&inside);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // DestinationIn keeps a pixel only where the shifted copy is covered too, so each draw
        // narrows the result. If a row of the mask covers columns 0 to 9 and t is 3, columns 3 to
        // 6 survive and the ring gets 0 to 2 and 7 to 9. The strip a shifted copy does not reach
        // is at most t wide and lies in the clear padding.
        for (int k = 1; k <= t; ++k) {
            p.drawImage(k, 0, padded);
            p.drawImage(-k, 0, padded);
            p.drawImage(0, k, padded);
            p.drawImage(0, -k, padded);
        }
    }
    QImage ring = padded;
    {
        QPainter p(&ring);
        // DestinationOut cuts the inside away; SourceIn then recolours what is left and keeps its
        // coverage, so soft edges stay soft.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.drawImage(0, 0, inside);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(ring.rect(), colour);
    }
    QImage result = ring.copy(t, t, mask.width(), mask.height());
    result.setDevicePixelRatio(mask.devicePixelRatio());
    return result;
}

void CanvasView::appearanceChanged()
{
    if (const kx::ns::Handle handle = viewControl().handle())
        sendNative(handle, "viewDidChangeEffectiveAppearance");
}

void CanvasView::scaleChanged(double ratio)
{
    if (ratio == m_scaleFactor)
        return;
    // Stored before anyone is told, so handlers that read scaleFactor() see the new ratio, and a
    // nested call with the same ratio returns at once.
    m_scaleFactor = ratio;
    sendNative(viewControl().handle(), "viewDidChangeBackingProperties");
    scaleFactorChanged();
}

bool CanvasView::viewEvent(QWidget* widget, QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        const char* selector = nullptr;
        QString type;
        switch (gesture->gestureType()) {
        case Qt::RotateNativeGesture:
            selector = "rotateWithEvent:";
            type = QStringLiteral("rotate");
            break;
        case Qt::ZoomNativeGesture:
            selector = "magnifyWithEvent:";
            type = QStringLiteral("magnify");
            break;
        case Qt::SmartZoomNativeGesture:
            selector = "smartMagnifyWithEvent:";
            type = QStringLiteral("smartMagnify");
            break;
        default:
            break;
        }
        // Other native gestures have no selector here and are left to the widget's own handling.
        if (!selector)
            return false;
        const QVariantMap note = gestureEvent(type, gesture->value(), gesture->position());
        const kx::ns::Handle handle = viewControl().handle();
        Application::atBoundary([&] { sendNative(handle, selector, {note}); });
        return true;
    }
    if (event->type() == QEvent::ScreenChangeInternal) {
        const double ratio = widget->devicePixelRatioF();
        Application::atBoundary([&] { scaleChanged(ratio); });
    }
    return false;
}

void CanvasView::paintView(QWidget* widget, QPainter& painter, const QList<QRect>& areas, bool ring,
                           const std::function<void(Graphics&)>& paint)
{
    const kx::ns::Handle handle = viewControl().handle();
    Application::atBoundary([&] {
        // Asked for the record; Qt clips every paint to the widget whatever the answer.
        sendNative(handle, "wantsDefaultClipping");
        const double ratio = widget->devicePixelRatioF();
        // Catches a ratio change that no event announced, so the program hears of it before it
        // draws at the new scale.
        if (ratio != m_scaleFactor)
            scaleChanged(ratio);
        {
            // value(0) gives an empty rectangle when the list has no areas, where indexing would
            // be out of range.
            Graphics g(widget, areas.value(0), &painter);
            paint(g);
            g.end();
        }
        if (!ring)
            return;
        // What the view's mask method fills is the ring's shape; the class's
        // own method fills the bounds, and a view that fills nothing has no ring.
        QImage mask(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            Graphics g(&mask, ratio);
            // The former mask is kept so that a ring asked for while another is being drawn can
            // restore it. The catch branch does the same, because otherwise the slot would point
            // to g after g is gone.
            Graphics* outer = std::exchange(currentMask(), &g);
            try {
                sendNative(handle, "drawFocusRingMask");
            } catch (...) {
                currentMask() = outer;
                throw;
            }
            currentMask() = outer;
            g.end();
        }
        mask.setDevicePixelRatio(ratio);
        // The ring is 3 view points wide, converted to whole device pixels: 3 at ratio 1, 5 at 1.5
        // (4.5 rounded up) and 6 at 2.
        const QImage shape = ringFromMask(mask, widget->palette().highlight().color(), int(std::lround(3 * ratio)));
        if (!shape.isNull())
            painter.drawImage(QPointF(0, 0), shape);
    });
}

} // namespace kx::ui
