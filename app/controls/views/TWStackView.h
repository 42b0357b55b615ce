// The vertical list most of the program's lists stand on: rows of different
// heights stacked in a content canvas, laid out lazily at that canvas's next
// paint, scrolled by moving the rows' tops (no clipping scroll view), with a
// collapse record per row identifier, animated changes, alternating row
// backgrounds drawn by native boxes, a drop ring and its own scroller.
//
// Positions of rows and fillers are in the view's own coordinates (the
// content canvas does not start a space of its own): with the content at top
// 1 and a top inset of 10 the first row's Top is 11.
//
// The class is split by concern: TWStackView.cpp (children, open, paint,
// resize, drops, close), TWStackViewRows.cpp (the row list and collapse
// record), TWStackViewLayout.cpp, TWStackViewAnimation.cpp,
// TWStackViewScrolling.cpp (on the scrolling it shares with the grid view,
// ItemViewScrolling) and TWStackViewBackground.cpp.
#pragma once

#include "app/controls/views/ItemViewScrolling.h"
#include "app/controls/views/TWStackViewItem.h"

#include "shared/bridge/FoundationStructures.h"

#include "platform/core/JSONItem.h"
#include "platform/foundation/Ref.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ContainerControl.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class NSScroller;
class TWControlAnimator;
class TWDropRing;

class TWStackView : public kx::ui::ContainerControl {
public:
    enum TWStackViewStyleValue : std::int64_t {
        alternatingRows = 0,
        plainBackground = 1,
        noBackground = 2,
    };
    enum TWStackViewAnimationValue : std::int64_t {
        fromTop = 0,
        fromBottom = 1,
        fromTopAsBlock = 2,
        fromLeft = 3,
        fromRight = 4,
        none = 5,
        fade = 6,
    };
    using EdgeInsets = Foundation::NSEdgeInsets;

    TWStackView();
    ~TWStackView() override;

    // ---- children ----
    kx::ui::Canvas* content() const { return m_content; }
    kx::ui::Canvas* altRowFillerPre() const { return m_altRowFillerPre; }
    kx::ui::Canvas* altRowFillerPost() const { return m_altRowFillerPost; }
    NSScroller* vScrollbar() const { return m_vScrollbar; }
    TWDropRing* dropRing() const { return m_dropRing; }
    kx::ui::Canvas* scrollThief() const { return m_scrollThief; }

    // ---- public fields ----
    std::int64_t defaultRowHeight = 0;
    std::vector<TWStackViewItem*> items;
    // True while the view changes rows or its scroller (see the .cpp files).
    bool updating = false;
    std::int64_t count = 0;
    EdgeInsets insets;
    std::int64_t lastIndex = 0;
    bool animationShouldUse = true;
    double hPadding = 0;
    QString animationTimingFunction;
    std::int64_t animationInsert = fromLeft;
    QString animating;

    // ---- rows and the collapse record ----
    virtual void append(TWStackViewItem* row, bool animated);
    // index 0 to count; outside raises kx::OutOfBoundsException before any change.
    virtual void insert(std::int64_t index, TWStackViewItem* row, bool animated);
    // Now, or 1 ms later through a deferred call.
    virtual void remove(TWStackViewItem* row, bool immediately);
    void mRemove(TWStackViewItem* row);
    virtual void deleteAllItems();
    // Outside 0 to count - 1 raises kx::OutOfBoundsException.
    virtual TWStackViewItem* item(std::int64_t index) const;
    virtual std::int64_t itemIndex(const TWStackViewItem* row) const;
    // A new index beyond the list is clamped to 0 .. count - 1.
    virtual void move(TWStackViewItem* row, std::int64_t newIndex, bool animated);
    virtual void itemSelected(TWStackViewItem* row);
    void AcceptFileDrop(const QString& typeName) override;
    void acceptFileDrop(const QString& typeName) { AcceptFileDrop(typeName); }
    virtual void storeCollapsedValueForItem(TWStackViewItem* row, bool collapsed);
    virtual void setCollapsedForAll(bool collapsed, bool immediately);
    // The record itself (shared, not a copy); an empty one until the view opens.
    kx::JSONItem collapsed() const;
    void setCollapsed(const kx::JSONItem& record);

    // ---- layout ----
    virtual void updateLayout(const QString& reason, bool immediately, bool animate);
    virtual void updateLayoutInternal(bool animate, TWStackViewItem* leaveOut, const QString& reason);
    virtual void temporarilyDisableAnimation();
    // 0 none, 1 plain, 2 animated.
    int awaitingLayoutUpdate() const { return m_awaitingLayoutUpdate; }

    // ---- animation ----
    bool animationWillUse() const;
    virtual void animateAllRowsIn(std::int64_t kind);
    void animateAllRowsInFromCallback(const kx::Variant& kind) { animateAllRowsIn(kind.toInt64()); }
    void animateAllRowsInWithFade();
    // An animation group ended: once none plays, each row's widget is put at
    // the row's stored frame, which a layout made while it played may have
    // changed after the group took its end frames.
    void animationCallBack();
    // Puts each row's widget at its stored frame once no animation plays
    // (looked at again every 100 ms, `waits` times at most).
    void placeRowsAtTheirFrames(int waits = 50);

    // ---- scrolling ----
    double scrollPosition() const { return m_scrolling.position; }
    void setScrollPosition(double position);
    double contentHeight() const { return m_scrolling.contentHeight(); }
    void setContentHeight(double height);
    int scrollingLineStep() const;
    void setScrollingLineStep(int step);
    // The wheel and trackpad handler; every value comes from the current event.
    bool handleMouseWheel(int x, int y, int deltaX, int deltaY);
    void handleMouseWheelScrollEnded();

    // ---- background ----
    std::int64_t backgroundStyle() const { return m_style; }
    void setBackgroundStyle(std::int64_t style);
    bool drawsBorder() const { return m_drawsBorder; }
    void setDrawsBorder(bool draws);
    bool hasBackgroundColor() const override { return m_hasBackgroundColor; }
    void setHasBackgroundColor(bool has) override;
    void setBackgroundColor(kx::Color color) override;
    virtual void background_setNSColor(kx::ns::Object* color);
    void updateBackground();
    void updatePostAltRowbackground();
    void mUpdateBorder();
    std::int64_t alternatingRowIndex() const { return m_alternatingRowIndex; }
    kx::ns::Handle contentBackground() const { return m_contentBackground; }
    const std::vector<kx::ns::Handle>& rowbackgrounds() const { return m_rowbackgrounds; }
    bool isReady() const { return m_isReady; }

    // ---- events for the owner (Open and Close are the framework's) ----
    // True refuses the drag.
    kx::ui::Event<bool(TWStackView&, kx::ui::DragItem& item, int action)> dragEnter{this, "dragEnter"};
    kx::ui::Event<void(TWStackView&, kx::ui::DragItem& item, int action)> dragExit{this, "dragExit"};
    kx::ui::Event<void(TWStackView&, kx::ui::DragItem& item, int action)> dropObject{this, "dropObject"};
    kx::ui::Event<void(TWStackView&, TWStackViewItem& row)> itemCollapsedChanged{this, "itemCollapsedChanged"};
    kx::ui::Event<void(TWStackView&, TWStackViewItem& row)> itemAdded{this, "itemAdded"};
    kx::ui::Event<void(TWStackView&, TWStackViewItem& row)> itemRemoved{this, "itemRemoved"};
    kx::ui::Event<void(TWStackView&, TWStackViewItem& row)> selectionChanged{this, "selectionChanged"};
    kx::ui::Event<void(TWStackView&)> scrollChanged{this, "scrollChanged"};

    // The view's own handling of the framework's events.
    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    void Event_Resized() override;
    void Event_Resizing() override;
    bool Event_DragEnter(kx::ui::DragItem& item, int action) override;
    void Event_DragExit(kx::ui::DragItem& item, int action) override;
    void Event_DropObject(kx::ui::DragItem& item, int action) override;
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;

private:
    void makeChildren();
    void contentPaint();
    void resizedOrResizing();
    bool dragEntered(kx::ui::DragItem& item, int action);
    void dragExited(kx::ui::DragItem& item, int action);
    void dropped(kx::ui::DragItem& item, int action);
    // Starting place of an added row (x, y, width), then embedding it.
    void mPrepareForInsert(TWStackViewItem* row, double y, bool animate);
    void restoreCollapsedState(TWStackViewItem* row);
    void requestContentRepaint();
    void vScrollbarValueChanged();
    void vScrollbarStyleChanged();
    void endScrollGesture(const QString& identifier);
    // Makes the animation the view's own: its timing function, and `animating`
    // naming it until it completes (while the view lives).
    void ownAnimation(TWControlAnimator& animator);
    void dampedMove(double delta);
    void altRowFillerPreOpen();
    void altRowFillerPostOpen();
    void releaseBox(kx::ns::Handle box);

    kx::ui::Canvas* m_content = nullptr;
    kx::ui::Canvas* m_altRowFillerPre = nullptr;
    kx::ui::Canvas* m_altRowFillerPost = nullptr;
    NSScroller* m_vScrollbar = nullptr;
    TWDropRing* m_dropRing = nullptr;
    kx::ui::Canvas* m_scrollThief = nullptr;

    std::int64_t m_style = alternatingRows;
    kx::ns::Handle m_contentBackground = 0;
    kx::JSONItem m_collapsed{nullptr};
    ItemViewScrolling m_scrolling;
    std::vector<kx::ns::Handle> m_rowbackgrounds;
    int m_awaitingLayoutUpdate = 0;
    bool m_drawsBorder = false;
    std::int64_t m_alternatingRowIndex = 0;
    bool m_isReady = false;
    bool m_hasBackgroundColor = false;
    kx::ns::Ref<kx::ns::Object> m_backgroundColorUser;
};
