// The window's interface refresh timer as a control of the window: a period,
// a mode and an Action event, on the installed clock.
#pragma once

#include "platform/core/Timer.h"
#include "platform/ui/controls/Control.h"

class windowTimer : public kx::ui::NonVisualControl {
public:
    windowTimer();

    int period() const { return m_timer.period(); }
    void setPeriod(int milliseconds) { m_timer.setPeriod(milliseconds); }
    kx::Timer::Mode mode() const { return m_timer.mode(); }
    // Single (re)starts the count and fires once.
    void setMode(kx::Timer::Mode mode) { m_timer.setMode(mode); }

    kx::ui::Event<void(windowTimer&)> Action{this, "Action"};
    virtual void Event_Action() { Action.raise(*this); }

private:
    kx::Timer m_timer;
};
