// Scrolling moves the items' tops inside the content canvas; the scroller
// shows and sets the position. A scroll keeps every item in the row the last
// pass gave it and writes only the tops that differ. The wheel handler moves
// the scroller by each event's delta (a trackpad gesture sets the position
// itself, so it may stand up to one delta past either end), and answers
// False when there is nothing to scroll so an enclosing view can take it.
#include "app/controls/views/TWGridView.h"

#include "app/controls/lists/NSScroller.h"

#include "platform/ui/kernel/InputState.h"
#include "platform/ui/kernel/NativeEvent.h"

#include <algorithm>
#include <cmath>

void TWGridView::setScrollPosition(double position)
{
    const double old = m_scrolling.position;
    m_scrolling.position = position;
    // The row breaks of the last pass, so only the tops change.
    double y = std::trunc(m_content->top() - position + insets.top);
    double rowLeft = std::trunc(insets.left + hPadding);
    const double rightLimit = std::trunc(m_content->width() - insets.right);
    double rowMaximum = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        TWGridViewItem* item = m_items[i];
        if (!item->visible())
            continue;
        const double w = item->width();
        if (rowLeft + w + hPadding > rightLimit) {
            rowLeft = std::trunc(insets.left + hPadding);
            if (i > 0) {
                y = std::trunc(y + rowMaximum + vPadding);
                rowMaximum = 0;
            }
        }
        if (item->top() != y)
            item->setTop(y);
        rowLeft = std::trunc(rowLeft + w + hPadding);
        rowMaximum = std::trunc(std::max(rowMaximum, double(item->height())));
    }
    if (position != old)
        scrollChanged.raise(*this);
}

void TWGridView::setContentHeight(double height)
{
    if (height == m_scrolling.contentHeight())
        return;
    if (m_scrolling.takeContentHeight(height)) {
        applyAutohide();
        scrollChanged.raise(*this);
    }
    m_scrolling.fitPage();
}

int TWGridView::scrollingLineStep() const
{
    return m_scrolling.lineStep();
}

void TWGridView::setScrollingLineStep(int step)
{
    m_scrolling.setLineStep(step);
}

void TWGridView::applyAutohide()
{
    if (m_autohideScrollbars)
        m_vScrollbar->setVisible(m_vScrollbar->maximum() > 0);
}

void TWGridView::setAutohideScrollbars(bool autohide)
{
    m_autohideScrollbars = autohide;
    // The content keeps its width whether the scroller shows or not.
    m_vScrollbar->setVisible(autohide ? m_vScrollbar->maximum() > 0 : true);
}

bool TWGridView::content_MouseWheel(kx::ui::Canvas& sender, int x, int y, int deltaX, int deltaY)
{
    Q_UNUSED(sender)
    Q_UNUSED(x)
    Q_UNUSED(y)
    Q_UNUSED(deltaX)
    Q_UNUSED(deltaY)
    if (m_vScrollbar->maximum() == 0)
        return false;
    const kx::ns::Ref<kx::ui::NativeEvent> event = kx::ui::InputState::currentEvent();
    if (!event)
        return false;
    if (event->phase() == kx::ui::NativeEvent::PhaseEnded)
        return true;
    const double delta = m_scrolling.wheelDelta(*event);
    const double target = m_vScrollbar->value() - delta;
    if (event->subtype() == 1) {
        // The real target, not limited: near either end the items may stand
        // up to this delta beyond the range until the position changes again.
        updating = true;
        m_vScrollbar->setValue(int(std::trunc(target)));
        setScrollPosition(target);
        updating = false;
        return true;
    }
    // The items follow through the scroller's value-changed event.
    m_vScrollbar->setValue(int(std::trunc(target)));
    return true;
}

void TWGridView::vScrollbar_ValueChanged(NSScroller& sender)
{
    if (!updating)
        setScrollPosition(sender.value());
}

void TWGridView::vScrollbar_styleChanged(NSScroller& sender)
{
    Q_UNUSED(sender)
    // The rows are broken again for a new width.
    if (m_scrolling.fitContentWidth())
        updateLayout(true);
}
