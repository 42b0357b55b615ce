// Wheel, trackpad and keys. A plain wheel moves the bars (whose handlers move
// the document). A trackpad gesture shows the scroll thief for its whole run,
// so its events keep coming here wherever the document has moved and the
// bars' handlers leave the document alone: this file places it, one to one
// inside the range and with a damped overscroll beyond it, and springs it
// back when the fingers lift (or when momentum starts from a displaced
// place). The deltas are read from the native event being dispatched.
#include "app/controls/lists/TWScrollView.h"

#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/kit/ListBoxDrawing.h"
#include "shared/kit/Log.h"

#include "platform/core/RuntimeException.h"

#include "platform/ui/kernel/InputState.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/kernel/NativeEvent.h"

#include <algorithm>
#include <cmath>

namespace {

using kx::ui::NativeEvent;


// The scroll-wheel event type's bit in an event mask (1 << 22).
constexpr std::uint64_t kScrollWheelMask = NativeEvent::maskFor(NativeEvent::ScrollWheel);
// How far the look-ahead waits for momentum after the fingers lift.
constexpr double kMomentumWait = 1.0 / 30.0;
// Beyond the range, each point of overscroll damps the next delta; at this
// distance the document no longer moves.
constexpr double kElasticLimit = 150.0;

} // namespace

bool TWScrollView::scrollThief_MouseWheel(kx::ui::Control&, int x, int y, int deltaX, int deltaY)
{
    kx::ui::Control* doc = document();
    return doc ? handleMouseWheel(*doc, x, y, deltaX, deltaY) : false;
}

bool TWScrollView::Event_MouseWheel(int x, int y, int deltaX, int deltaY)
{
    kx::ui::Control* doc = document();
    return doc ? handleMouseWheel(*doc, x, y, deltaX, deltaY) : false;
}

bool TWScrollView::handleMouseWheel(kx::ui::Control& control, int, int, int, int)
{
    kx::ui::Control* doc = document();
    if (!doc)
        return false;
    selectionRectOffset = Foundation::NSMakePoint(m_selectionRect->left() - documentLeft(), m_selectionRect->top() - documentTop());
    // The scroll view scrolls the whole list; the list never scrolls inside itself.
    if (auto* list = dynamic_cast<kx::ui::ListBox*>(&control); list && list->scrollPosition() > 0)
        list->setScrollPosition(0);

    const bool horizontalAllowed = m_hScrollBar->visible() && m_clipView->width() < doc->width();
    const bool verticalAllowed = m_vScrollbar->visible();

    const kx::ns::Ref<NativeEvent> event = kx::ui::InputState::currentEvent();
    if (!event)
        return false;
    const NativeEvent::Fields& f = event->fields();
    const double dy = verticalAllowed ? f.scrollingDeltaY * (f.hasPreciseScrollingDeltas ? 1.0 : double(m_vScrollbar->pageStep())) : 0.0;
    const double dx = horizontalAllowed ? f.scrollingDeltaX * (f.hasPreciseScrollingDeltas ? 1.0 : double(m_hScrollBar->pageStep())) : 0.0;

    if (f.subtype != 1) {
        m_vScrollbar->setValue(truncated(m_vScrollbar->value() - dy));
        m_hScrollBar->setValue(truncated(m_hScrollBar->value() - dx));
    } else {
        if (f.phase == NativeEvent::PhaseBegan)
            m_scrollThief->setVisible(true);
        // A gesture we did not see begin is swallowed whole.
        if (!m_scrollThief->visible())
            return true;
        m_vScrollbar->setValue(truncated(m_vScrollbar->value() - dy));
        m_hScrollBar->setValue(truncated(m_hScrollBar->value() - dx));

        switch (f.momentumPhase) {
        case NativeEvent::PhaseEnded:
            m_scrollThief->setVisible(false);
            break;
        case NativeEvent::PhaseBegan: {
            const bool displaced = documentLeft() != truncated(scrollPosBase.x - m_hScrollBar->value())
                || documentTop() != truncated(scrollPosBase.y - m_vScrollbar->value());
            if (displaced)
                handleMouseWheelScrollEnded();
            break;
        }
        case NativeEvent::PhaseNone:
            if (f.phase == NativeEvent::PhaseEnded || f.phase == NativeEvent::PhaseCancelled) {
                // Momentum about to start: leave the spring-back to its first event.
                if (kx::ui::InputState::nextEventMatchingMask(kScrollWheelMask, kMomentumWait))
                    return true;
                handleMouseWheelScrollEnded();
            } else if (f.phase == NativeEvent::PhaseChanged) {
                const int top = documentTop();
                const int leftNow = documentLeft();
                const int overV = truncated(std::abs(top + dy - (scrollPosBase.y - m_vScrollbar->value())));
                const int overH = truncated(std::abs(leftNow + dx - (scrollPosBase.x - m_hScrollBar->value())));
                const double factorV = std::max(1.0 - overV / kElasticLimit, 0.0);
                const double factorH = std::max(1.0 - overH / kElasticLimit, 0.0);
                setDocumentTop(top + factorV * dy);
                setDocumentLeft(leftNow + factorH * dx);
            }
            break;
        default:
            // Momentum: drawn one delta beyond the resting place of the new
            // value, an overshoot at the ends that decays with the momentum.
            setDocumentTop(scrollPosBase.y - (m_vScrollbar->value() - dy));
            setDocumentLeft(scrollPosBase.x - (m_hScrollBar->value() - dx));
            break;
        }
    }

    m_selectionRect->setTop(truncated(documentTop() + selectionRectOffset.y));
    m_selectionRect->setLeft(truncated(documentLeft() + selectionRectOffset.x));
    return true;
}

void TWScrollView::handleMouseWheelScrollEnded()
{
    if (document()) {
        const int restLeft = truncated(scrollPosBase.x - m_hScrollBar->value());
        const int restTop = truncated(scrollPosBase.y - m_vScrollbar->value());
        if (documentLeft() != restLeft || documentTop() != restTop) {
            TWControlAnimator animator(QStringLiteral("TWScrollView.handleMouseWheelScrollEnded"));
            animator.setDuration(0.5);
            animator.register_(document(), 0);
            animator.register_(m_selectionRect, 0);
            selectionRectOffset = Foundation::NSMakePoint(m_selectionRect->left() - documentLeft(), m_selectionRect->top() - documentTop());
            setDocumentTop(restTop);
            setDocumentLeft(restLeft);
            m_selectionRect->setTop(truncated(documentTop() + selectionRectOffset.y));
            m_selectionRect->setLeft(truncated(documentLeft() + selectionRectOffset.x));
            // Letting the animator go animates both from where they were.
        }
    }
    m_scrollThief->setVisible(false);
}

bool TWScrollView::captureKeyDownEvents()
{
    if (registeredKeyEvents)
        return true;
    try {
        kx::ui::Control* doc = document();
        if (!doc)
            throw kx::NilObjectException(QStringLiteral("TWScrollView.captureKeyDownEvents: no document"));
        doc->KeyDown.attach(this, &TWScrollView::handleKeyDown);
        registeredKeyEvents = true;
        return true;
    } catch (const kx::RuntimeException&) {
        Tarnkit::log(QStringLiteral("TWScrollView.captureKeyDownEvents keydown event already handled by the control."));
        return false;
    }
}

bool TWScrollView::handleKeyDown(kx::ui::Control& control, const QString& key)
{
    auto* list = dynamic_cast<kx::ui::ListBox*>(&control);
    if (!list)
        return false;
    Tarnkit::invalidateRow(*list, list->listIndex());
    const int code = key.isEmpty() ? 0 : key.at(0).unicode();
    const int rowHeight = list->rowHeight();
    switch (code) {
    case 1: // Home
        // An empty list has no row 0 to select.
        if (list->listCount() == 0)
            return false;
        list->setListIndex(0);
        Tarnkit::invalidateRow(*list, 0);
        scrollToRect(0, 0, list->width(), rowHeight, true);
        return true;
    case 4: // End
        list->setListIndex(list->listCount() - 1);
        Tarnkit::invalidateRow(*list, list->listIndex());
        scrollToRect(0, list->height(), list->width(), rowHeight, true);
        return true;
    case 30: // up
        if (list->listIndex() <= 0)
            return false;
        list->setListIndex(list->listIndex() - 1);
        Tarnkit::invalidateRow(*list, list->listIndex());
        scrollToRect(0, double(list->listIndex()) * rowHeight, list->width(), rowHeight, false);
        return true;
    case 31: // down
        if (list->listIndex() >= list->listCount() - 1)
            return false;
        list->setListIndex(list->listIndex() + 1);
        Tarnkit::invalidateRow(*list, list->listIndex());
        scrollToRect(0, double(list->listIndex()) * rowHeight, list->width(), rowHeight, false);
        return true;
    default:
        return false;
    }
}
