// A slider: a value between a minimum and a maximum, chosen along a track
// (horizontal or vertical) or around a knob (circular). Its native view is
// "NSSlider". The orientation follows the frame (taller than wide: vertical)
// until it is set.
//
// ValueChanged is raised whenever the value changes, by the user (while
// dragging when liveScroll is on, else on release) or by code, also when a
// new minimum or maximum moves it. Values are kept within the range.
#pragma once

#include "platform/ui/controls/RangeControl.h"

#include <optional>

class QAbstractSlider;
class QDial;
class QSlider;

namespace kx::ui {

class Slider : public RangeControl {
public:
    enum class Type { Linear = 0, Circular = 1 };
    // Tick marks: none, top or left, bottom or right, both sides.
    enum class TickStyle { None = 0, TopLeft = 1, BottomRight = 2, Both = 3 };

    Slider();

    TickStyle tickStyle() const { return m_tickStyle; }
    void setTickStyle(TickStyle style);

    bool vertical() const;
    void setVertical(bool vertical);
    Type sliderType() const { return m_type; }
    void setSliderType(Type type);

    // The widget that takes the user's input now (the track or the knob).
    QAbstractSlider* activeSlider() const;

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void frameChanged() override;
    void widgetDestroying() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<Slider>(); }
    void copyDesignFrom(const Control& other) override;
    void apply() override;

private:
    void userValue(int value);

    TickStyle m_tickStyle = TickStyle::None;
    std::optional<bool> m_vertical;
    Type m_type = Type::Linear;
    QSlider* m_track = nullptr;
    QDial* m_knob = nullptr;
};

} // namespace kx::ui
