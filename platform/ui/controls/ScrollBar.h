// A scroll bar control over the layer's one native scroller ("RDOScroller"):
// a value between a minimum and a maximum, moved by a line step (arrows) and
// a page step (the track). It is horizontal while it is wider than tall.
//
// ValueChanged is raised whenever the value changes, by the user or by code,
// also when a new minimum or maximum moves it. Values are kept within the range.
#pragma once

#include "platform/ui/controls/RangeControl.h"

namespace kx::ui {

class NativeScroller;

class ScrollBar : public RangeControl {
public:
    ScrollBar();

    bool horizontal() const { return width() > height(); }

    NativeScroller* scroller() const;

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void frameChanged() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<ScrollBar>(); }
    void copyDesignFrom(const Control& other) override;
    void apply() override;

private:
    void userValue(int value);
};

} // namespace kx::ui
