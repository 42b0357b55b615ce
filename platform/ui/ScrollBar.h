// A scroll bar control over the layer's one native scroller ("RDOScroller"):
// a value between a minimum and a maximum, moved by a line step (arrows) and
// a page step (the track). It is horizontal while it is wider than tall.
//
// ValueChanged is raised whenever the value changes, by the user or by code,
// also when a new minimum or maximum moves it. Values are kept within the range.
#pragma once

#include "platform/ui/Control.h"

namespace kx::ui {

class NativeScroller;

class ScrollBar : public Control {
public:
    ScrollBar();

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
    bool horizontal() const { return width() > height(); }

    NativeScroller* scroller() const;

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void frameChanged() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<ScrollBar>(); }
    void copyDesignFrom(const Control& other) override;

private:
    void apply();
    bool clampValue();
    void userValue(int value);

    int m_value = 0;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_lineStep = 1;
    int m_pageStep = 20;
    bool m_liveScroll = true;
};

} // namespace kx::ui
