// The entry animation of all rows (slides from an edge through one control
// animator, or a staggered fade on the rows' layers) and the view's switch
// for animating at all.
#include "app/controls/views/TWStackView.h"

#include "app/controls/views/LayerOpacityTrack.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/kit/AnimationPreferences.h"

#include "platform/core/CallLater.h"
#include "platform/core/SystemLog.h"
#include "platform/ui/appkit/NativeView.h"

#include <QWidget>

#include <algorithm>

namespace {
// Serves both as the length of one row's fade and as the span over which the rows' starts are
// spread, so the whole effect ends before twice this time.
constexpr double kFadeSeconds = 0.3;
}

// Ties an animator to this view: its identifier in animating tells the layout pass that a group is
// playing, and its completion handler clears that mark again.
void TWStackView::ownAnimation(TWControlAnimator& animator)
{
    if (!animationTimingFunction.isEmpty())
        animator.setTimingFunction(animationTimingFunction);
    // The handler can run after the view is gone, so it holds only a weak reference and tests it
    // before touching this.
    std::weak_ptr<kx::ui::Control> view = guard();
    animator.completionHandler = [this, view] {
        if (!view.expired())
            animationCallBack();
    };
    animating = animator.identifier;
}

void TWStackView::animationCallBack()
{
    animating.clear();
    placeRowsAtTheirFrames();
}

// Copies the rows' logical frames to their native widgets. The argument is the number of further
// looks allowed: with 3, the call looks now and up to three more times, 100 ms apart, then gives
// up without placing anything.
void TWStackView::placeRowsAtTheirFrames(int waits)
{
    // Another group still plays: looked at again a little later (for a few
    // seconds at most, so that no endless animation keeps it going).
    if (TWControlAnimator::queuedCount() + TWControlAnimator::runningCount() > 0) {
        if (waits <= 0)
            return;
        std::weak_ptr<kx::ui::Control> view = guard();
        kx::callLater(100, [this, view, waits] {
            if (!view.expired() && !isClosed())
                placeRowsAtTheirFrames(waits - 1);
        });
        return;
    }
    for (TWStackViewItem* row : items) {
        QWidget* widget = row->visible() ? row->widget() : nullptr;
        if (!widget)
            continue;
        // The rows stand in the content view: their frames are the view's.
        const QRect frame(row->left() - m_content->left(), row->top() - m_content->top(), std::max(0, row->width()),
                          std::max(0, row->height()));
        if (widget->geometry() != frame)
            widget->setGeometry(frame);
    }
}

bool TWStackView::animationWillUse() const
{
    return animationShouldUse && Tarnkit::animationUse();
}

void TWStackView::animateAllRowsIn(std::int64_t kind)
{
    if (!animationWillUse())
        return;
    // A pending pass is run now, unanimated, because the rows' current positions serve below as
    // the end of the slide.
    if (m_awaitingLayoutUpdate > 0) {
        updateLayoutInternal(false, nullptr, QStringLiteral("TWStackView.animateAllRowsIn"));
        m_awaitingLayoutUpdate = 0;
    }
    if (kind == fade) {
        // Rows are made transparent at once so that they don't show at full strength during the 10
        // ms before the fade starts.
        for (TWStackViewItem* row : items)
            kx::ui::appkit::setViewAlpha(row->widget(), 0.0);
        std::weak_ptr<kx::ui::Control> view = guard();
        kx::callLater(10, [this, view] {
            if (!view.expired() && !isClosed())
                animateAllRowsInWithFade();
        });
        return;
    }
    double total = 0;
    for (TWStackViewItem* row : items)
        total += row->height();

    TWControlAnimator animator(QStringLiteral("TWStackView.animateAllRowsIn"));
    ownAnimation(animator);

    // The resting top of the first row, by the same formula as the layout pass. P and Q below are
    // the starting bottom edge of the upper filler and the starting top of the lower one; L is
    // their starting left.
    const double y0 = m_content->top() - m_scrolling.position + insets.top;
    const double x0 = hPadding + insets.left;
    double P = 0, Q = 0, L = x0;
    switch (kind) {
    case fromTop:
    case fromBottom: {
        const double s = kind == fromTop ? 0.0 : double(height());
        for (TWStackViewItem* row : items) {
            const int top = row->top();
            // Each row is put at its start, registered there, then put back at its resting place.
            // All rows start with their bottom edge on the same line: from the bottom of a
            // 400-point view, a 30-point row starts at 370.
            row->setTop(s - row->height());
            animator.register_(static_cast<kx::ui::ContainerControl*>(row), 0);
            row->setTop(top);
        }
        P = Q = s;
        break;
    }
    case fromTopAsBlock: {
        // The rows keep their stacking and start just above the view: heights 20, 30 and 40 give
        // tops -90, -70 and -40, and y ends at 0, where the lower filler starts.
        double y = -total;
        for (TWStackViewItem* row : items) {
            const int top = row->top();
            row->setTop(y);
            animator.register_(static_cast<kx::ui::ContainerControl*>(row), 0);
            row->setTop(top);
            y += row->height();
        }
        P = -total;
        Q = y;
        break;
    }
    case fromLeft:
    case fromRight: {
        const double s = kind == fromLeft ? -double(m_content->width()) : double(m_content->width());
        for (TWStackViewItem* row : items) {
            row->setLeft(s);
            animator.register_(static_cast<kx::ui::ContainerControl*>(row), 0);
            row->setLeft(x0);
        }
        P = y0;
        // Without rows the two fillers meet at the first row's place.
        Q = items.empty() ? y0 : items.back()->top() + items.back()->height();
        L = s;
        break;
    }
    default:
        // none and unknown kinds: nothing moves.
        return;
    }
    const int preTop = m_altRowFillerPre->top();
    m_altRowFillerPre->setTop(P - m_altRowFillerPre->height());
    m_altRowFillerPre->setLeft(L);
    animator.register_(m_altRowFillerPre, 0);
    m_altRowFillerPre->setTop(preTop);
    m_altRowFillerPre->setLeft(x0);
    const int postTop = m_altRowFillerPost->top();
    m_altRowFillerPost->setTop(Q);
    m_altRowFillerPost->setLeft(L);
    animator.register_(m_altRowFillerPost, 0);
    m_altRowFillerPost->setTop(postTop);
    m_altRowFillerPost->setLeft(x0);
}

void TWStackView::animateAllRowsInWithFade()
{
    double t = LayerOpacityTrack::mediaTime();
    // The rows that start inside the view.
    std::int64_t n = 0;
    for (TWStackViewItem* row : items) {
        // Stopping at the first row below the edge relies on items being stacked from top to
        // bottom.
        if (row->top() > height())
            break;
        ++n;
    }
    // With 6 rows the starts are 0.05 s apart; the test avoids dividing by zero.
    const double delay = n > 0 ? kFadeSeconds / double(n) : 0.0;
    kx::SystemLog::write(QStringLiteral("TWStackView.animateAllRowsInWithFade howManyItemsAreInView: ") + QString::number(n) +
                         QStringLiteral(" delayBetweenItems: ") + QString::number(delay));
    // Every row gets its opacity back, since those past the first n get no fade and would
    // otherwise stay invisible.
    for (TWStackViewItem* row : items)
        kx::ui::appkit::setViewAlpha(row->widget(), 1.0);
    for (std::int64_t i = 0; i < n; ++i) {
        LayerOpacityTrack::add(items[std::size_t(i)]->widget(), QStringLiteral("transition"), 0.0, 1.0, t, kFadeSeconds);
        t += delay;
    }
}
