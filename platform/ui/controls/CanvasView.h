// What every view of the canvas view class does, for canvases and containers
// alike: gestures sent as their selectors, the clipping question and the
// focus ring (whose shape the view's drawFocusRingMask draws) on each paint,
// and the appearance and backing-scale changes. One implementation, so a
// method a program puts into the class's table reaches both kinds of view.
#pragma once

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QVariantMap>

#include <functional>

class QEvent;
class QPainter;
class QWidget;

namespace kx::ui {

class Control;

class CanvasView {
public:
    virtual ~CanvasView() = default;

    // The device pixel ratio last seen (1 or 2).
    double scaleFactor() const { return m_scaleFactor; }

    // While a view's drawFocusRingMask runs: the graphics its mask goes
    // into (a transparent layer the size of the view, in view points);
    // whatever it fills becomes the ring's shape. nullptr at other times.
    static Graphics* focusRingMask();
    // Makes `mask` the one focus-ring masks draw into while a view that is
    // not a canvas (a list) asks for its mask; answers the one before.
    static Graphics* exchangeFocusRingMask(Graphics* mask);
    // The ring of a mask: the band `thickness` pixels wide just inside the
    // edge of what the mask covers, in `colour`.
    static QImage ringFromMask(const QImage& mask, const QColor& colour, int thickness);

    // Gesture events as sent to the native view: a map with "type"
    // ("rotate", "magnify", "smartMagnify"), "value" (degrees or the
    // magnification step), "x", "y" in view coordinates.
    static QVariantMap gestureEvent(const QString& type, double value, QPointF position);

    // The view's effective appearance changed.
    void appearanceChanged();
    // The ratio the view's widget now has; asks viewDidChangeBackingProperties
    // and raises the control's scale event when it differs from the last one.
    void scaleChanged(double ratio);

protected:
    // The control whose view this is.
    virtual Control& viewControl() = 0;
    // The scale changed (after the native view heard of it).
    virtual void scaleFactorChanged() {}

    // For the view widget's event(): a gesture is sent to the view and
    // consumed; a screen or ratio change reaches scaleChanged.
    bool viewEvent(QWidget* widget, QEvent* event);
    // The paint after the background: the clipping question, a ratio
    // change noticed, the program's paint, then the focus ring when `ring`.
    void paintView(QWidget* widget, QPainter& painter, const QList<QRect>& areas, bool ring,
                   const std::function<void(Graphics&)>& paint);
    void noteScale(double ratio) { m_scaleFactor = ratio; }

private:
    double m_scaleFactor = 1.0;
};

// The canvas view that a control is, or nullptr.
CanvasView* canvasViewOf(Control* control);

} // namespace kx::ui
