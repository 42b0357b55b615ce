// What a scroll bar and a slider share: a value kept between a minimum and a
// maximum, a line step and a page step (at least 1 each), live scrolling, and
// ValueChanged, raised whenever the value changes, by the user or by code,
// also when a new minimum or maximum moves it. A subclass shows the stored
// values on its widget in apply() (which may be called without one).
#pragma once

#include "platform/ui/controls/Control.h"

namespace kx::ui {

class RangeControl : public Control {
public:
    Event<void(Control&)> ValueChanged{this, "ValueChanged"};
    virtual void Event_ValueChanged() { ValueChanged.raise(*this); }

    int value() const { return m_value; }
    void setValue(int value);
    int minimum() const { return m_minimum; }
    void setMinimum(int minimum);
    int maximum() const { return m_maximum; }
    void setMaximum(int maximum);
    int lineStep() const { return m_lineStep; }
    void setLineStep(int step);
    int pageStep() const { return m_pageStep; }
    void setPageStep(int step);
    // Reports values while the knob is dragged (else when it is let go).
    bool liveScroll() const { return m_liveScroll; }
    void setLiveScroll(bool live);

protected:
    virtual void apply() = 0;
    // Keeps the value in the range; true when it moved.
    bool clampValue();
    void copyRangeDesign(const RangeControl& other);

    int m_value = 0;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_lineStep = 1;
    int m_pageStep = 20;
    bool m_liveScroll = true;
};

} // namespace kx::ui
