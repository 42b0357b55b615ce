// The framework's segmented button: the segmented control under the name and
// event the newer framework gives it. A press on a segment raises Pressed
// (the control's Action, under its other name) with the segment's index; a
// subclass handles it by overriding Event_Pressed. Segments can be made as
// values and appended whole. The button style is stored and read back; its
// only value in use, 0, is the system's automatic look, which every value
// shows here.
#pragma once

#include "platform/ui/controls/SegmentedControl.h"

namespace kx::ui {

class SegmentedButton : public SegmentedControl {
public:
    // A segment as made before it is appended.
    using Segment = SegmentedWidget::Segment;

    SegmentedButton() = default;

    // Pressed and Action are one event: the slot answers to both names.
    Event<void(Control&, int segmentIndex)>& Pressed = Action;
    virtual void Event_Pressed(int segmentIndex) { Action.raise(*this, segmentIndex); }
    void Event_Action(int segmentIndex) override { Event_Pressed(segmentIndex); }

    // Appends the segment with its caption, width, selected flag (the
    // selection style applies), image, enabled state and help tag.
    void AddSegment(const Segment& segment);
    using SegmentedControl::AddSegment;

    int ButtonStyle() const { return m_buttonStyle; }
    void setButtonStyle(int style) { m_buttonStyle = style; }

protected:
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<SegmentedButton>(); }
    void copyDesignFrom(const Control& other) override;

private:
    int m_buttonStyle = 0;
};

} // namespace kx::ui
