/*
 * Holds the value and range logic for range controls. Each setter stores first, then calls apply()
 * to show the result, and raises ValueChanged last, so a handler sees value and widget agree.
 */
#include "platform/ui/controls/RangeControl.h"

#include <algorithm>

namespace kx::ui {

bool RangeControl::clampValue()
{
    // std::clamp needs its upper bound at or above the lower. With minimum 50 and maximum 10 the
    // bound becomes 50, so the value is 50; m_maximum itself stays 10.
    return changeValue(m_value, std::clamp(m_value, m_minimum, std::max(m_minimum, m_maximum)));
}

void RangeControl::setValue(int value)
{
    const bool changed = changeValue(m_value, std::clamp(value, m_minimum, std::max(m_minimum, m_maximum)));
    apply();
    if (changed)
        Event_ValueChanged();
}

void RangeControl::setMinimum(int minimum)
{
    m_minimum = minimum;
    // With value 20, a new minimum of 40 moves the value to 40 and raises ValueChanged.
    const bool changed = clampValue();
    apply();
    if (changed)
        Event_ValueChanged();
}

void RangeControl::setMaximum(int maximum)
{
    m_maximum = maximum;
    const bool changed = clampValue();
    apply();
    if (changed)
        Event_ValueChanged();
}

void RangeControl::setLineStep(int step)
{
    m_lineStep = std::max(1, step);
    apply();
}

void RangeControl::setPageStep(int step)
{
    m_pageStep = std::max(1, step);
    apply();
}

void RangeControl::setLiveScroll(bool live)
{
    m_liveScroll = live;
    apply();
}

void RangeControl::copyRangeDesign(const RangeControl& other)
{
    m_value = other.m_value;
    m_minimum = other.m_minimum;
    m_maximum = other.m_maximum;
    m_lineStep = other.m_lineStep;
    m_pageStep = other.m_pageStep;
    m_liveScroll = other.m_liveScroll;
}

} // namespace kx::ui
