// The row list of the stack view: adding, removing and moving rows, look-ups,
// selection announcements and the collapse record.
//
// The record is a JSON object from row identifiers to Booleans that owners
// keep in saved window state; it comes back from disk, so a member that is
// not a JSON Boolean is ignored rather than read as some state. Without a
// record (before the view opens) the view works on an empty one.
#include "app/controls/views/TWStackView.h"

#include "app/controls/lists/NSScroller.h"
#include "app/core/appkit/AppKitModule.h"

#include "platform/core/CallLater.h"
#include "platform/core/RuntimeException.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The record's Boolean for the row, when it has one.
std::optional<bool> recordedState(const kx::JSONItem& record, const QString& identifier)
{
    // A row without an identifier has nothing to be recorded under, so it gives no state, just as
    // a row missing from the record does. Callers then leave the row as it is.
    if (identifier.isEmpty() || record.isNull() || !record.hasKey(identifier))
        return std::nullopt;
    const kx::Variant value = record.value(identifier);
    if (value.kind() != kx::Variant::Boolean)
        return std::nullopt;
    return value.toBool();
}

} // namespace

// Gives a new row its starting frame in the content canvas. With animation the frame is offset to
// the side the row comes from; the layout that the callers ask for afterwards brings it to its
// final place.
void TWStackView::mPrepareForInsert(TWStackViewItem* row, double y, bool animate)
{
    // Both insets and a padding on each side come off the width. With a content width of 300,
    // insets of 10 and 10 and an hPadding of 5, the row is 270 wide and starts at x 15.
    const double width = m_content->width() - (insets.left + insets.right + 2 * hPadding);
    double x = insets.left + hPadding;
    if (animate && animationInsert != none) {
        // Only the starting point differs between the cases. From the left the row begins at minus
        // its width, so its right edge just touches the content's left edge; from the top it
        // begins one row height above its place.
        switch (animationInsert) {
        case fromTop:
        case fromTopAsBlock: y -= row->height(); break;
        case fromBottom: y = height(); break;
        case fromLeft: x = -width; break;
        case fromRight: x = m_content->width(); break;
        default: break;
        }
    }
    row->EmbedWithin(*m_content, std::trunc(x), std::trunc(y), std::trunc(width), row->height());
    row->raiseEmbedded();
    row->setLockLeft(true);
    row->setLockRight(true);
}

// Applies the recorded state to a row that has just been added; a row without a record keeps the
// state it came with. The row's own updating flag is up during the change and gets its former
// value back even when setCollapsed throws.
void TWStackView::restoreCollapsedState(TWStackViewItem* row)
{
    const std::optional<bool> state = recordedState(m_collapsed, row->identifier);
    if (!state)
        return;
    const bool wasUpdating = row->updating;
    row->updating = true;
    try {
        row->setCollapsed(*state);
    } catch (...) {
        row->updating = wasUpdating;
        throw;
    }
    row->updating = wasUpdating;
}

// Adds the row at the end without laying out at once: it notes that a layout is due and asks for a
// repaint, whereas insert calls updateLayout directly.
void TWStackView::append(TWStackViewItem* row, bool animated)
{
    items.push_back(row);
    double y = 0;
    // The row is already in items but count still has the old value, so count - 1 is the former
    // last row. With two rows before the call, items holds three and items[1] gives the bottom
    // edge the new row starts from.
    if (count > 0)
        y = items[std::size_t(count - 1)]->top() + items[std::size_t(count - 1)]->height();
    const bool animate = animated && animationWillUse();
    updating = true;
    mPrepareForInsert(row, y, animate);
    // The event comes before the collapse record is consulted, so an identifier that a handler
    // gives the row is the one looked up. During the event count does not yet include the row.
    itemAdded.raise(*this, *row);
    restoreCollapsedState(row);
    lastIndex = count;
    ++count;
    updating = false;
    // 2 asks for an animated layout and 1 for a plain one. Taking the larger keeps a plain append
    // from cancelling the animation an earlier append is still waiting for.
    m_awaitingLayoutUpdate = std::max(m_awaitingLayoutUpdate, animate ? 2 : 1);
    requestContentRepaint();
}

// Accepts an index from 0 to count, where count means after the last row. Another index throws
// before anything has changed.
void TWStackView::insert(std::int64_t index, TWStackViewItem* row, bool animated)
{
    if (index < 0 || index > count)
        throw kx::OutOfBoundsException(QStringLiteral("TWStackView.insert: index %1 is outside 0 to %2").arg(index).arg(count));
    // The position must be read before the row goes into items, because afterwards items[index]
    // would be the new row itself. In an empty view the row starts at 0.
    double y = 0;
    if (index < count)
        y = items[std::size_t(index)]->top();
    else if (count >= 1)
        y = items[std::size_t(count - 1)]->top() + items[std::size_t(count - 1)]->height();
    items.insert(items.begin() + index, row);
    const bool animate = animated && animationWillUse();
    updating = true;
    mPrepareForInsert(row, y, animate);
    updating = false;
    itemAdded.raise(*this, *row);
    restoreCollapsedState(row);
    lastIndex = index;
    ++count;
    updateLayout(QStringLiteral("TWStackView.insert"), false, true);
}

// Removes the row now, or by default of that through a delayed call, which lets code still running
// in the row finish before the row is closed.
void TWStackView::remove(TWStackViewItem* row, bool immediately)
{
    if (immediately) {
        mRemove(row);
        return;
    }
    // Carried by guards: a view or row gone before the call is left alone.
    std::weak_ptr<kx::ui::Control> view = guard();
    std::weak_ptr<kx::ui::Control> target = row ? row->guard() : std::weak_ptr<kx::ui::Control>();
    kx::callLater(1, [this, view, target, row] {
        // The raw pointers captured here may dangle by the time the call runs, so neither is used
        // until its guard has been checked. A null row got an empty guard, which counts as
        // expired, so nothing happens for it.
        if (view.expired() || target.expired() || isClosed())
            return;
        mRemove(row);
    });
}

// Looks for the row by pointer from the end and does nothing when it is not in the list, so a
// second delayed removal of the same row is harmless while that row still exists.
void TWStackView::mRemove(TWStackViewItem* row)
{
    for (std::int64_t index = std::int64_t(items.size()) - 1; index >= 0; --index) {
        if (items[std::size_t(index)] != row)
            continue;
        // Raised while the row is still open and still in items, so handlers can read its state
        // and its index.
        itemRemoved.raise(*this, *row);
        // The effect is shown in the row's native view, centred on half its width and height, so
        // it has to come before Close and is left out for a row without a view.
        if (animationWillUse() && row->handle() != 0) {
            std::int64_t context = 0;
            AppKit::NSShowAnimationEffectInView(row->handle(), AppKit::NSAnimationEffectPoof,
                                                QPointF(row->width() / 2.0, row->height() / 2.0), QSizeF(0, 0), 0, {}, context);
        }
        row->Close();
        items.erase(items.begin() + index);
        --count;
        updateLayout(QStringLiteral("TWStackView.mRemove"), false, true);
        return;
    }
}

// Announces and closes the rows from last to first, then empties the list in one go; count keeps
// its old value until all rows are closed.
void TWStackView::deleteAllItems()
{
    for (std::int64_t index = std::int64_t(items.size()) - 1; index >= 0; --index) {
        TWStackViewItem* row = items[std::size_t(index)];
        itemRemoved.raise(*this, *row);
        row->Close();
    }
    items.clear();
    count = 0;
    const bool wasUpdating = updating;
    // With updating up, vScrollbarValueChanged ignores the scroller's change, so the stored
    // position is reset by hand and the layout at the end does the placing.
    updating = true;
    m_vScrollbar->setValue(0);
    m_scrolling.position = 0;
    updating = wasUpdating;
    updateLayout(QStringLiteral("TWStackView.deleteAllItems"), false, false);
}

TWStackViewItem* TWStackView::item(std::int64_t index) const
{
    if (index < 0 || index >= std::int64_t(items.size()))
        throw kx::OutOfBoundsException(QStringLiteral("TWStackView.item: index %1 is outside 0 to %2").arg(index).arg(count - 1));
    return items[std::size_t(index)];
}

std::int64_t TWStackView::itemIndex(const TWStackViewItem* row) const
{
    const auto found = std::find(items.begin(), items.end(), row);
    return found == items.end() ? -1 : std::int64_t(found - items.begin());
}

// A row that is not in the list is ignored, and an index out of range is clamped to the first or
// last place. No event of the view is raised here.
void TWStackView::move(TWStackViewItem* row, std::int64_t newIndex, bool animated)
{
    const std::int64_t index = itemIndex(row);
    if (index == -1)
        return;
    newIndex = std::clamp<std::int64_t>(newIndex, 0, std::int64_t(items.size()) - 1);
    if (newIndex == index)
        return;
    // The new index counts places after the row has been taken out. With rows A, B, C and D,
    // moving A to 2 leaves B, C, D and then gives B, C, A, D.
    items.erase(items.begin() + index);
    items.insert(items.begin() + newIndex, row);
    updateLayout(QStringLiteral("TWStackView.move"), false, animated);
}

void TWStackView::itemSelected(TWStackViewItem* row)
{
    selectionChanged.raise(*this, *row);
}

// Writes the state under the row's identifier, creating the record on first use, and announces it
// afterwards so that handlers find the new value in the record.
void TWStackView::storeCollapsedValueForItem(TWStackViewItem* row, bool collapsed)
{
    if (m_collapsed.isNull())
        m_collapsed = kx::JSONItem::newObject();
    m_collapsed.setValue(row->identifier, collapsed);
    itemCollapsedChanged.raise(*this, *row);
}

// Changes all rows with updating up and then lays out once at the end. If a row throws, the flag
// is put back and the layout is skipped.
void TWStackView::setCollapsedForAll(bool collapsed, bool immediately)
{
    const bool wasUpdating = updating;
    updating = true;
    try {
        // The loop runs over a copy, so its iterators stay valid if a handler changes items
        // meanwhile.
        for (TWStackViewItem* row : std::vector<TWStackViewItem*>(items))
            row->setCollapsed(collapsed);
    } catch (...) {
        updating = wasUpdating;
        throw;
    }
    updating = wasUpdating;
    updateLayout(QStringLiteral("TWStackView.setCollapsedForAll"), immediately, true);
}

kx::JSONItem TWStackView::collapsed() const
{
    if (m_collapsed.isNull())
        const_cast<TWStackView*>(this)->m_collapsed = kx::JSONItem::newObject();
    return m_collapsed;
}

// Replaces the record and brings the rows into line with it. Rows the record does not mention keep
// their present state.
void TWStackView::setCollapsed(const kx::JSONItem& record)
{
    m_collapsed = record.isNull() ? kx::JSONItem::newObject() : record;
    const bool wasUpdating = updating;
    const bool wasAnimating = animationShouldUse;
    updating = true;
    // Animation is off while the single rows change; the one layout at the end gets the former
    // setting, so the rows move together. It is skipped when no row differed from the record.
    animationShouldUse = false;
    bool changed = false;
    try {
        for (TWStackViewItem* row : std::vector<TWStackViewItem*>(items)) {
            const std::optional<bool> state = recordedState(m_collapsed, row->identifier);
            if (state && *state != row->collapsed()) {
                row->setCollapsed(*state);
                changed = true;
            }
        }
    } catch (...) {
        animationShouldUse = wasAnimating;
        updating = wasUpdating;
        throw;
    }
    animationShouldUse = wasAnimating;
    updating = wasUpdating;
    if (changed)
        updateLayout(QStringLiteral("TWStackView.collapsed.Set"), false, wasAnimating);
}
