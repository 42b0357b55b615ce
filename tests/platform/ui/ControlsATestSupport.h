// Helpers of the text and button control tests: a window with a control in
// it, and a recorder of the events the controls raise.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/windows/Window.h"

#include <QApplication>
#include <QStringList>

#include <memory>

namespace kxtest {

// Records "<name>.<event>" for each event it is attached to.
struct EventLog {
    QStringList events;

    void watch(kx::ui::Event<void(kx::ui::Control&)>& event)
    {
        const QString label = event.name();
        event.attach([this, label](kx::ui::Control& sender) { events << sender.name() + QLatin1Char('.') + label; });
    }
    // Every event of the control that takes no arguments (its change events,
    // Open, Close, focus, enter and exit), so stray ones show too.
    void watchAll(kx::ui::Control& control)
    {
        for (kx::ui::EventSlot* slot : control.events())
            if (auto* event = dynamic_cast<kx::ui::Event<void(kx::ui::Control&)>*>(slot))
                watch(*event);
    }
    QStringList take()
    {
        QStringList taken = events;
        events.clear();
        return taken;
    }
};

// A shown, active window of 400 × 300.
inline std::shared_ptr<kx::ui::Window> shownWindow()
{
    auto window = std::make_shared<kx::ui::Window>();
    window->setBounds(100, 100, 400, 300);
    window->Show();
    QApplication::setActiveWindow(window->widget());
    QApplication::processEvents();
    return window;
}

template <typename T>
T* place(kx::ui::Window& window, const QString& name, QRect frame)
{
    auto control = std::make_unique<T>();
    control->setName(name);
    control->setFrame(frame.x(), frame.y(), frame.width(), frame.height());
    return window.addControl(std::move(control));
}

} // namespace kxtest
