/*
 * Joins a self-drawn control to the Qt widget that shows it. The widget forwards paints, resizes
 * and other events to the control through a back pointer; the control fills the background and
 * hands over to the shared paintView, which calls Event_Paint. Settings such as focus acceptance
 * live in the control, so they can be set before a widget exists and are applied in widgetCreated.
 * widgetDestroying clears the back pointer, after which the widget paints nothing and treats other
 * events as a plain QWidget does.
 */
#include "platform/ui/controls/Canvas.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/kernel/NativeMessages.h"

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
        // Of the events viewEvent handles, only a gesture it has sent on ends here. A screen
        // change returns false and still reaches QWidget.
        if (m_canvas && m_canvas->viewEvent(this, event))
            return true;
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
    // noteScale stores the ratio without raising the scale event, so a new widget with ratio 2
    // does not report a change from the initial 1.0.
    noteScale(w->devicePixelRatioF());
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
    // Setting the same child again must not delete it, hence the second test.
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

void Canvas::paintWidget(QPainter& painter, const QList<QRect>& areas)
{
    QWidget* w = widget();
    // A transparent canvas skips this fill and keeps what lies behind it visible.
    if (!m_transparent)
        painter.fillRect(w->rect(), w->palette().window());
    paintView(w, painter, areas, m_useFocusRing && hasFocus(), [&](Graphics& g) { Event_Paint(g, areas); });
}

void Canvas::windowActivationChanged(bool active)
{
    if (active)
        Event_Activate();
    else
        Event_Deactivate();
}

} // namespace kx::ui
