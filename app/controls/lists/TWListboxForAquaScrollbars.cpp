// The native-look list box's own scroll bars as overlay scrollers: the style
// decides whether they float over the rows (and fade when idle) or stand
// beside them with their tracks drawn; they show at once and fade two
// seconds after the last flash unless a mouse button is down.
#include "app/controls/lists/TWListboxForAqua.h"

#include "platform/core/Timer.h"
#include "platform/ui/kernel/InputState.h"

void TWListboxForAqua::applyScrollbarStyleFlags(AppKit::NSScrollerStyleValue style)
{
    switch (int(style)) {
    case 0:
        mOverlaysContent = false;
        drawScrollbarTrack = true;
        break;
    case 1:
        mOverlaysContent = true;
        drawScrollbarTrack = false;
        break;
    case 2:
        mOverlaysContent = false;
        drawScrollbarTrack = false;
        break;
    case 3: {
        const bool overlay = kx::ns::sendMessage(NSScroller::NSScrollerClass(), "preferredScrollerStyle").toInt() == 1;
        mOverlaysContent = overlay;
        drawScrollbarTrack = !overlay;
        break;
    }
    default:
        return;
    }
    // Overlay bars float over the rows' right edge, legacy ones stand beside them.
    if (scrollbarsFloat() != mOverlaysContent) {
        setScrollbarsFloat(mOverlaysContent);
        if (m_followScrollers)
            registerNativeScrollers();
    }
}

void TWListboxForAqua::registerNativeScrollers()
{
    const QList<kx::ns::Handle> scrollers = nativeScrollers();
    for (qsizetype i = m_registeredScrollers.size() - 1; i >= 0; --i) {
        if (!scrollers.contains(m_registeredScrollers[i])) {
            NSScroller::notificationMapRemove(std::int64_t(m_registeredScrollers[i]));
            m_registeredScrollers.removeAt(i);
        }
    }
    for (const kx::ns::Handle scroller : scrollers) {
        if (m_registeredScrollers.contains(scroller))
            continue;
        NSScroller::notificationMapAdd(std::int64_t(scroller), *this);
        m_registeredScrollers << scroller;
        addedScrollerHandler = true;
    }
}

void TWListboxForAqua::setScrollbarStyle(AppKit::NSScrollerStyleValue style)
{
    mScrollbarStyle = style;
    applyScrollbarStyleFlags(style);
    styleChanged.raise(*this);
    backgroundRebuild();
    Invalidate(true);
    InvalidateRect();
    if (const kx::ns::Handle view = handle()) {
        kx::ns::sendMessage(view, "setNeedsDisplay:", {true});
        kx::ns::sendMessage(view, "updateLayer");
    }
    scrollbarsFlash();
}

void TWListboxForAqua::setScrollPosition(int row)
{
    ListBox::setScrollPosition(row);
    scrollbarsFlash();
}

void TWListboxForAqua::scrollbarsFlash()
{
    scrollbarsShow();
    scrollbarsHide();
}

void TWListboxForAqua::scrollbarsShow()
{
    for (const kx::ns::Handle scroller : nativeScrollers())
        kx::ns::sendMessage(scroller, "setAlphaValue:", {1.0});
}

void TWListboxForAqua::scrollbarsHide()
{
    if (!mOverlaysContent || !visible())
        return;
    if (!m_delayedAnimator) {
        m_delayedAnimator = std::make_unique<kx::Timer>();
        m_delayedAnimator->setAction([this] { animatorHideScrollbars(); });
    }
    // Every call starts the two seconds again.
    m_delayedAnimator->setMode(kx::Timer::Mode::Off);
    m_delayedAnimator->setPeriod(2000);
    m_delayedAnimator->setMode(kx::Timer::Mode::Multiple);
}

void TWListboxForAqua::animatorHideScrollbars()
{
    // Tried again at the next tick while a button is down (a bar being dragged).
    if (kx::ui::InputState::isMouseDown())
        return;
    if (mOverlaysContent && visible()) {
        for (const kx::ns::Handle scroller : nativeScrollers()) {
            const QVariant animator = kx::ns::sendMessage(scroller, "animator");
            kx::ns::sendMessage(kx::ns::handleFromValue(animator), "setAlphaValue:", {0.0});
        }
    }
    dropFadeTimer();
}

void TWListboxForAqua::dropFadeTimer()
{
    if (!m_delayedAnimator)
        return;
    // The timer may be the one whose action runs now: it goes when the loop comes round.
    m_delayedAnimator->setMode(kx::Timer::Mode::Off);
    m_delayedAnimator.release()->deleteLater();
}
