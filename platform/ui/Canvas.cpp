#include "platform/ui/Canvas.h"

#include "platform/ui/Application.h"
#include "platform/ui/NativeClasses.h"
#include "platform/ui/NativeMessages.h"

#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace kx::ui {

class CanvasWidget : public QWidget {
public:
    CanvasWidget(Canvas* canvas, QWidget* parent) : QWidget(parent), m_canvas(canvas) {}
    void detach() { m_canvas = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_canvas)
            return;
        QPainter painter(this);
        m_canvas->paintWidget(painter, {event->rect()});
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_canvas && m_canvas->m_hosted)
            m_canvas->m_hosted->setGeometry(rect());
    }
    bool event(QEvent* event) override
    {
        if (m_canvas && event->type() == QEvent::NativeGesture) {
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
            if (selector) {
                const QVariantMap note = Canvas::gestureEvent(type, gesture->value(), gesture->position());
                const kx::ns::Handle handle = m_canvas->handle();
                Application::atBoundary([&] { sendNative(handle, selector, {note}); });
                return true;
            }
        }
        if (m_canvas && event->type() == QEvent::ScreenChangeInternal) {
            Canvas* canvas = m_canvas;
            const double ratio = devicePixelRatioF();
            Application::atBoundary([&] { canvas->scaleChanged(ratio); });
        }
        return QWidget::event(event);
    }

private:
    Canvas* m_canvas;
};

Canvas::Canvas() = default;

QWidget* Canvas::createWidget(QWidget* parent)
{
    return new CanvasWidget(this, parent);
}

QString Canvas::nativeClassName() const
{
    return native::canvasViewClass()->name();
}

void Canvas::widgetCreated()
{
    QWidget* w = widget();
    w->setAttribute(Qt::WA_OpaquePaintEvent, false);
    w->setFocusPolicy(m_acceptFocus ? Qt::StrongFocus : Qt::NoFocus);
    m_scaleFactor = w->devicePixelRatioF();
    if (m_hosted) {
        m_hosted->setParent(w);
        m_hosted->setGeometry(w->rect());
        m_hosted->show();
    }
}

void Canvas::widgetDestroying()
{
    if (auto* w = dynamic_cast<CanvasWidget*>(widget()))
        w->detach();
}

void Canvas::frameChanged()
{
    if (m_hosted && widget())
        m_hosted->setGeometry(widget()->rect());
}

void Canvas::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* canvas = dynamic_cast<const Canvas*>(&other)) {
        m_transparent = canvas->m_transparent;
        m_acceptFocus = canvas->m_acceptFocus;
        m_useFocusRing = canvas->m_useFocusRing;
    }
}

void Canvas::setHostedWidget(QWidget* child)
{
    if (m_hosted && m_hosted != child)
        m_hosted->deleteLater();
    m_hosted = child;
    if (child && widget()) {
        child->setParent(widget());
        child->setGeometry(widget()->rect());
        child->show();
    }
}

void Canvas::setTransparent(bool transparent)
{
    m_transparent = transparent;
    Invalidate();
}

void Canvas::setAcceptFocus(bool accept)
{
    m_acceptFocus = accept;
    if (widget())
        widget()->setFocusPolicy(accept ? Qt::StrongFocus : Qt::NoFocus);
}

QVariantMap Canvas::gestureEvent(const QString& type, double value, QPointF position)
{
    return QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("value"), value},
                       {QStringLiteral("x"), position.x()}, {QStringLiteral("y"), position.y()}};
}

void Canvas::paintWidget(QPainter& painter, const QList<QRect>& areas)
{
    QWidget* w = widget();
    if (!m_transparent)
        painter.fillRect(w->rect(), w->palette().window());
    // Asked for the record; Qt clips every paint to the widget whatever the answer.
    const kx::ns::Handle handle = this->handle();
    Application::atBoundary([&] {
        sendNative(handle, "wantsDefaultClipping");
        const double ratio = w->devicePixelRatioF();
        if (ratio != m_scaleFactor)
            scaleChanged(ratio);
        {
            Graphics g(w, areas.value(0), &painter);
            Event_Paint(g, areas);
            g.end();
        }
        if (m_useFocusRing && hasFocus()) {
            // What the view's mask fills is the ring's shape; without one the ring follows the bounds.
            sendNative(handle, "drawFocusRingMask");
            painter.save();
            painter.setPen(QPen(w->palette().highlight(), 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(w->rect().adjusted(1, 1, -2, -2));
            painter.restore();
        }
    });
}

void Canvas::scaleChanged(double ratio)
{
    if (ratio == m_scaleFactor)
        return;
    m_scaleFactor = ratio;
    sendNative(handle(), "viewDidChangeBackingProperties");
    Event_ScaleFactorChanged();
}

} // namespace kx::ui
