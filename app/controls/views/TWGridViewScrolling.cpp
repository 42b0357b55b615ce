// Scrolling moves the items' tops inside the content canvas; the scroller
// shows and sets the position. A scroll keeps every item in the row the last
// pass gave it and writes only the tops that differ. The wheel handler moves
// the scroller by each event's delta (a trackpad gesture sets the position
// itself, so it may stand up to one delta past either end), and answers
// False when there is nothing to scroll so an enclosing view can take it.
#include "app/controls/views/TWGridView.h"

#include "app/controls/lists/NSScroller.h"
#include "app/core/kit/ControlHelpers.h"

#include "platform/ui/kernel/InputState.h"
#include "platform/ui/kernel/NativeEvent.h"

#include <algorithm>
#include <cmath>

void TWGridView::setScrollPosition(double position)
{
    const double old = m_scrollPosition;
    m_scrollPosition = position;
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
    if (height == m_contentHeight)
        return;
    m_contentHeight = height;
    const double maxScroll = std::max(height - m_content->height(), 0.0);
    // Only the stored value: the pass places the items from it.
    if (m_scrollPosition > maxScroll)
        m_scrollPosition = maxScroll;
    // Compared as real numbers, so a fraction always counts as a change.
    if (maxScroll != double(m_vScrollbar->maximum())) {
        m_vScrollbar->setMaximum(int(std::trunc(maxScroll)));
        if (m_autohideScrollbars)
            m_vScrollbar->setVisible(m_vScrollbar->maximum() > 0);
        scrollChanged.raise(*this);
    }
    if (m_vScrollbar->pageStep() != m_content->height())
        m_vScrollbar->setPageStep(m_content->height());
}

int TWGridView::scrollingLineStep() const
{
    return m_vScrollbar->lineStep();
}

void TWGridView::setScrollingLineStep(int step)
{
    m_vScrollbar->setLineStep(std::max(step, 1));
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
    const double delta = event->hasPreciseScrollingDeltas() ? event->scrollingDeltaY()
                                                            : event->scrollingDeltaY() * scrollingLineStep();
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
    const double right = sender.overlaysContent() ? Tarnkit::right(sender) : double(sender.left());
    if (int(std::trunc(right - m_content->left())) == m_content->width())
        return;
    m_content->setWidth(right - m_content->left());
    // The rows are broken again for the new width.
    updateLayout(true);
}
