/*
 * Shows a RangeControl's values on a native scroller. Code changes arrive through apply(), which
 * writes the stored fields to the widget; the user's moves come back through valueChanged to
 * userValue(). Orientation is worked out from the frame, so a resize applies everything again.
 */
#include "platform/ui/controls/ScrollBar.h"

#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/controls/NativeScroller.h"

#include <algorithm>

namespace kx::ui {

ScrollBar::ScrollBar()
{
    // Taller than wide, so a new bar is vertical; a square one is vertical too.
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
    return static_cast<NativeScroller*>(widget());
}

void ScrollBar::widgetCreated()
{
    apply();
}

void ScrollBar::frameChanged()
{
    apply();
}

void ScrollBar::apply()
{
    NativeScroller* bar = scroller();
    if (!bar)
        return;
    updateWidget([&] {
        bar->setOrientation(horizontal() ? Qt::Horizontal : Qt::Vertical);
        // The range goes in before the value because Qt clamps setValue() to the current range:
        // moving from 0–100 to 0–500 with value 300 would otherwise stop at 100.
        bar->setRange(m_minimum, std::max(m_minimum, m_maximum));
        bar->setSingleStep(m_lineStep);
        bar->setPageStep(m_pageStep);
        // Without tracking, Qt holds back valueChanged during a drag until the knob is released.
        bar->setTracking(m_liveScroll);
        bar->setValue(m_value);
    });
}

void ScrollBar::userValue(int value)
{
    if (changeValue(m_value, value))
        Event_ValueChanged();
}

void ScrollBar::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    if (const auto* bar = dynamic_cast<const ScrollBar*>(&other))
        copyRangeDesign(*bar);
}

} // namespace kx::ui
