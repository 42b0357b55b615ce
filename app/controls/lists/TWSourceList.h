// The sidebar list: one borderless, transparent column of header rows and
// item rows. Every row keeps a TWSourceListAttributes record in its tag slot
// (the caller's tag, icon, badge, embedded control, tint, header flag); the
// list box's row-tag accessors give the caller only its own tag.
//
// Five size modes set text size, row height and icon box the way native
// sidebars do, a little larger when the scroll view draws the inset rounded
// selection; one mode follows the user's sidebar size setting. The list does
// its own click selection. Inside a scroll view the selection is the scroll
// view's selection rectangle behind the (transparent) cells; without one the
// list fills the selected row itself.
//
// Every cell is drawn by the two paint hooks (TWSourceListDrawing.cpp); a
// hook that fails hands its error to the application and answers false, so
// nothing is thrown through the paint.
#pragma once

#include "app/controls/lists/ListBoxForScrollView.h"
#include "app/controls/lists/TWSourceListAttributes.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/kit/NotificationBus.h"

#include "platform/core/Color.h"
#include "platform/core/Variant.h"

#include <memory>

namespace kx::ns {
class Object;
}

namespace kx::ui {
class Graphics;
class Picture;
} // namespace kx::ui

class TWSourceList : public ListBoxForScrollView, public twNotificationListener {
public:
    enum listsizeValues { medium = 0, small = 1, large = 2, extraLarge = 3, systemDefault = 4 };

    static constexpr const char* kFullColorIconsNotification = "TWApplicationUseFullColorIconsInsteadOfGrey";
    static constexpr const char* kSizeModeDefaultsKey = "NSTableViewDefaultSizeMode";

    TWSourceList();
    ~TWSourceList() override;

    // ---- sizes ----
    listsizeValues size() const { return msize; }
    void setSize(listsizeValues value);
    // The mode in force once systemDefault is resolved.
    listsizeValues effectiveSize() const { return meffectiveSize; }
    // The text size the size mode chose for item text, in points.
    double fontSize() const { return mfontSize; }

    // The row outlined by the highlight ring, -1 for none. Ignored until the
    // list has its native view.
    int highlightRowID() const { return mhighlightRowID; }
    void setHighlightRowID(int row);

    // Stored and redrawn, read by nothing yet.
    bool vibrantLabels() const { return mvibrantLabels; }
    void setVibrantLabels(bool value);

    // ---- rows ----
    virtual void addHeader(const QString& text);
    virtual void addItem(const QString& text, const kx::Variant& tag = {}, std::shared_ptr<kx::ui::Picture> icon = {},
                         std::shared_ptr<kx::ui::Picture> badge = {});
    // The row's record, made (and kept) when it has none.
    virtual std::shared_ptr<TWSourceListAttributes> rowAttributes(int row);
    virtual void setRowAttributes(int row, std::shared_ptr<TWSourceListAttributes> attributes);

    // The caller's tag of the row: nil for a row without a record (reading
    // never makes one).
    kx::Variant rowTag(int row) const override;
    void setRowTag(int row, const kx::Variant& tag) override;

    // The row's icon as a native image; setting redraws the row.
    virtual kx::ns::Object* NSImage(int row);
    virtual void NSImage(int row, kx::ns::Object* image);
    // The icon as a picture of the image's own size; null without an icon.
    std::shared_ptr<kx::ui::Picture> RowImageAt(int row) const override;
    std::shared_ptr<kx::ui::Picture> rowPicture(int row) const { return RowImageAt(row); }
    // Stores the picture's native image as the row's icon (no redraw); a
    // template one is drawn as a tintable mask. No picture: NilObjectException.
    virtual void setRowPicture(int row, bool isTemplate, std::shared_ptr<kx::ui::Picture> picture);
    void setRowImageAt(int row, std::shared_ptr<kx::ui::Picture> picture) override;
    // The list box's own picture slot, which the drawing never shows.
    void setRowPicture(int row, std::shared_ptr<kx::ui::Picture> picture) { kx::ui::ListBox::setRowImageAt(row, std::move(picture)); }

    // The row's badge, null for a row without a record; setting redraws the row.
    virtual std::shared_ptr<kx::ui::Picture> rowBadge(int row) const;
    virtual void rowBadge(int row, std::shared_ptr<kx::ui::Picture> badge);

    // Raises updateIcons: the owner sets the rows' icons again.
    virtual void updateIcons();
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    // ---- drawing state (read by the paint hooks and by tests) ----
    const Foundation::NSRect& iconRect() const { return dRect; }
    int textLeftEdge() const { return textLeft; }
    int iconInset() const { return iconOffset; }
    bool drawsRowSelection() const { return drawRowSelection; }
    kx::Color headerColor() const { return headerTextColor; }
    kx::Color listIconColor() const { return iconColor; }

    // The two system selection colours all source lists share; nil until the
    // first source list opens.
    static kx::ns::Object* selectionColorActive();
    static kx::ns::Object* selectionColorInActive();

    // ---- events raised to the owner ----
    kx::ui::Event<void(TWSourceList&)> Open{this, "Open"};
    kx::ui::Event<void(TWSourceList&)> layoutChanged{this, "layoutChanged"};
    kx::ui::Event<void(TWSourceList&)> Change{this, "Change"};
    // True: the owner drew the cell, the list draws nothing of its own text.
    kx::ui::Event<bool(TWSourceList&, kx::ui::Graphics& g, int row, int column, int x, int y)> cellTextPaint{this,
                                                                                                           "cellTextPaint"};
    kx::ui::Event<void(TWSourceList&)> updateIconsEvent{this, "updateIcons"};

    // ---- the list box's events, handled here ----
    void Event_Open() override;
    void Event_Close() override;
    void Event_Change() override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseDrag(int x, int y) override;
    bool Event_CellBackgroundPaint(kx::ui::Graphics& g, int row, int column) override;
    bool Event_CellTextPaint(kx::ui::Graphics& g, int row, int column, int x, int y) override;
    void Event_scrollViewSet() override;
    void Event_scrollViewStyleChanged() override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWSourceList>(); }

private:
    // The record in the row's tag slot; null when it is empty. Anything else
    // there is a TypeMismatchException.
    std::shared_ptr<TWSourceListAttributes> recordAt(int row) const;
    // Shows the selection: the scroll view's rectangle, or the list's own fill.
    void updateSelection();
    // The scroll view's effective selection style, 0 without one.
    int selectionStyle() const;
    void backgroundPaint(kx::ui::Graphics& g, int row, int column);
    void textPaint(kx::ui::Graphics& g, int row, int column, int x, int y);
    void refreshColourCache();
    void drawIcon(kx::ui::Graphics& g, const TWSourceListAttributes& record, int row, double alpha, bool selectedText);
    void placeControl(kx::ui::Control& control, int row);

    Foundation::NSRect dRect;
    listsizeValues msize = medium;
    listsizeValues meffectiveSize = medium;
    double mfontSize = 0;
    int textLeft = 0;
    int iconOffset = 0;
    int mhighlightRowID = -1;
    bool drawRowSelection = false;
    kx::Color headerTextColor{};
    kx::Color iconColor{};
    bool mvibrantLabels = false;
};
