// The grid's layout pass, its hit test and its two looks.
//
// Requests only mark a pending level (plain or animated, never lowered) and
// invalidate a 3 x 3 spot of the content, whose next paint runs one pass for
// however many requests came before it. The pass fills rows left to right at
// each item's own size, wraps when the next item would pass the right
// margin, writes only positions that changed and hands larger vertical moves
// to the shared animator.
#include "app/controls/views/TWGridView.h"

#include "app/controls/lists/NSScroller.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/kit/AppKit.h"

#include "platform/ui/appkit/NativeView.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Width and height follow the grid view.
constexpr std::int64_t kBaseRowSizable = 18;
constexpr int kBaseRowBelow = -1;
// Vertical moves up to this far jump; longer ones glide in an animated pass.
constexpr double kGlideDistance = 10.0;

double whole(double value)
{
    return std::trunc(value);
}

} // namespace

void TWGridView::updateLayout(bool animated)
{
    m_awaitingLayoutUpdate = std::max(m_awaitingLayoutUpdate, animated ? 2 : 1);
    // A 3 x 3 spot is enough to get the content's paint event, which runs the pass.
    if (QWidget* widget = m_content ? m_content->widget() : nullptr)
        widget->update(0, 0, 3, 3);
}

void TWGridView::content_Paint()
{
    if (m_awaitingLayoutUpdate == 1)
        updateLayoutInternal(false);
    else if (m_awaitingLayoutUpdate == 2)
        updateLayoutInternal(true);
}

void TWGridView::updateLayoutInternal(bool animated)
{
    double y = whole(m_content->top() - m_scrolling.position + insets.top);
    const double rightLimit = whole(m_content->width() - insets.right);

    // Owners adapt the spacing to the width here; the two values above are taken.
    updateLayoutEvent.raise(*this);

    std::shared_ptr<TWControlAnimator> animator;
    if (animated && Tarnkit::animationUse()) {
        animator = TWControlAnimator::currentAnimator();
        animator->setTimingFunction(QStringLiteral("easeOut"));
        animator->setDuration(0.3);
    }

    // The first item's height once, then each completed row at its break.
    double total = m_items.empty() ? 0.0 : double(m_items.front()->height());
    double rowMaximum = 0;
    double x = whole(insets.left + hPadding);
    const std::size_t n = m_items.size();
    for (std::size_t i = 0; i < n; ++i) {
        TWGridViewItem* item = m_items[i];
        if (!item->visible())
            continue;
        const double w = item->width();
        if (x + w + hPadding > rightLimit) {
            x = whole(insets.left + hPadding);
            // The first item stays in the first row however wide it is.
            if (i > 0) {
                y = whole(y + rowMaximum + vPadding);
                total = whole(rowMaximum + total + vPadding);
                rowMaximum = 0;
            }
        }
        if (item->top() != y || item->left() != x) {
            if (animator && std::abs(item->top() - y) > kGlideDistance)
                animator->register_(static_cast<kx::ui::ContainerControl*>(item), 0);
            item->setFrame(x, y, item->width(), item->height());
        }
        x = whole(x + w + hPadding);
        rowMaximum = whole(std::max(rowMaximum, double(item->height())));
    }
    setContentHeight(total + vPadding + insets.bottom);
    m_awaitingLayoutUpdate = 0;
    // Releasing the animator here lets the registered items glide.
}

std::int64_t TWGridView::indexFromXY(int x, int y, const TWGridViewItem* excluded) const
{
    double best = 1000000.0;
    std::int64_t result = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const TWGridViewItem* item = m_items[i];
        if (item == excluded)
            continue;
        const double cx = item->left() + item->width() / 2.0;
        const double cy = item->top() + item->height() / 2.0;
        const double d = Tarnkit::pointDistance(x, y, cx, cy);
        if (d < best) {
            best = d;
            result = std::int64_t(i);
        }
    }
    return result;
}

void TWGridView::setStyle(TWGridViewStyleValue style)
{
    m_style = style;
    const int b = style == 1 ? 0 : 1;
    m_scrolling.placeInside(b, width(), height());

    const kx::ns::Handle view = handle();
    if (b == 1 && m_baseRow == 0 && view != 0) {
        kx::ns::Object* colours = AppKit::NSColor_alternatingContentBackgroundColors();
        kx::ns::Object* background = kx::ns::objectFromValue(kx::ns::sendMessage(colours, "objectAtIndex:", {0}));
        // Symmetric insets: the bottom-up frame is the same rectangle.
        m_baseRow = AppKit::NSBoxCreate(QRectF(1, 1, width() - 2, height() - 2), kBaseRowSizable, background);
        kx::ns::sendMessage(view, "addSubview:positioned:relativeTo:",
                            {kx::ns::handleValue(m_baseRow), kBaseRowBelow, kx::ns::handleValue(m_content->handle())});
    } else if (b == 0 && m_baseRow != 0) {
        // A box taken out is never added again: deleting it takes it out of
        // the grid's view, and it would otherwise live as long as the view.
        delete kx::ui::appkit::viewOfHandle(m_baseRow);
        m_baseRow = 0;
    }
    Invalidate(true);
}
