/*
 * Keeps the scroll bar's value, range and steps in the control and mirrors them into a
 * NativeScroller. Setters change the fields first, push them to the widget with apply(), and raise
 * ValueChanged last, so a handler finds both in step. User movement comes the other way, from the
 * widget's signal through userValue(). The fields work without a widget and reach it once it is
 * created.
 */
#include "platform/ui/ScrollBar.h"

#include "platform/ui/NativeClasses.h"
#include "platform/ui/NativeScroller.h"

#include <algorithm>

namespace kx::ui {

ScrollBar::ScrollBar()
{
    // Taller than wide, so a new scroll bar starts vertical.
    setFrame(0, 0, 16, 100);
}

QWidget* ScrollBar::createWidget(QWidget* parent)
{
    auto* made = new NativeScroller(horizontal() ? Qt::Horizontal : Qt::Vertical, parent);
    QObject::connect(made, &QScrollBar::valueChanged, made, [this](int value) { fromUser([this, value] { userValue(value); }); });
    return made;
}

QString ScrollBar::nativeClassName() const
{
    return native::scrollerClass()->name();
}

NativeScroller* ScrollBar::scroller() const
{
    // The static cast relies on createWidget() making nothing but a NativeScroller; without a
    // widget the result is null, which apply() tests.
    return static_cast<NativeScroller*>(widget());
}

void ScrollBar::widgetCreated()
{
    apply();
}

// Orientation is derived from the frame: resizing 16 x 100 to 100 x 16 turns the bar horizontal,
// and a square one counts as vertical.
void ScrollBar::frameChanged()
{
    apply();
}

void ScrollBar::apply()
{
    NativeScroller* bar = scroller();
    if (!bar)
        return;
    // The range goes in before the value, since Qt bounds a value to the range it has at that
    // moment: 150 set against an old 0 to 100 would end as 100.
    updateWidget([&] {
        bar->setOrientation(horizontal() ? Qt::Horizontal : Qt::Vertical);
        bar->setRange(m_minimum, std::max(m_minimum, m_maximum));
        bar->setSingleStep(m_lineStep);
        bar->setPageStep(m_pageStep);
        bar->setTracking(m_liveScroll);
        bar->setValue(m_value);
    });
}

bool ScrollBar::clampValue()
{
    // std::clamp needs its low bound not above its high one, so a maximum below the minimum counts
    // as the minimum: 50 and 20 leave only 50.
    return changeValue(m_value, std::clamp(m_value, m_minimum, std::max(m_minimum, m_maximum)));
}

void ScrollBar::setValue(int value)
{
    const bool changed = changeValue(m_value, std::clamp(value, m_minimum, std::max(m_minimum, m_maximum)));
    apply();
    if (changed)
        Event_ValueChanged();
}

void ScrollBar::setMinimum(int minimum)
{
    m_minimum = minimum;
    // Raising the minimum to 30 with the value at 10 moves the value to 30 and raises the event;
    // with the value at 40 only the range changes.
    const bool changed = clampValue();
    apply();
    if (changed)
        Event_ValueChanged();
}

void ScrollBar::setMaximum(int maximum)
{
    m_maximum = maximum;
    const bool changed = clampValue();
    apply();
    if (changed)
        Event_ValueChanged();
}

void ScrollBar::setLineStep(int step)
{
    m_lineStep = std::max(1, step);
    apply();
}

void ScrollBar::setPageStep(int step)
{
    m_pageStep = std::max(1, step);
    apply();
}

void ScrollBar::setLiveScroll(bool live)
{
    m_liveScroll = live;
    apply();
}

void ScrollBar::userValue(int value)
{
    // No apply() here, because the widget already shows the value it reported.
    if (changeValue(m_value, value))
        Event_ValueChanged();
}

void ScrollBar::copyDesignFrom(const Control& other)
{
    // Fields are copied directly, so copying raises no ValueChanged.
    Control::copyDesignFrom(other);
    if (const auto* bar = dynamic_cast<const ScrollBar*>(&other)) {
        m_value = bar->m_value;
        m_minimum = bar->m_minimum;
        m_maximum = bar->m_maximum;
        m_lineStep = bar->m_lineStep;
        m_pageStep = bar->m_pageStep;
        m_liveScroll = bar->m_liveScroll;
    }
}

} // namespace kx::ui
