// A slider: a value between a minimum and a maximum, chosen along a track
// (horizontal or vertical) or around a knob (circular). Its native view is
// "NSSlider". The orientation follows the frame (taller than wide: vertical)
// until it is set.
//
// ValueChanged is raised whenever the value changes, by the user (while
// dragging when liveScroll is on, else on release) or by code, also when a
// new minimum or maximum moves it. Values are kept within the range.
#pragma once

#include "platform/ui/Control.h"

#include <optional>

class QAbstractSlider;
class QDial;
class QSlider;

namespace kx::ui {

class Slider : public Control {
public:
    enum class Type { Linear = 0, Circular = 1 };
    // Tick marks: none, top or left, bottom or right, both sides.
    enum class TickStyle { None = 0, TopLeft = 1, BottomRight = 2, Both = 3 };

    Slider();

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
    TickStyle tickStyle() const { return m_tickStyle; }
    void setTickStyle(TickStyle style);
    bool liveScroll() const { return m_liveScroll; }
    void setLiveScroll(bool live);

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

private:
    void apply();
    // Keeps the value in the range; true when it moved.
    bool clampValue();
    void userValue(int value);

    int m_value = 0;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_lineStep = 1;
    int m_pageStep = 20;
    TickStyle m_tickStyle = TickStyle::None;
    bool m_liveScroll = true;
    std::optional<bool> m_vertical;
    Type m_type = Type::Linear;
    QSlider* m_track = nullptr;
    QDial* m_knob = nullptr;
};

} // namespace kx::ui
