// A list box that looks and behaves like a native table although it is the
// framework's own list box: a layer of native boxes behind the transparent
// list view paints the background and the row colours (slot k always stands
// for the k-th visible row; painting recolours it), cells clear themselves so
// the layer shows through, borders and the focus ring are rounded from
// macOS 12 on, the list's own scroll bars behave as overlay scrollers, the
// selection is emphasized only while the list holds the focus, and every row
// can carry a control and a picture.
//
// Row data: the framework row tag of every row that was ever written holds a
// four-element array (owner's tag, control, control alignment, picture); the
// tag and picture accessors hide it, so owners read back what they wrote.
//
// The base's events that the class handles itself are sealed; owners attach
// to the lower-camel-case events declared here (Open stays the base's, raised
// at the end of opening). Everything runs on the main thread; the 100 ms focus
// check and the 2-second scroll-bar fade run on the injectable clock.
#pragma once

#include "app/controls/lists/NSScroller.h"
#include "shared/kit/NotificationBus.h"

#include "platform/core/Variant.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/listbox/ListBox.h"

#include <QList>

#include <memory>

namespace kx {
class Timer;
}

namespace kx::ui {
class Graphics;
class Picture;
} // namespace kx::ui

class TWListboxForAqua : public kx::ui::ListBox, public NSScrollerDelegate, public twNotificationListener {
public:
    // 0 plain (background and rows in one colour), 1 alternating rows, 2 none.
    using backgroundStyleValues = int;
    // 0 full-width rows, 1 inset rows, 2 inset from macOS 11 on.
    using rowStyleValues = int;
    // 0 automatic (rounded from macOS 12 on), 1 square, 2 rounded, 3 none.
    using borderStyleValues = int;
    // 0 dynamic colours, 1 colours frozen when they are built, 2 frozen while
    // the window's wallpaper concealer blocks tinting.
    using wallpaperTintingValues = int;
    // 0 the row's left edge; anything else the right edge.
    using rowControlAlignmentValues = int;

    static constexpr const char* kConcealerNotification = "TWWallpaperConcealer.changedStateForWindow";

    TWListboxForAqua();
    ~TWListboxForAqua() override;

    // ---- properties standing in for the base's ----
    bool allowExpandableRows() const { return mAllowExpandableRowsUsersSetting; }
    void setAllowExpandableRows(bool allow);
    bool hasHeader() const { return ListBox::hasHeader(); }
    void setHasHeader(bool has);
    // True unless the stored border style is 3; assigning changes nothing.
    bool hasBorder() const { return mborderStyle != 3; }
    void setHasBorder(bool) {}
    // The side margin of inset rows.
    double insetValue() const { return mEffectiveRowStyle == 1 ? 10.0 : 0.0; }

    // ---- appearance ----
    backgroundStyleValues backgroundStyle() const { return mBackgroundStyle; }
    void setBackgroundStyle(backgroundStyleValues style);
    kx::Variant backgroundColor() const { return mbackgroundColor; }
    void setBackgroundColor(const kx::Variant& color);
    rowStyleValues rowStyle() const { return mrowStyle; }
    void setRowStyle(rowStyleValues style);
    kx::Variant selectionColor() const { return mselectionColor; }
    void setSelectionColor(const kx::Variant& color);
    borderStyleValues borderStyle() const { return mborderStyle; }
    void setBorderStyle(borderStyleValues style);
    wallpaperTintingValues wallpaperTinting() const { return mColorSupportWallpaperTinting; }
    void setWallpaperTinting(wallpaperTintingValues tinting);

    // ---- scroll bars ----
    AppKit::NSScrollerStyleValue scrollbarStyle() const { return mScrollbarStyle; }
    void setScrollbarStyle(AppKit::NSScrollerStyleValue style);
    // The first visible row; assigning scrolls and flashes the bars.
    int scrollPosition() const { return ListBox::scrollPosition(); }
    void setScrollPosition(int row);
    virtual void scrollbarsFlash();

    // ---- background layer ----
    virtual void backgroundRebuild();
    virtual void backgroundUpdateSelection();

    // ---- row data ----
    kx::Variant rowTag(int row) const override;
    void setRowTag(int row, const kx::Variant& tag) override;
    std::shared_ptr<kx::ui::Picture> RowImageAt(int row) const override;
    void setRowImageAt(int row, std::shared_ptr<kx::ui::Picture> picture) override;
    // Throws InvalidParentException when the row has a control already.
    virtual void rowControlAdd(int row, kx::ui::Control* control, rowControlAlignmentValues alignment);
    virtual void rowControlRemove(int row);
    virtual kx::ui::Control* rowControl(int row) const;
    virtual rowControlAlignmentValues rowControlAlignment(int row) const;
    virtual void rowControlMoveToRow(int fromRow, int toRow);

    // ---- the scroller machinery and the bus ----
    bool shouldDrawTrack() override { return drawScrollbarTrack; }
    AppKit::NSScrollerStyleValue styleGet() override { return mScrollbarStyle; }
    void styleSet(AppKit::NSScrollerStyleValue style) override { setScrollbarStyle(style); }
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    // ---- owner events ----
    kx::ui::Event<bool(TWListboxForAqua&, kx::ui::Graphics& g, int row, int column)> cellBackgroundPainta{this, "cellBackgroundPainta"};
    kx::ui::Event<void(TWListboxForAqua&)> styleChanged{this, "styleChanged"};
    kx::ui::Event<void(TWListboxForAqua&)> mouseEnter{this, "mouseEnter"};
    kx::ui::Event<void(TWListboxForAqua&)> mouseExit{this, "mouseExit"};
    kx::ui::Event<void(TWListboxForAqua&)> gotFocus{this, "gotFocus"};
    kx::ui::Event<void(TWListboxForAqua&)> lostFocus{this, "lostFocus"};
    kx::ui::Event<void(TWListboxForAqua&, int row)> mouseEnteredRow{this, "mouseEnteredRow"};
    kx::ui::Event<void(TWListboxForAqua&, int row)> mouseExitedRow{this, "mouseExitedRow"};
    kx::ui::Event<void(TWListboxForAqua&, int x, int y)> mouseMove{this, "mouseMove"};
    kx::ui::Event<void(TWListboxForAqua&)> scrollChanged{this, "scrollChanged"};
    kx::ui::Event<void(TWListboxForAqua&, int row)> expandRow{this, "expandRow"};
    kx::ui::Event<bool(TWListboxForAqua&, kx::ui::Graphics& g, int row, int column, int x, int y)> cellTextPaint{this, "cellTextPaint"};
    kx::ui::Event<void(TWListboxForAqua&, int row, int column)> cellLostFocus{this, "cellLostFocus"};

    // ---- the base's events, handled here ----
    void Event_Open() override;
    void Event_Close() override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;
    void Event_GotFocus() override;
    void Event_LostFocus() override;
    bool Event_CellBackgroundPaint(kx::ui::Graphics& g, int row, int column) override;
    void Event_MouseMove(int x, int y) override;
    bool Event_DisclosureWidgetPaint(kx::ui::Graphics& g, int row, int& x, int& y, int& width, int& height) override;
    void Event_ExpandRow(int row) override;
    bool Event_CellTextPaint(kx::ui::Graphics& g, int row, int column, int x, int y) override;
    void Event_CellLostFocus(int row, int column) override;

    // ---- state, for the classes built on it and for tests ----
    kx::ns::Handle backgroundNSBox() const { return m_backgroundNSBox; }
    const QList<kx::ns::Handle>& rowBackground() const { return m_rowBackground; }
    int rowBackgroundCount() const { return m_rowBackgroundCount; }
    bool hasFocusFlag() const { return mhasFocus; }
    bool overlaysContent() const { return mOverlaysContent; }
    bool fadePending() const { return m_delayedAnimator != nullptr; }
    int effectiveRowStyle() const { return mEffectiveRowStyle; }
    bool concealerIsBlocking() const { return mColorsWallpaperConcealerisBlocking; }
    bool colorsNeedAnUpdate() const { return mColorNeedsAnUpdate; }
    // Whether the row colours are the theme's at each paint (else frozen when built).
    bool alternatingColorsFollowTheTheme() const { return m_colorsDynamic; }
    int lastMouseRow() const { return mlastMouseRow; }
    // The controls placement showed, each with the row it was placed for.
    struct VisibleControl {
        std::weak_ptr<kx::ui::Control> control;
        int row = 0;
    };
    const QList<VisibleControl>& visibleControls() const { return m_visibleControls; }
    // The native scrollers of the list view: its subviews of the framework's scroller class.
    QList<kx::ns::Handle> nativeScrollers() const;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWListboxForAqua>(); }
    void copyDesignFrom(const kx::ui::Control& other) override;

private:
    // focus
    void handleLostFocus();
    // row data
    QList<kx::Variant> rowOptions(int row) const;
    void storeRowOptions(int row, const QList<kx::Variant>& options);
    void rowControlUpdateLocation(int row, kx::ui::Control* control, rowControlAlignmentValues alignment);
    void hideVisibleControlsOutside(int first, int last);
    // scroll bars
    void applyScrollbarStyleFlags(AppKit::NSScrollerStyleValue style);
    void registerNativeScrollers();
    void scrollbarsShow();
    void scrollbarsHide();
    void animatorHideScrollbars();
    void dropFadeTimer();
    // background layer and colours
    void backgroundEnsureIsCorrect();
    void backgroundHide();
    void viewAppearanceChanged();
    bool viewDrawFocusRing();
    void viewDidHide();
    void viewDidUnhide();
    void viewFrameChanged();
    void mColorsUpdate();
    kx::ns::Ref<kx::ns::Object> alternatingColor(int index) const;
    bool roundedFromVersion() const;

    kx::ns::Handle m_backgroundNSBox = 0;
    QList<kx::ns::Handle> m_rowBackground;
    int m_rowBackgroundCount = 0;
    backgroundStyleValues mBackgroundStyle = 0;
    AppKit::NSScrollerStyleValue mScrollbarStyle = AppKit::NSScrollerStyleValue::system;
    bool drawScrollbarTrack = false;
    bool mOverlaysContent = false;
    std::unique_ptr<kx::Timer> m_delayedAnimator;
    bool mhasFocus = false;
    int lastScrollPosition = 0;
    kx::Variant mbackgroundColor;
    kx::ns::Ref<kx::ns::Object> mbackgroundNSColor;
    rowStyleValues mrowStyle = 0;
    rowStyleValues mEffectiveRowStyle = 0;
    kx::Variant mselectionColor;
    kx::ns::Ref<kx::ns::Object> mSelectionNSColor;
    int mlastMouseRow = -1;
    QList<VisibleControl> m_visibleControls;
    borderStyleValues mborderStyle = 0;
    bool mAllowExpandableRowsUsersSetting = false;
    kx::ns::Ref<kx::ns::Object> mColorAltRow;
    // Held like the plain colour it normally is, so replacing that colour
    // never leaves it pointing at a released one.
    kx::ns::Ref<kx::ns::Object> mColorFixedRow;
    bool mColorNeedsAnUpdate = false;
    bool m_colorsDynamic = true;
    wallpaperTintingValues mColorSupportWallpaperTinting = 0;
    bool mColorsWallpaperConcealerisBlocking = false;
    bool addedScrollerHandler = false;
    // The scroller handles registered with the list as owner; the floating
    // bars come and go with the style, so registration follows them.
    QList<kx::ns::Handle> m_registeredScrollers;
    bool m_frameObserverAdded = false;
    // From opening to closing, scrollers that appear or go with the style are registered or removed.
    bool m_followScrollers = false;
};
