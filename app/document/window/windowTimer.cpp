/*
 * Passes a timer tick on as Action unless the control is closed.
 */
#include "app/document/window/windowTimer.h"

windowTimer::windowTimer()
{
    m_timer.setAction([this] {
        if (!isClosed())
            Event_Action();
    });
}
