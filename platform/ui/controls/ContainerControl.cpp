#include "platform/ui/controls/ContainerControl.h"

#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/windows/Window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace kx::ui {

class ContainerWidget : public QWidget {
public:
    ContainerWidget(ContainerControl* container, QWidget* parent) : QWidget(parent), m_container(container) {}
    void detach() { m_container = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_container)
            return;
        QPainter painter(this);
        m_container->paintWidget(painter, {event->rect()});
    }
    bool event(QEvent* event) override
    {
        if (m_container && m_container->viewEvent(this, event))
            return true;
        return QWidget::event(event);
    }

private:
    ContainerControl* m_container;
};

ContainerControl::ContainerControl()
{
    setLocks(true, true, false, false);
    m_lastSize = frame().size();
}

QWidget* ContainerControl::createWidget(QWidget* parent)
{
    return new ContainerWidget(this, parent);
}

QString ContainerControl::nativeClassName() const
{
    return native::canvasViewClass()->name();
}

void ContainerControl::widgetCreated()
{
    noteScale(widget()->devicePixelRatioF());
    widget()->setFocusPolicy(m_acceptFocus ? Qt::StrongFocus : Qt::NoFocus);
}

void ContainerControl::setAcceptFocus(bool accept)
{
    m_acceptFocus = accept;
    if (widget())
        widget()->setFocusPolicy(accept ? Qt::StrongFocus : Qt::NoFocus);
}

void ContainerControl::widgetDestroying()
{
    if (auto* w = dynamic_cast<ContainerWidget*>(widget()))
        w->detach();
}

void ContainerControl::setTransparent(bool transparent)
{
    m_transparent = transparent;
    Invalidate();
}

void ContainerControl::setHasBackgroundColor(bool has)
{
    m_hasBackgroundColor = has;
    Invalidate();
}

void ContainerControl::setBackgroundColor(kx::Color color)
{
    m_backgroundColor = color;
    Invalidate();
}

void ContainerControl::paintWidget(QPainter& painter, const QList<QRect>& areas)
{
    QWidget* w = widget();
    if (hasBackgroundColor()) {
        painter.fillRect(w->rect(), toQColor(backgroundColor()));
    } else if (!m_transparent) {
        painter.fillRect(w->rect(), w->palette().window());
    }
    paintView(w, painter, areas, m_useFocusRing && hasFocus(), [&](Graphics& g) { Event_Paint(g, areas); });
}

void ContainerControl::frameChanged()
{
    const QSize size = frame().size();
    if (size == m_lastSize)
        return;
    m_lastSize = size;
    if (!isOpen())
        return;
    // The steps of the user's resize of the window; one Resized when it ends.
    const Window* w = window();
    if (w && w->inLiveResize()) {
        m_resizedLive = true;
        Event_Resizing();
        return;
    }
    Event_Resized();
}

void ContainerControl::liveResizeEnded()
{
    if (!std::exchange(m_resizedLive, false) || !isOpen())
        return;
    Event_Resized();
}

void ContainerControl::windowActivationChanged(bool active)
{
    if (active)
        Event_Activate();
    else
        Event_Deactivate();
}

void ContainerControl::EmbedWithin(Window& window, double left, double top, double width, double height)
{
    setFrame(left, top, width, height);
    if (parent() || this->window()) {
        setParent(&window);
        return;
    }
    // Not owned by anything yet: the window takes it over.
    window.addControl(std::unique_ptr<Control>(this));
}

void ContainerControl::EmbedWithin(Control& parent, double left, double top, double width, double height)
{
    setFrame(left, top, width, height);
    if (this->parent() || window()) {
        setParent(&parent);
        return;
    }
    parent.addControl(std::unique_ptr<Control>(this));
}

} // namespace kx::ui
