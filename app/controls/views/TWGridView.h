// A grid of item tiles: items of their own sizes wrapped into rows, left to
// right and top to bottom, inside a content canvas with its own scroller.
// Like the stack view it has no clipping scroll view and no layout objects:
// list changes only mark a pending layout that runs once at the content's
// next paint (itemMove runs it at once, so a dragging owner can read the new
// places), and scrolling moves the items' tops.
//
// Positions of items are in the grid view's own coordinates (the content
// canvas does not start a space of its own): with the content at 1, 1 and no
// insets the first item stands at 1, 1.
//
// The class is split by concern: TWGridView.cpp (children, open, paint,
// resize, drops, close, the item list), TWGridViewLayout.cpp (the pass, the
// hit test and the styles) and TWGridViewScrolling.cpp, on the scrolling it
// shares with the stack view (ItemViewScrolling).
#pragma once

#include "app/controls/views/ItemViewScrolling.h"
#include "app/controls/views/TWGridViewItem.h"

#include "shared/bridge/FoundationStructures.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ContainerControl.h"

#include <cstdint>
#include <memory>
#include <vector>

class NSScroller;
class TWDropRing;

namespace kx {
class Timer;
}

class TWGridView : public kx::ui::ContainerControl {
public:
    // 1 is the plain, transparent look; every other value the framed one
    // (content inset by a point, a background box and a hairline frame).
    using TWGridViewStyleValue = std::int64_t;

    using EdgeInsets = Foundation::NSEdgeInsets;

    TWGridView();
    ~TWGridView() override;

    // ---- children ----
    kx::ui::Canvas* content() const { return m_content; }
    NSScroller* vScrollbar() const { return m_vScrollbar; }
    // Dormant: nothing starts it; its action would ask for a plain layout.
    kx::Timer* updateTimer() const { return m_updateTimer.get(); }
    TWDropRing* dropRing() const { return m_dropRing; }

    // ---- public fields ----
    // Kept by the list operations; owners read it and never set it.
    std::int64_t count = 0;
    // Gap before the first column and after every item; gap between rows.
    double hPadding = 0;
    double vPadding = 0;
    bool useAnimationOnResize = false;
    EdgeInsets insets;

    // ---- the item list ----
    virtual void append(TWGridViewItem* item);
    // index 0 to count; outside raises kx::OutOfBoundsException before any change.
    virtual void insert(std::int64_t index, TWGridViewItem* item);
    // At once, with the poof at the item's centre; `animated` only chooses
    // how the remaining items move.
    virtual void remove(TWGridViewItem* item, bool animated);
    virtual void deleteAllItems();
    // Outside 0 to count - 1 raises kx::OutOfBoundsException.
    virtual TWGridViewItem* item(std::int64_t index) const;
    // Searched from the last entry; -1 when the item is not in the grid.
    virtual std::int64_t itemIndex(const TWGridViewItem* item) const;
    // Lays out at once; a new index beyond the list is clamped to 0 .. count - 1.
    virtual void itemMove(TWGridViewItem* item, std::int64_t newIndex, bool animated);
    // File drops are taken over the item area.
    void AcceptFileDrop(const QString& typeName) override;
    void acceptFileDrop(const QString& typeName) { AcceptFileDrop(typeName); }

    // ---- layout and styles ----
    virtual void updateLayout(bool animated);
    // The index of the item whose centre is nearest (x, y), skipping `excluded`;
    // ties keep the lower index, and no candidate gives 0.
    virtual std::int64_t indexFromXY(int x, int y, const TWGridViewItem* excluded) const;
    TWGridViewStyleValue style() const { return m_style; }
    void setStyle(TWGridViewStyleValue style);
    // 0 none, 1 plain, 2 animated.
    int awaitingLayoutUpdate() const { return m_awaitingLayoutUpdate; }
    // The background box of the framed styles; 0 when there is none.
    kx::ns::Handle baseRow() const { return m_baseRow; }

    // ---- scrolling ----
    double scrollPosition() const { return m_scrolling.position; }
    void setScrollPosition(double position);
    double contentHeight() const { return m_scrolling.contentHeight(); }
    void setContentHeight(double height);
    int scrollingLineStep() const;
    void setScrollingLineStep(int step);
    bool autohideScrollbars() const { return m_autohideScrollbars; }
    void setAutohideScrollbars(bool autohide);
    // The item area's wheel handler; every value comes from the current
    // event. False leaves the event to an enclosing view.
    virtual bool content_MouseWheel(kx::ui::Canvas& sender, int x, int y, int deltaX, int deltaY);
    virtual void vScrollbar_ValueChanged(NSScroller& sender);
    virtual void vScrollbar_styleChanged(NSScroller& sender);

    // ---- events for the owner (Open and Close are the framework's) ----
    // True refuses the drag.
    kx::ui::Event<bool(TWGridView&, kx::ui::DragItem& item, int action)> dragEnter{this, "dragEnter"};
    kx::ui::Event<void(TWGridView&, kx::ui::DragItem& item, int action)> dragExit{this, "dragExit"};
    kx::ui::Event<void(TWGridView&, kx::ui::DragItem& item, int action)> dropObject{this, "dropObject"};
    // Raised at the start of every pass (the member's name leaves updateLayout to the request).
    kx::ui::Event<void(TWGridView&)> updateLayoutEvent{this, "updateLayout"};
    kx::ui::Event<void(TWGridView&, TWGridViewItem& item)> itemAdded{this, "itemAdded"};
    kx::ui::Event<void(TWGridView&, TWGridViewItem& item)> itemRemoved{this, "itemRemoved"};
    kx::ui::Event<void(TWGridView&)> itemOrderChanged{this, "itemOrderChanged"};
    kx::ui::Event<void(TWGridView&)> scrollChanged{this, "scrollChanged"};

    // The view's own handling of the framework's events.
    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    void Event_Resized() override;
    void Event_Resizing() override;
    bool Event_DragEnter(kx::ui::DragItem& item, int action) override;
    void Event_DragExit(kx::ui::DragItem& item, int action) override;
    void Event_DropObject(kx::ui::DragItem& item, int action) override;

protected:
    // True while one gesture event of the wheel handler sets the position
    // itself, so the scroller's echo is not copied back.
    bool updating = false;

    virtual void content_Paint();
    virtual bool content_DragEnter(kx::ui::DragItem& item, int action);
    virtual void content_DragExit(kx::ui::DragItem& item, int action);
    virtual void content_DropObject(kx::ui::DragItem& item, int action);
    virtual void updateTimer_Action();

private:
    void makeChildren();
    void resizedOrResizing();
    void embed(TWGridViewItem* item, bool layerBacked);
    void showPoof(TWGridViewItem* item);
    void updateLayoutInternal(bool animated);
    // With automatic hiding, the scroller shows only while there is something to scroll.
    void applyAutohide();

    kx::ui::Canvas* m_content = nullptr;
    NSScroller* m_vScrollbar = nullptr;
    std::unique_ptr<kx::Timer> m_updateTimer;
    TWDropRing* m_dropRing = nullptr;

    std::vector<TWGridViewItem*> m_items;
    TWGridViewStyleValue m_style = 0;
    kx::ns::Handle m_baseRow = 0;
    ItemViewScrolling m_scrolling;
    bool m_autohideScrollbars = false;
    int m_awaitingLayoutUpdate = 0;
};
