#include "platform/ui/ContainerControl.h"

#include "platform/ui/NativeClasses.h"
#include "platform/ui/Window.h"

#include <QWidget>

namespace kx::ui {

ContainerControl::ContainerControl()
{
    setLocks(true, true, false, false);
}

QWidget* ContainerControl::createWidget(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setAutoFillBackground(!m_transparent);
    return widget;
}

QString ContainerControl::nativeClassName() const
{
    return native::canvasViewClass()->name();
}

void ContainerControl::setTransparent(bool transparent)
{
    m_transparent = transparent;
    if (widget())
        widget()->setAutoFillBackground(!transparent);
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
