// A container that scrolls one control of its owner's window, its document,
// inside a clip area, without a native scroll view: the document becomes a
// child of the clip view canvas (which clips it), two overlay scrollers of
// our own set its place, wheel and trackpad gestures and keys turn into
// scroll values (with an elastic overscroll and a bounce back at the ends),
// and a selection rectangle lies behind the document's selected row.
//
// Coordinate spaces. The inner controls are placed relative to the scroll
// view's top-left corner. The document's Left and Top, the scroll origin
// (scrollPosBase) and the safe area are computed in the space of the scroll
// view's own Left and Top (its parent's space), so a document at scroll value
// v stands at scrollPosBase − v there. The document is a child of the clip
// view here, so documentLeft()/setDocumentLeft() (and Top) convert between
// the two; nothing else stores a document coordinate.
//
// Doubles are stored into control coordinates by truncation (the fraction is
// dropped, also for negative values), never by rounding.
//
// The file is split by concern: structure and hosting here
// (TWScrollView.cpp), layout and scroll bars (TWScrollViewLayout.cpp), wheel,
// trackpad and keys (TWScrollViewWheel.cpp), the selection rectangle
// (TWScrollViewSelection.cpp).
#pragma once

#include "app/controls/lists/NSScroller.h"

#include "shared/bridge/FoundationStructures.h"

#include "platform/core/Color.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ContainerControl.h"

#include <QList>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

class TWScrollView : public kx::ui::ContainerControl {
public:
    // How the selection rectangle is filled.
    enum class selectionBackgroundValue : int {
        solidColor = 0,                  // the canvas paints a colour
        selectionMaterial = 1,           // the effect view, not emphasized
        selectionMaterialEmphasized = 2, // the effect view, emphasized where supported
    };
    // The rectangle's shape.
    enum class selectionStyleValue : int {
        followSystem = 0, // 2 on macOS 11 or later, else 1
        fullWidth = 1,    // no inset, square corners
        roundedInset = 2, // 12 points in from each side, radius 6
    };

    TWScrollView();
    ~TWScrollView() override;

    // ---- events raised to the owner ----
    // The selection style in force has been applied.
    kx::ui::Event<void(TWScrollView&)> styleChanged{this, "styleChanged"};
    // updateSelectionBackgroundStyle ran (the owner may choose the background again).
    kx::ui::Event<void(TWScrollView&)> updateSelectionBackgroundStyleEvent{this, "updateSelectionBackgroundStyle"};
    // Open (the control's own slot) is raised at the end of the scroll view's opening.

    // ---- document ----
    kx::ui::Control* document() const { return mDocumentGuard.expired() ? nullptr : mDocument; }
    // Hosts the control (every step again, also for the one already hosted).
    // None fails with NilObjectException after the old handlers are detached.
    void setDocument(kx::ui::Control* control);

    // ---- scroll bars ----
    bool scrollbarVertically() const;
    void setScrollbarVertically(bool visible);
    bool scrollbarHorizontally() const;
    void setScrollbarHorizontally(bool visible);
    // The vertical bar's style; assigning sets both bars (each re-lays out
    // through its styleChanged).
    AppKit::NSScrollerStyleValue scrollbarStyle() const;
    void setScrollbarStyle(AppKit::NSScrollerStyleValue style);
    // The vertical bar's line step; assigning gives both at least 1.
    int scrollingLineStep() const;
    void setScrollingLineStep(int step);

    // ---- geometry properties ----
    Foundation::NSEdgeInsets insets;
    Foundation::NSPoint scrollPosBase;
    bool contentsCenterHorizontally = false;
    bool contentsCenterVertically = false;
    Foundation::NSRect safeAreaRect;
    Foundation::NSPoint selectionRectOffset;

    // ---- selection rectangle ----
    selectionBackgroundValue selectionBackground() const { return mselectionBackground; }
    void setSelectionBackground(selectionBackgroundValue value);
    // A colour, or none for the system's list selection colour.
    std::optional<kx::Color> customSelectionColor() const { return mcustomSelectionColor; }
    void setCustomSelectionColor(std::optional<kx::Color> color);
    selectionStyleValue selectionStyle() const { return mSelectionstyle; }
    void setSelectionStyle(selectionStyleValue style);
    selectionStyleValue effectiveSelectionStyle() const { return meffectiveStyle; }
    int hPadding = 0;
    // The native visual-effect view behind the rectangle; 0 while none.
    std::int64_t selectionRectNSVisualEffectView = 0;

    // ---- inner controls ----
    kx::ui::Canvas* clipView() const { return m_clipView; }
    kx::ui::Canvas* selectionRect() const { return m_selectionRect; }
    NSScroller* vScrollbar() const { return m_vScrollbar; }
    NSScroller* hScrollBar() const { return m_hScrollBar; }
    kx::ui::Canvas* scrollThief() const { return m_scrollThief; }

    // ---- handlers of the inner controls ----
    virtual void clipView_Paint(kx::ui::Canvas& canvas, kx::ui::PaintContext& g, const QList<QRect>& areas);
    virtual void selectionRect_Paint(kx::ui::Canvas& canvas, kx::ui::PaintContext& g, const QList<QRect>& areas);
    virtual void selectionRect_Open(kx::ui::Control& canvas);
    virtual void vScrollbar_ValueChanged(kx::ui::Control& bar);
    virtual void vScrollbar_styleChanged(NSScroller& bar);
    virtual void hScrollBar_styleChanged(NSScroller& bar);
    virtual void hScrollBar_ValueChanged(kx::ui::Control& bar);
    virtual bool scrollThief_MouseWheel(kx::ui::Control& canvas, int x, int y, int deltaX, int deltaY);
    virtual void scrollThief_Paint(kx::ui::Canvas& canvas, kx::ui::PaintContext& g, const QList<QRect>& areas);

    // ---- the container's own events ----
    void Event_Resized() override;
    void Event_Resizing() override;
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;
    void Event_Close() override;
    void Event_Open() override;

    // ---- operations ----
    // Places the bars and sizes the clip view, then updateScrollBars.
    virtual void updateLayout();
    // Safe area, scroll origin, centring, and the bars' ranges and page steps.
    virtual void updateScrollBars();
    // The clip view's size.
    virtual QSizeF contentSize() const;
    // Brings the rectangle's centre (document coordinates) to the centre of
    // the scroll view, as far as the ranges allow; animated glides 0.3 s.
    virtual void scrollToRect(double x, double y, double width, double height, bool animated);
    // Attaches handleKeyDown to the document's KeyDown; false when refused.
    virtual bool captureKeyDownEvents();
    // Home, End, up and down on a list-box document; true when handled.
    virtual bool handleKeyDown(kx::ui::Control& control, const QString& key);
    // Places the selection rectangle over a rectangle of the document.
    virtual void setSelectionRect(double x, double y, double width, double height);
    // Both values to 0 (and a list document's own positions), maxima again.
    virtual void resetScroll();
    // Moves the selection rectangle's top to y in document coordinates.
    virtual void selectionRectMoveTo(double y);
    // Raises updateSelectionBackgroundStyle when the owner handles it.
    virtual void updateSelectionBackgroundStyle();

    // The wheel handler attached to the document; the deltas come from the
    // native event being dispatched. True: consumed (always, but for an error).
    bool handleMouseWheel(kx::ui::Control& control, int x, int y, int deltaX, int deltaY);
    // Ends a gesture: a displaced document springs back, the thief hides.
    void handleMouseWheelScrollEnded();

    // Which of the scroll view's handlers are attached to the document.
    bool registeredKeyEvents = false;
    bool registeredMouseWheelEvent = false;

    // The document's Left and Top in the space of the scroll view's own Left
    // and Top; setting truncates.
    int documentLeft() const;
    int documentTop() const;
    void setDocumentLeft(double left);
    void setDocumentTop(double top);

    // The style that followSystem resolves to on this system.
    static selectionStyleValue systemStyle();

    // A computed coordinate as a control takes it: the fraction dropped
    // (toward zero, also for negative values).
    static int truncated(double value) { return int(std::trunc(value)); }

private:
    void buildInnerControls();
    // A ListBoxForScrollView document is linked back to this scroll view,
    // and hears when the selection style in force changes.
    void linkListDocument(kx::ui::Control& control);
    void listDocumentStyleChanged();
    void detachDocumentHandlers();
    // The selection refresh.
    void updateSelection();
    void effectiveStyleSet(selectionStyleValue style);
    // Whether the owner (not the class) handles the named event.
    bool ownerHandles(const kx::ui::EventSlot& slot) const { return slot.isAttached(); }

    // The document lives in the clip view (its parent owns it); the guard
    // makes a document that went read as none.
    kx::ui::Control* mDocument = nullptr;
    std::weak_ptr<kx::ui::Control> mDocumentGuard;
    selectionBackgroundValue mselectionBackground = selectionBackgroundValue::solidColor;
    std::optional<kx::Color> mcustomSelectionColor;
    selectionStyleValue mSelectionstyle = selectionStyleValue::followSystem;
    selectionStyleValue meffectiveStyle = selectionStyleValue::followSystem;

    kx::ui::Canvas* m_clipView = nullptr;
    kx::ui::Canvas* m_selectionRect = nullptr;
    NSScroller* m_vScrollbar = nullptr;
    NSScroller* m_hScrollBar = nullptr;
    kx::ui::Canvas* m_scrollThief = nullptr;
};
