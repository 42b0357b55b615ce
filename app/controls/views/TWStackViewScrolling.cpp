// Scrolling moves the rows' tops inside the content canvas; the scroller
// beside (or over) the content shows and sets the position. A trackpad
// gesture pulls the rows elastically past either end, damped by the distance
// already pulled, and the end of the gesture brings them back into range in
// one animation; a classic wheel notch moves the scroller directly.
#include "app/controls/views/TWStackView.h"

#include "app/controls/lists/NSScroller.h"
#include "app/controls/wrappers/TWControlAnimator.h"

#include "platform/ui/kernel/InputState.h"
#include "platform/ui/kernel/NativeEvent.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
using kx::ui::NativeEvent;
// A single gesture event or overscroll of this many points moves nothing more.
constexpr double kDampingDistance = 150.0;
// How long the end of a gesture waits for a further scroll event before the gesture counts as
// over.
constexpr double kLookAheadSeconds = 1.0 / 30.0;
} // namespace

// Stacks the visible rows from the position downwards. With the content's top at 0, a top inset of
// 10 and a position of 40, the first row goes to -30 and, if it is 50 high, the next to 20. The
// position is not clamped, which lets a gesture pull past the ends. Before the view is ready it is
// only stored.
void TWStackView::setScrollPosition(double position)
{
    m_scrolling.position = position;
    if (!m_isReady)
        return;
    const double visibleTop = m_content->top() + insets.top;
    double y = m_content->top() - position + insets.top;
    m_altRowFillerPre->setTop(y - m_altRowFillerPre->height());
    TWStackViewItem* pinned = nullptr;
    for (TWStackViewItem* row : items) {
        if (!row->visible())
            continue;
        // The last header whose natural top is at or above the visible top wins. With headers at
        // -100 and -20 and a visible top of 0, the second is pinned. It is moved after the loop,
        // so the rows below keep their natural places.
        if (row->isFloatingHeader() && visibleTop >= y)
            pinned = row;
        row->setTop(y);
        y += row->height();
    }
    m_altRowFillerPost->setTop(y);
    if (pinned)
        pinned->setTop(visibleTop);
    scrollChanged.raise(*this);
}

void TWStackView::setContentHeight(double height)
{
    if (height == m_scrolling.contentHeight())
        return;
    m_scrolling.takeContentHeight(height);
    m_scrolling.fitPage();
}

int TWStackView::scrollingLineStep() const
{
    return m_scrolling.lineStep();
}

void TWStackView::setScrollingLineStep(int step)
{
    m_scrolling.setLineStep(step);
}

// While updating is up, the code that moves the scroller places the rows itself. Answering here as
// well would replace its position with the scroller's whole number.
void TWStackView::vScrollbarValueChanged()
{
    if (!updating)
        setScrollPosition(m_vScrollbar->value());
}

// The content width has to be fitted first, because the background and both fillers take over the
// resulting size.
void TWStackView::vScrollbarStyleChanged()
{
    m_scrolling.fitContentWidth();
    if (m_contentBackground != 0)
        kx::ns::sendMessage(m_contentBackground, "setFrame:", {kx::ns::sendMessage(m_content->handle(), "bounds")});
    m_altRowFillerPre->setWidth(m_content->width());
    m_altRowFillerPost->setWidth(m_content->width());
}

// Moves by less the further the target lies from the scroller's value. From position 0 with the
// scroller at 0, a delta of 30 gives the factor 1 - 30/150 = 0.8 and moves to -24. If the scroller
// stays at 0, the next 30 gives 0.64 and reaches -43.2. From a distance of 150 on nothing moves.
void TWStackView::dampedMove(double delta)
{
    const double position = scrollPosition();
    const double d = std::trunc(std::abs(position - delta - m_vScrollbar->value()));
    const double factor = std::max(1.0 - d / kDampingDistance, 0.0);
    setScrollPosition(position - factor * delta);
    m_vScrollbar->setValue(int(std::trunc(m_scrolling.position)));
}

// Works from the current native event, not from the arguments. It returns false when there is no
// event or when the gesture has just been ended, and true otherwise.
bool TWStackView::handleMouseWheel(int x, int y, int deltaX, int deltaY)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    Q_UNUSED(deltaX)
    Q_UNUSED(deltaY)
    const kx::ns::Ref<NativeEvent> event = kx::ui::InputState::currentEvent();
    if (!event)
        return false;
    const double delta = m_scrolling.wheelDelta(*event);

    // Here updating is left alone, so the scroller's change handler moves the rows.
    if (event->subtype() != 1) {
        m_vScrollbar->setValue(int(std::trunc(m_vScrollbar->value() - delta)));
        return true;
    }
    const int phase = event->phase();
    const int momentum = event->momentumPhase();
    // From here to endScrollGesture updating stays up, so the scroller can be written without
    // moving the rows back, and the visible m_scrollThief marks the gesture as running.
    if (phase == NativeEvent::PhaseBegan) {
        updating = true;
        m_scrollThief->setVisible(true);
        dampedMove(delta);
        return true;
    }
    if (phase == NativeEvent::PhaseChanged) {
        dampedMove(delta);
        return true;
    }
    // Coasting starts from the scroller's value and is not damped, so overshoot does not add up
    // from event to event.
    if (momentum == NativeEvent::PhaseChanged && m_scrollThief->visible()) {
        setScrollPosition(m_vScrollbar->value() - delta);
        m_vScrollbar->setValue(int(std::trunc(m_scrolling.position)));
        return true;
    }
    // Lifting the fingers may be followed by momentum. If another scroll event arrives within the
    // wait, the gesture stays open for it; otherwise it ends here.
    if (phase == NativeEvent::PhaseCancelled || phase == NativeEvent::PhaseEnded) {
        const std::uint64_t scrollWheelMask = NativeEvent::maskFor(NativeEvent::ScrollWheel);
        if (kx::ui::InputState::nextEventMatchingMask(scrollWheelMask, kLookAheadSeconds))
            return true;
        endScrollGesture(QStringLiteral("TWStackView.handleMouseWheel"));
        return false;
    }
    if (momentum == NativeEvent::PhaseBegan) {
        updating = true;
        m_scrollThief->setVisible(true);
        // Rows already pulled past an end do not coast further but go back into range at once.
        if (m_scrolling.position < m_vScrollbar->minimum() || m_scrolling.position > m_vScrollbar->maximum()) {
            endScrollGesture(QStringLiteral("TWStackView.handleMouseWheel"));
            return false;
        }
        return true;
    }
    if (momentum == NativeEvent::PhaseEnded) {
        endScrollGesture(QStringLiteral("TWStackView.handleMouseWheel"));
        return false;
    }
    return true;
}

void TWStackView::handleMouseWheelScrollEnded()
{
    endScrollGesture(QStringLiteral("TWStackView.handleMouseWheelScrollEnded"));
}

// Brings the rows to the scroller's value and closes the gesture. A fractional position counts as
// different too: 12.6 with the scroller at 12 is animated to 12.
void TWStackView::endScrollGesture(const QString& identifier)
{
    if (m_scrolling.position != double(m_vScrollbar->value())) {
        TWControlAnimator animator(identifier);
        animator.setDuration(0.5);
        ownAnimation(animator);
        // The rows and fillers are registered before setScrollPosition moves them, so the animator
        // meets them at their old places.
        for (TWStackViewItem* row : items)
            animator.register_(static_cast<kx::ui::ContainerControl*>(row), 0);
        animator.register_(m_altRowFillerPre, 0);
        animator.register_(m_altRowFillerPost, 0);
        setScrollPosition(m_vScrollbar->value());
    }
    updating = false;
    m_scrollThief->setVisible(false);
}
