// Layout of the scroll view: where the clip view and the bars sit, the bars'
// ranges from the document's size, the document following a bar's value,
// centring, and the programmatic scrolling operations.
//
// The bars' lengths, not the clip view's size, are what the document is
// measured against; in legacy style they are the same, in overlay style the
// clip view runs under the bars.
#include "app/controls/lists/TWScrollView.h"

#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/ControlHelpers.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/listbox/ListBox.h"

#include <algorithm>
#include <cmath>

namespace {


} // namespace

// The bars are placed first because the clip view's size is read back from their new positions,
// and updateScrollBars comes last because it measures the document against the bar lengths set
// here. Calling it in another order would leave ranges that belong to the old size.
void TWScrollView::updateLayout()
{
    const double W = width();
    const double H = height();
    const double vW = m_vScrollbar->width();
    const double hH = m_hScrollBar->height();

    m_vScrollbar->setLeft(W - (vW + insets.right));
    m_vScrollbar->setTop(insets.top);
    // The vertical bar gives up the corner only while the horizontal one shows: with a height of
    // 400, a bar 16 high and no insets it is 384 long, or 400 when the horizontal bar is hidden.
    m_vScrollbar->setHeight(H - ((m_hScrollBar->visible() ? hH : 0) + insets.top + insets.bottom));

    m_hScrollBar->setTop(H - (hH + insets.bottom));
    m_hScrollBar->setLeft(insets.left);
    m_hScrollBar->setWidth(W - ((m_vScrollbar->visible() ? vW : 0) + insets.left + insets.right));

    // A hidden or overlaying bar takes no room, so the clip view gets the full height; otherwise
    // it ends at the bar's top edge, which was set above.
    if (!m_hScrollBar->visible() || m_hScrollBar->overlaysContent())
        m_clipView->setHeight(H);
    else
        m_clipView->setHeight(m_hScrollBar->top() - m_clipView->top());
    if (!m_vScrollbar->visible() || m_vScrollbar->overlaysContent())
        m_clipView->setWidth(W);
    else
        m_clipView->setWidth(m_vScrollbar->left() - m_clipView->left());

    // This origin stands by itself only while there is no document; with one, updateScrollBars
    // computes both coordinates again, centred where asked.
    scrollPosBase = Foundation::NSMakePoint(left() + insets.left, top() + insets.top);
    updateScrollBars();
}

void TWScrollView::updateScrollBars()
{
    const double W = width();
    const double H = height();
    // Both bars carry one style; the vertical one speaks for both.
    const double o = m_vScrollbar->overlaysContent() ? 1 : 0;
    // Computed before the document check, so the safe area is current even when nothing is hosted.
    safeAreaRect = Foundation::NSMakeRect(left() + insets.left, top() + insets.top,
                                          W - (insets.left + insets.right + o * m_vScrollbar->width()),
                                          H - (insets.top + insets.bottom + o * m_hScrollBar->height()));

    kx::ui::Control* doc = document();
    if (!doc)
        return;

    // Centring applies only when the document is strictly narrower than the safe area. With an
    // origin of 10, a width of 500 and a document 300 wide, the origin becomes 10 + 200 / 2 = 110
    // and the document moves there at once. The other branch only resets the origin and leaves the
    // document where it stands.
    if (contentsCenterHorizontally && safeAreaRect.size.width > doc->width()) {
        scrollPosBase.x = safeAreaRect.origin.x + (safeAreaRect.size.width - doc->width()) / 2;
        setDocumentLeft(scrollPosBase.x);
    } else {
        scrollPosBase.x = safeAreaRect.origin.x;
    }
    if (contentsCenterVertically && safeAreaRect.size.height > doc->height()) {
        scrollPosBase.y = safeAreaRect.origin.y + (safeAreaRect.size.height - doc->height()) / 2;
        setDocumentTop(scrollPosBase.y);
    } else {
        scrollPosBase.y = safeAreaRect.origin.y;
    }

    // Without a native view the ranges stay as they are, though the origin and the centring above
    // have already been applied.
    if (doc->handle() == 0)
        return;
    // A document 1000 high against a bar 400 long gives a maximum of 600, so a value of 750 is
    // pulled back to 600. A document shorter than the bar gives 0, never a negative maximum.
    const int vMax = truncated(std::max(double(doc->height() - m_vScrollbar->height()), 0.0));
    m_vScrollbar->setMaximum(vMax);
    const int vValue = std::min(m_vScrollbar->value(), vMax);
    if (vValue != m_vScrollbar->value())
        m_vScrollbar->setValue(vValue);
    // Wheels without precise deltas are multiplied by this step in handleMouseWheel, so it sets
    // their speed too. A clip view 405 high gives 121.
    m_vScrollbar->setPageStep(truncated(0.3 * m_clipView->height()));

    const int hMax = truncated(std::max(double(doc->width() - m_hScrollBar->width()), 0.0));
    m_hScrollBar->setMaximum(hMax);
    const int hValue = std::clamp(m_hScrollBar->value(), 0, hMax);
    if (hValue != m_hScrollBar->value())
        m_hScrollBar->setValue(hValue);
    m_hScrollBar->setPageStep(truncated(0.3 * m_clipView->width()));
}

void TWScrollView::vScrollbar_ValueChanged(kx::ui::Control&)
{
    // While a gesture runs, its handler places the document itself.
    if (m_scrollThief->visible())
        return;
    kx::ui::Control* doc = document();
    if (!doc || doc->handle() == 0)
        return;
    // The offset has to be taken before the document moves, then added back after. The two tops
    // are in different coordinate spaces, but the constant difference cancels out. With the
    // document at 20 and the rectangle at 60 the offset is 40; once the document stands at -30 the
    // rectangle goes to 10.
    selectionRectOffset.y = m_selectionRect->top() - documentTop();
    setDocumentTop(scrollPosBase.y - m_vScrollbar->value());
    m_selectionRect->setTop(documentTop() + selectionRectOffset.y);
}

void TWScrollView::hScrollBar_ValueChanged(kx::ui::Control&)
{
    if (m_scrollThief->visible())
        return;
    kx::ui::Control* doc = document();
    if (!doc || doc->handle() == 0)
        return;
    // Only the x half of the offset is renewed here; the y half belongs to the vertical bar's
    // handler.
    selectionRectOffset.x = m_selectionRect->left() - documentLeft();
    setDocumentLeft(scrollPosBase.x - m_hScrollBar->value());
    m_selectionRect->setLeft(documentLeft() + selectionRectOffset.x);
}

void TWScrollView::scrollToRect(double x, double y, double width, double height, bool animated)
{
    kx::ui::Control* doc = document();
    if (!doc)
        return;
    const double cx = x + width / 2;
    const double cy = y + height / 2;
    const kx::ns::Handle view = doc->handle();
    // The frame must be read before the bars change, since their ValueChanged handlers move the
    // document. It is the starting point of the glide.
    const QVariant oldFrame = kx::ns::sendMessage(view, "frame");

    // Centred on the scroll view itself, not on the clip view or safe area.
    m_hScrollBar->setValue(truncated(cx - this->width() / 2.0));
    // A row at y 500 with height 20 has its centre at 510; in a scroll view 300 high that asks for
    // the value 510 - 150 = 360.
    m_vScrollbar->setValue(truncated(cy - this->height() / 2.0));

    if (!animated)
        return;
    AppKit::NSAnimationContext_beginGrouping();
    const QVariant context = kx::ns::sendMessage(AppKit::NSAnimationContextClass(), "currentContext");
    if (kx::ns::Object* current = kx::ns::objectFromValue(context))
        kx::ns::sendMessage(current, "setDuration:", {0.3});
    const QVariant newFrame = kx::ns::sendMessage(view, "frame");
    // The document already stands at its target, so it is put back without animation and then sent
    // to the new frame through the animator proxy. The bars keep their final values throughout.
    kx::ns::sendMessage(view, "setFrame:", {oldFrame});
    if (kx::ns::Object* proxy = kx::ns::objectFromValue(kx::ns::sendMessage(view, "animator")))
        kx::ns::sendMessage(proxy, "setFrame:", {newFrame});
    AppKit::NSAnimationContext_endGrouping();
}

void TWScrollView::resetScroll()
{
    // The values go to 0 before the maxima are computed again, so neither value can lie above its
    // new maximum.
    m_vScrollbar->setValue(0);
    m_hScrollBar->setValue(0);
    kx::ui::Control* doc = document();
    if (auto* list = dynamic_cast<kx::ui::ListBox*>(doc)) {
        list->setScrollPosition(0);
        list->setScrollPositionX(0);
    }
    if (doc) {
        m_vScrollbar->setMaximum(truncated(std::max(double(doc->height() - m_vScrollbar->height()), 0.0)));
        m_hScrollBar->setMaximum(truncated(std::max(double(doc->width() - m_hScrollBar->width()), 0.0)));
        kx::ns::sendMessage(doc->handle(), "setNeedsDisplay:", {true});
        kx::ns::sendMessage(doc->handle(), "updateLayer");
    }
    Tarnkit::NSView_invalidate(handle());
}

QSizeF TWScrollView::contentSize() const
{
    return QSizeF(m_clipView->width(), m_clipView->height());
}
