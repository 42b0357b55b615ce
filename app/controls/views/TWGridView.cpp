/*
 * Builds a grid out of a content canvas, a vertical scroller and a drop ring, and keeps the
 * ordered list of items embedded in the canvas. Events of these children come back to the grid,
 * which raises its own drag events for the owner. Adding, removing or moving an item changes the
 * list, raises an event and runs a layout pass, and the order of those steps decides what a
 * handler sees. `count` trails the list while an item is being added.
 */
#include "app/controls/views/TWGridView.h"

#include "app/controls/views/ItemViewChildren.h"
#include "app/controls/lists/NSScroller.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/NativeWorkspace.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/Timer.h"
#include "platform/ui/appkit/AnimationEffect.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

TWGridView::TWGridView()
{
    // The class's design.
    setFrame(0, 0, 300, 300);
    setLocks(true, true, false, false);
    setTransparent(true);
    setEraseBackground(true);
    setAcceptFocus(false);
    setUseFocusRing(false);
    // The view raises its own drag events and handles these itself.
    DragEnter.seal();
    DragExit.seal();
    DropObject.seal();
    Resized.seal();
    Resizing.seal();
    Paint.seal();
    makeChildren();
}

TWGridView::~TWGridView() = default;

void TWGridView::makeChildren()
{
    // Made in this order, so the drop ring lies above the items' area.
    auto content = std::make_unique<kx::ui::Canvas>();
    content->setName(QStringLiteral("content"));
    // Inside the 300 by 300 frame this leaves a 1-point border and ends at x 284, where the
    // scroller begins.
    content->setFrame(1, 1, 283, 298);
    content->setLocks(true, true, true, true);
    content->setTransparent(true);
    content->setAcceptFocus(false);
    m_content = addControl(std::move(content));
    m_content->MouseWheel.attach([this](kx::ui::Control&, int x, int y, int dx, int dy) {
        return content_MouseWheel(*m_content, x, y, dx, dy);
    });
    m_content->DropObject.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { content_DropObject(item, action); });
    m_content->DragExit.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { content_DragExit(item, action); });
    m_content->DragEnter.attach([this](kx::ui::Control&, kx::ui::DragItem& item, int action) { return content_DragEnter(item, action); });
    m_content->Paint.attach([this](kx::ui::Canvas&, kx::ui::PaintContext&, const QList<QRect>&) { content_Paint(); });

    m_vScrollbar = addControl(ItemViewChildren::makeVerticalScroller(298));
    m_vScrollbar->styleChanged.attach([this](NSScroller& bar) { vScrollbar_styleChanged(bar); });
    m_vScrollbar->ValueChanged.attach([this](kx::ui::Control&) { vScrollbar_ValueChanged(*m_vScrollbar); });
    // Both children must exist by now: the scrolling part uses these pointers without testing
    // them.
    m_scrolling.attach(m_content, m_vScrollbar);

    m_updateTimer = std::make_unique<kx::Timer>();
    m_updateTimer->setPeriod(1);
    // The timer starts off; when it is switched on, its action runs a layout pass without
    // animation.
    m_updateTimer->setMode(kx::Timer::Mode::Off);
    m_updateTimer->setAction([this] { updateTimer_Action(); });

    auto ring = ItemViewChildren::makeDropRing();
    ring->setShouldDraw(false);
    m_dropRing = addControl(std::move(ring));
}

void TWGridView::updateTimer_Action()
{
    updateLayout(false);
}

// ---- open, paint, resize, close ----

void TWGridView::Event_Open()
{
    setTransparent(true);
    // Places the content and the scroller for the first time, with the box
    // of a framed style now that the view has a native view.
    setStyle(m_style);
    // Raised after the style is applied, so a handler finds the content and scroller in place.
    Open.raise(*this);
}

void TWGridView::Event_Close()
{
    // The owner hears of every item still present, last first.
    deleteAllItems();
    // Raised after the items are gone, so a handler of Closing finds an empty grid.
    Closing.raise(*this);
}

void TWGridView::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    Q_UNUSED(areas)
    if (m_style == 1) {
        // Style 1 goes without a frame unless the system is set to increase contrast; other styles
        // skip this question and draw it.
        const kx::ns::Object* workspace = AppKit::NSWorkspace_sharedWorkspace();
        if (!workspace)
            workspace = AppKit::Workspace::sharedWorkspace();
        if (!kx::ns::sendMessage(workspace, "accessibilityDisplayShouldIncreaseContrast").toBool())
            return;
    }
    // The colours are brought up to date before gridColor is read, or the frame could be drawn in
    // a stale colour.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    g.setDrawingColor(macOSThemeColors::gridColor);
    g.DrawRectangle(0, 0, g.Width(), g.Height());
}

void TWGridView::Event_Resized()
{
    resizedOrResizing();
}

void TWGridView::Event_Resizing()
{
    resizedOrResizing();
}

void TWGridView::resizedOrResizing()
{
    // The canvas has its new height by now, so the scroller's range and page are fitted first, and
    // the autohide and layout steps then work from current values.
    m_scrolling.fitScroller();
    applyAutohide();
    updateLayout(useAnimationOnResize);
}

// ---- drops ----

bool TWGridView::content_DragEnter(kx::ui::DragItem& item, int action)
{
    // When the owner's handler answers true, the answer is passed on and no ring appears.
    if (dragEnter.raise(*this, item, action))
        return true;
    // Over the item area the ring marks the whole grid.
    m_dropRing->showInNSView(handle());
    return false;
}

void TWGridView::content_DragExit(kx::ui::DragItem& item, int action)
{
    m_dropRing->hide();
    dragExit.raise(*this, item, action);
}

void TWGridView::content_DropObject(kx::ui::DragItem& item, int action)
{
    // Hidden before the owner is told, so the ring doesn't stay on screen while the handler works
    // through the drop.
    m_dropRing->hide();
    dropObject.raise(*this, item, action);
}

bool TWGridView::Event_DragEnter(kx::ui::DragItem& item, int action)
{
    if (dragEnter.raise(*this, item, action))
        return true;
    // A drag that enters by the grid's own area puts the ring on the content, unlike one that
    // enters over the content.
    m_dropRing->showInControl(m_content);
    return false;
}

void TWGridView::Event_DragExit(kx::ui::DragItem& item, int action)
{
    // Shared with the content's handler, so leaving either area hides the ring and raises the same
    // event.
    content_DragExit(item, action);
}

void TWGridView::Event_DropObject(kx::ui::DragItem& item, int action)
{
    content_DropObject(item, action);
}

void TWGridView::AcceptFileDrop(const QString& typeName)
{
    // The content covers the items, so it is the one that takes the drops.
    m_content->AcceptFileDrop(typeName);
}

// ---- the item list ----

void TWGridView::embed(TWGridViewItem* item, bool layerBacked)
{
    // Below the previous last item until the next pass puts it in its row.
    double y = 0;
    // `count` isn't raised yet, so after an append `count - 1` is the item before the new one. The
    // size test keeps the index inside the list if an itemAdded handler has shortened it.
    if (count >= 1 && std::size_t(count - 1) < m_items.size()) {
        const TWGridViewItem* last = m_items[std::size_t(count - 1)];
        y = double(last->top()) + double(last->height());
    }
    item->EmbedWithin(*m_content, 0, y, item->width(), item->height());
    // Held at the left and not stretched with the content: the item keeps its own width and height
    // when the canvas is resized.
    item->setLockLeft(true);
    item->setLockRight(false);
    item->setLockBottom(false);
    if (layerBacked)
        kx::ns::sendMessage(item->handle(), "setWantsLayer:", {true});
    // Raised before the layout pass, so that pass already counts the new item.
    ++count;
    updateLayout(false);
}

void TWGridView::append(TWGridViewItem* item)
{
    m_items.push_back(item);
    // A handler finds the item in the list but not yet embedded: on the third append the list
    // holds 3 items while `count` is still 2.
    itemAdded.raise(*this, *item);
    embed(item, true);
}

void TWGridView::insert(std::int64_t index, TWGridViewItem* item)
{
    // An index equal to the size is allowed and adds at the end: with three items, 0 to 3 are
    // valid.
    if (index < 0 || index > std::int64_t(m_items.size()))
        throw kx::OutOfBoundsException(QStringLiteral("TWGridView.insert: index %1 is outside 0 to %2").arg(index).arg(m_items.size()));
    m_items.insert(m_items.begin() + index, item);
    itemAdded.raise(*this, *item);
    embed(item, false);
}

void TWGridView::showPoof(TWGridViewItem* item)
{
    // The centre goes from view to window to screen coordinates; an item of 100 by 80 starts from
    // (50, 40). Both the view and its window are asked, so this has to run before the item is
    // closed.
    const QPointF centre(item->width() / 2.0, item->height() / 2.0);
    const kx::ns::Handle view = item->handle();
    // The empty second argument stands for a nil view, which AppKit takes to mean window
    // coordinates.
    const QPointF inWindow = kx::ns::sendMessage(view, "convertPoint:toView:", {centre, QVariant()}).toPointF();
    const kx::ns::Handle window = kx::ns::handleFromValue(kx::ns::sendMessage(view, "window"));
    QPointF onScreen;
    if (kx::ns::respondsToSelector(window, "convertPointToScreen:"))
        onScreen = kx::ns::sendMessage(window, "convertPointToScreen:", {inWindow}).toPointF();
    else
        onScreen = kx::ns::sendMessage(window, "convertRectToScreen:", {QRectF(inWindow, QSizeF(0, 0))}).toRectF().topLeft();
    kx::ui::appkit::NSShowAnimationEffect(int(AppKit::NSAnimationEffectPoof), onScreen, QSizeF(0, 0));
}

void TWGridView::remove(TWGridViewItem* item, bool animated)
{
    // An item that isn't in the list ends the loop with no effect, event or layout pass.
    for (std::int64_t index = std::int64_t(m_items.size()) - 1; index >= 0; --index) {
        if (m_items[std::size_t(index)] != item)
            continue;
        showPoof(item);
        // The handler still finds the item open and in the list.
        itemRemoved.raise(*this, *item);
        item->Close();
        // Found again: the owner's handler may have changed the list.
        const auto found = std::find(m_items.rbegin(), m_items.rend(), item);
        if (found != m_items.rend()) {
            // A reverse iterator's base() lies one element further on, so stepping once more first
            // gives the forward iterator of the item itself.
            m_items.erase(std::next(found).base());
            --count;
        }
        updateLayout(animated);
        return;
    }
}

void TWGridView::deleteAllItems()
{
    for (std::int64_t index = std::int64_t(m_items.size()) - 1; index >= 0; --index) {
        // A handler may shorten the list. If it drops from 5 to 2 while index 4 is handled,
        // indexes 3 and 2 are skipped and the loop goes on at 1.
        if (index >= std::int64_t(m_items.size()))
            continue;
        TWGridViewItem* item = m_items[std::size_t(index)];
        itemRemoved.raise(*this, *item);
        item->Close();
    }
    // The list is emptied after the loop, so handlers that run later in it can still meet items
    // that are already closed.
    m_items.clear();
    count = 0;
    updateLayout(false);
}

TWGridViewItem* TWGridView::item(std::int64_t index) const
{
    // Unlike insert(), the size itself is out of range, and an empty grid throws for any index.
    if (index < 0 || index >= std::int64_t(m_items.size()))
        throw kx::OutOfBoundsException(QStringLiteral("TWGridView.item: index %1 is outside 0 to %2").arg(index).arg(std::int64_t(m_items.size()) - 1));
    return m_items[std::size_t(index)];
}

std::int64_t TWGridView::itemIndex(const TWGridViewItem* item) const
{
    // Searched from the end like remove(), so both settle on the same entry if an item is listed
    // twice.
    for (std::int64_t index = std::int64_t(m_items.size()) - 1; index >= 0; --index)
        if (m_items[std::size_t(index)] == item)
            return index;
    return -1;
}

void TWGridView::itemMove(TWGridViewItem* item, std::int64_t newIndex, bool animated)
{
    const std::int64_t index = itemIndex(item);
    if (index == -1)
        return;
    // The item was found, so the list isn't empty and the upper bound is at least 0. With four
    // items a newIndex of 99 becomes 3.
    newIndex = std::clamp<std::int64_t>(newIndex, 0, std::int64_t(m_items.size()) - 1);
    if (newIndex == index)
        return;
    m_items.erase(m_items.begin() + index);
    // newIndex counts positions after the removal: moving A to 2 in A B C D gives B C D, then B C
    // A D.
    m_items.insert(m_items.begin() + newIndex, item);
    updateLayoutInternal(animated);
    // Raised last and only for a real change, so a handler that reads the items gets the new
    // order.
    itemOrderChanged.raise(*this);
}
