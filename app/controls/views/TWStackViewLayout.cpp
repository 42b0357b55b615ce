// The layout pass: requests are only marked and one pass runs at the content
// canvas's next paint, however many came before it (or at once when asked).
// The pass stacks the visible rows from the top inset down, applies pending
// row heights, pins the lowest floating header that has reached the top,
// sets the content height and places the fillers; an animated pass lets one
// control animator move everything from its old frame.
#include "app/controls/views/TWStackView.h"

#include "app/controls/lists/NSScroller.h"
#include "app/controls/wrappers/TWControlAnimator.h"

#include "shared/kit/BitMasks.h"

#include "platform/core/SystemLog.h"
#include "platform/ui/appkit/NativeView.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

void TWStackView::updateLayout(const QString& reason, bool immediately, bool animate)
{
    // Keeps the scroller beside the rows, its bottom edge where it was.
    const int scrollerTop = int(std::trunc(m_content->top() + insets.top));
    if (m_vScrollbar->top() != scrollerTop) {
        const double bottom = m_vScrollbar->top() + m_vScrollbar->height();
        m_vScrollbar->setTop(scrollerTop);
        m_vScrollbar->setHeight(std::trunc(bottom) - m_vScrollbar->top());
    }
    if (immediately) {
        updateLayoutInternal(animate && animationWillUse(), nullptr, reason);
        m_awaitingLayoutUpdate = 0;
        return;
    }
    m_awaitingLayoutUpdate = std::max(m_awaitingLayoutUpdate, (animationWillUse() && animate) ? 2 : 1);
    requestContentRepaint();
}

void TWStackView::requestContentRepaint()
{
    // A 3 x 3 square is enough to get the content's paint event, which runs the pass.
    if (QWidget* widget = m_content->widget())
        widget->update(0, 0, 3, 3);
}

void TWStackView::temporarilyDisableAnimation()
{
    if (m_awaitingLayoutUpdate == 2)
        m_awaitingLayoutUpdate = 1;
}

void TWStackView::updateLayoutInternal(bool animate, TWStackViewItem* leaveOut, const QString& reason)
{
    if (!animating.isEmpty()) {
        kx::SystemLog::write(QString::number(handle()) + QStringLiteral(" TWStackView.updateLayoutInternal ") + QChar(0x26A0) +
                             QChar(0xFE0F) + QStringLiteral(" \"") + animating + QStringLiteral("\" animation is in progress."));
        // The playing group ends at the frames it was made for: the rows are
        // put at those of this layout once it has.
        placeRowsAtTheirFrames();
    }

    double sum = 0;
    QWidget* contentView = m_content->widget();
    for (TWStackViewItem* row : items) {
        if (!row->visible())
            continue;
        if (row->isFloatingHeader() && contentView && row->widget())
            // Drawn over the rows that scroll beneath it.
            row->widget()->raise();
        sum += row->targetHeight > 0 ? double(row->targetHeight) : double(row->height());
    }
    setContentHeight(sum + insets.top + insets.bottom);

    const bool alternating = m_style == alternatingRows;
    if (m_altRowFillerPre->visible() != alternating) {
        m_altRowFillerPre->setVisible(alternating);
        m_altRowFillerPost->setVisible(alternating);
    }

    std::unique_ptr<TWControlAnimator> animator;
    if (animate && animationWillUse()) {
        animator = std::make_unique<TWControlAnimator>(reason);
        ownAnimation(*animator);
        if (m_altRowFillerPre->visible())
            animator->register_(m_altRowFillerPre, 0);
        for (TWStackViewItem* row : items)
            if (row->visible() && row != leaveOut)
                animator->register_(static_cast<kx::ui::ContainerControl*>(row), 0);
        if (m_altRowFillerPost->visible())
            animator->register_(m_altRowFillerPost, 0);
    }

    const double visibleTop = m_content->top() + insets.top;
    double y = m_content->top() - m_scrolling.position + insets.top;
    const double left = insets.left + hPadding;
    m_altRowFillerPre->setTop(std::trunc(y - m_altRowFillerPre->height()));

    TWStackViewItem* pinned = nullptr;
    for (TWStackViewItem* row : items) {
        if (!row->visible())
            continue;
        if (row->isFloatingHeader() && visibleTop >= y)
            pinned = row;
        row->setTop(std::trunc(y));
        if (row->left() != int(std::trunc(left)))
            row->setLeft(std::trunc(left));
        if (row->targetHeight > 0) {
            row->mOptions = std::int64_t(Tarnkit::setBit(quint64(row->mOptions), 1, true));
            row->kx::ui::Control::setHeight(double(row->targetHeight));
            row->targetHeight = 0;
            row->mOptions = std::int64_t(Tarnkit::setBit(quint64(row->mOptions), 1, false));
        }
        y += row->height();
    }
    m_altRowFillerPost->setTop(std::trunc(y));
    if (pinned)
        pinned->setTop(std::trunc(visibleTop));

    updateBackground();
    updatePostAltRowbackground();
    m_awaitingLayoutUpdate = 0;
}
