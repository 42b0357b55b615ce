/*
 * Does the arithmetic between a content canvas, its scroller and a scroll position that the owning
 * view applies to its items. attach() must come first, as the other methods use both pointers
 * without a test. A changed content height goes through takeContentHeight() and then fitPage(); a
 * changed canvas goes through fitScroller().
 */
#include "app/controls/views/ItemViewScrolling.h"

#include "app/controls/lists/NSScroller.h"
#include "app/core/kit/ControlHelpers.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/kernel/NativeEvent.h"

#include <algorithm>
#include <cmath>

void ItemViewScrolling::attach(kx::ui::Canvas* content, NSScroller* scroller)
{
    m_content = content;
    m_scroller = scroller;
}

double ItemViewScrolling::maximum() const
{
    // Content of 1000 points in a canvas of 298 can scroll 702; content shorter than the canvas
    // gives 0, not a negative range.
    return std::max(m_contentHeight - m_content->height(), 0.0);
}

int ItemViewScrolling::lineStep() const
{
    return m_scroller->lineStep();
}

void ItemViewScrolling::setLineStep(int step)
{
    // A step of 0 would make wheel notches do nothing, and a negative one would turn their
    // direction round.
    m_scroller->setLineStep(std::max(step, 1));
}

double ItemViewScrolling::wheelDelta(const kx::ui::NativeEvent& event) const
{
    return event.hasPreciseScrollingDeltas() ? event.scrollingDeltaY() : event.scrollingDeltaY() * lineStep();
}

bool ItemViewScrolling::takeContentHeight(double height)
{
    m_contentHeight = height;
    const double farthest = maximum();
    // Only the stored value: the view places the items from it.
    if (position > farthest)
        position = farthest;
    // The scroller holds whole numbers: a range of 702.5 is stored as 702, so passing the same
    // height again still answers true.
    if (farthest == double(m_scroller->maximum()))
        return false;
    m_scroller->setMaximum(int(std::trunc(farthest)));
    return true;
}

void ItemViewScrolling::fitPage()
{
    if (m_scroller->pageStep() != m_content->height())
        m_scroller->setPageStep(m_content->height());
}

void ItemViewScrolling::fitScroller()
{
    m_scroller->setMaximum(int(std::trunc(maximum())));
    fitPage();
}

bool ItemViewScrolling::fitContentWidth()
{
    // In a view 300 wide with a border of 1 and a 15-point scroller at 284, the content is 283
    // wide, or 298 under an overlay scroller.
    const double right = m_scroller->overlaysContent() ? Tarnkit::right(*m_scroller) : double(m_scroller->left());
    const int before = m_content->width();
    m_content->setWidth(right - m_content->left());
    return m_content->width() != before;
}

void ItemViewScrolling::placeInside(int border, int width, int height)
{
    m_content->setLeft(border);
    m_content->setTop(border);
    m_content->setHeight(height - 2 * border);
    // The scroller is placed before fitContentWidth() runs, because the content's width is
    // measured from the scroller's position.
    m_scroller->setLeft(width - (m_scroller->width() + border));
    m_scroller->setTop(m_content->top());
    m_scroller->setHeight(m_content->height());
    fitContentWidth();
}
