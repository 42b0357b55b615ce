// Rows and their records, size modes, click selection and the selection
// display of the source list. The paint hooks are in TWSourceListDrawing.cpp.
#include "app/controls/lists/TWSourceList.h"

#include "app/core/appkit/RadoListBoxHacker.h"

#include "app/controls/lists/TWScrollView.h"
#include "app/core/kit/ImageConversion.h"
#include "app/core/kit/ListBoxDrawing.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/art/Picture.h"

#include <QSizeF>

namespace {

// Fetched when the first source list opens and kept for the whole run.
kx::ns::Object* gSelectionColorActive = nullptr;
kx::ns::Object* gSelectionColorInActive = nullptr;

// Sends the named size query to the NSFont class itself, not to an instance. Without the class the
// answer is 0.0, and setSize stores that as the text size.
double systemFontSize(const char* selector)
{
    const kx::ns::Class* fonts = AppKit::NSFontClass();
    return fonts ? kx::ns::sendMessage(fonts, selector).toDouble() : 0.0;
}

} // namespace

// Open and Change are declared again in this class and hide the inherited events, so the base ones
// can be reached only by their qualified names. A bare Open.seal() would act on the event meant
// for the owner.
TWSourceList::TWSourceList()
{
    kx::ui::Control::Open.seal();
    kx::ui::ListBox::Change.seal();
    kx::ui::Control::MouseDown.seal();
    kx::ui::Control::MouseDrag.seal();
    kx::ui::ListBox::CellBackgroundPaint.seal();
    kx::ui::ListBox::CellTextPaint.seal();
    scrollViewSet.seal();
    scrollViewStyleChangedEvent.seal();
}

TWSourceList::~TWSourceList() = default;

kx::ns::Object* TWSourceList::selectionColorActive()
{
    return gSelectionColorActive;
}

kx::ns::Object* TWSourceList::selectionColorInActive()
{
    return gSelectionColorInActive;
}

// ---- opening, sizes ----

void TWSourceList::Event_Open()
{
    setHasBorder(false);
    setTransparent(true);
    setColumnCount(1);
    setHasHeading(false);
    setColumnWidths(QString());
    dRect.origin.x = 18;
    // The lookup runs while both pointers are null. Once either is set it is not repeated, so a
    // colour that came back null then stays null for later lists too.
    if (!gSelectionColorActive && !gSelectionColorInActive) {
        gSelectionColorActive = AppKit::NSColor_system("selectedContentBackgroundColor");
        gSelectionColorInActive = AppKit::NSColor_system("unemphasizedSelectedContentBackgroundColor");
        // Class-wide for the rest of the run: one reference each, never given up.
        if (gSelectionColorActive)
            gSelectionColorActive->retain();
        if (gSelectionColorInActive)
            gSelectionColorInActive->retain();
    }
    // Runs before Open is raised, so an owner that adds rows in its handler already sees the final
    // row height, text size and icon box.
    setSize(msize);
    // A sidebar shows that it has the focus by its selection's colour, with
    // no ring: the program's list views draw one round the whole view, which
    // here would lie over the panel beside the sidebar. The mask stays empty.
    if (!RadoListBoxHacker::isHacked())
        RadoListBoxHacker::hack();
    auto handlers = std::make_shared<RadoListBoxHacker::Handlers>();
    handlers->drawFocusRingMask = [] { return true; };
    RadoListBoxHacker::registerListbox(*this, handlers);
    twNotificationCenter::listen(this, {QString::fromLatin1(kFullColorIconsNotification)});
    // Open comes first because owners may add their rows there; updateIconsEvent then finds rows
    // whose icons can be set.
    Open.raise(*this);
    updateIconsEvent.raise(*this);
}

// Undoes the registration made in Event_Open, before the base class does its own closing work.
void TWSourceList::Event_Close()
{
    RadoListBoxHacker::unregisterListbox(*this);
    ListBoxForScrollView::Event_Close();
}

int TWSourceList::selectionStyle() const
{
    const TWScrollView* view = scrollview();
    return view ? int(view->effectiveSelectionStyle()) : 0;
}

// Turns a size mode into the measures the paint hooks read. The requested mode stays in msize and
// the resolved one in meffectiveSize, so a later setSize(msize) reads the system setting afresh.
// The scroll view's selection style is the second input, so a change of view or style has to come
// through here again.
void TWSourceList::setSize(listsizeValues value)
{
    msize = value;
    listsizeValues effective = value;
    if (value == systemDefault) {
        // The sidebar size of the system's settings: 1 small, 3 large, and
        // medium for 2, for an absent key (0) and for anything unknown.
        const std::int64_t mode = Foundation::NSUserDefaults_standard()->integerForKey(QString::fromLatin1(kSizeModeDefaultsKey));
        effective = mode == 1 ? small : mode == 3 ? large : medium;
    }
    meffectiveSize = effective;

    // Starts from the base value on each call. The inset style adds 4 below, and without this
    // reset repeated calls would push the icons further right each time.
    dRect.origin.x = 18;
    int textOffsetBase = 6;
    const int style = selectionStyle();
    switch (effective) {
    case small: mfontSize = systemFontSize("smallSystemFontSize"); break;
    case large:
        mfontSize = systemFontSize("systemFontSize");
        textOffsetBase += 4;
        break;
    case extraLarge:
        mfontSize = 18;
        textOffsetBase += 4;
        break;
    default: mfontSize = systemFontSize("systemFontSize"); break;
    }

    int defaultRowHeight = 26;
    int iconEdge = 18;
    // Style 2 moves the icon box 4 to the right and has its own heights for small and medium.
    // Large and extra large keep the same row and icon sizes as in the other styles.
    if (style == 2) {
        dRect.origin.x += 4;
        switch (effective) {
        case small: defaultRowHeight = 24, iconEdge = 16; break;
        case large:
            defaultRowHeight = 32, iconEdge = 24;
            // Replaces the system size chosen in the first switch; large text is a fixed 15 only
            // in this style.
            mfontSize = 15;
            break;
        case extraLarge: defaultRowHeight = 42, iconEdge = 26; break;
        default: defaultRowHeight = 28, iconEdge = 20; break;
        }
    } else {
        switch (effective) {
        case small: defaultRowHeight = 22, iconEdge = 16; break;
        case large: defaultRowHeight = 32, iconEdge = 24; break;
        case extraLarge: defaultRowHeight = 42, iconEdge = 26; break;
        default: defaultRowHeight = 26, iconEdge = 18; break;
        }
    }
    dRect.size.width = iconEdge;
    dRect.size.height = iconEdge;
    // Medium without the inset style gives 18 + 18 + 6 - 6 = 36. Large with it gives 22 + 24 + 10
    // - 6 = 50.
    textLeft = int(dRect.origin.x + iconEdge + textOffsetBase - 6);
    // Centres the icon box in the row: 26 and 18 give 4, 42 and 26 give 8. Each pair above differs
    // by an even number, so the integer division loses nothing.
    iconOffset = (defaultRowHeight - iconEdge) / 2;
    // Must precede updateSelection, which multiplies by rowHeight() to place the selection
    // rectangle. layoutChanged follows both, so its handlers read the new measures.
    setRowHeight(defaultRowHeight);

    updateSelection();
    layoutChanged.raise(*this);
    updateHeight(false);
}

// A scroll view changes both the selection style and who shows the selection, so everything is
// measured again. A null view is accepted: setSize then works with style 0, and updateSelection
// turns on the list's own fill.
void TWSourceList::Event_scrollViewSet()
{
    if (TWScrollView* view = scrollview())
        view->selectionRect()->setHeight(rowHeight());
    setSize(msize);
}

void TWSourceList::Event_scrollViewStyleChanged()
{
    setSize(msize);
}

void TWSourceList::setHighlightRowID(int row)
{
    // Without a native view the row is dropped, not remembered, so the caller has to set it again
    // later.
    if (!handle() || row == mhighlightRowID)
        return;
    // The row losing the ring needs a repaint as much as the one gaining it, or the old ring would
    // stay on screen.
    if (mhighlightRowID != -1)
        InvalidateCell(mhighlightRowID, 0);
    mhighlightRowID = row;
    if (row != -1)
        InvalidateCell(row, 0);
}

void TWSourceList::setVibrantLabels(bool value)
{
    mvibrantLabels = value;
    Invalidate();
}

// ---- selection ----

void TWSourceList::updateSelection()
{
    // A negative index means no selection: the rectangle is hidden and no cell is invalidated.
    const int row = listIndex();
    if (TWScrollView* view = scrollview()) {
        kx::ui::Control* rect = view->selectionRect();
        rect->setVisible(row >= 0);
        rect->setHeight(rowHeight());
        if (row >= 0) {
            // The offset counts from the first row and leaves the scroll position out: row 3 at
            // height 26 with no heading gives 78.
            view->selectionRectMoveTo(double(row * rowHeight() + headingHeight()));
            // The rectangle lies behind the cell, but the text and icon colours depend on
            // selected(row), so the cell itself is painted again.
            InvalidateCell(row, 0);
        }
        // backgroundPaint fills the selected row only when this is true; left on, it would paint a
        // second selection over the rectangle.
        drawRowSelection = false;
    } else {
        drawRowSelection = true;
        if (row >= 0)
            Tarnkit::invalidateRow(*this, row);
    }
}

// A contextual click is answered false and leaves the selection alone; other clicks are consumed.
// A negative row skips the record check and goes to setListIndex as it is.
bool TWSourceList::Event_MouseDown(int x, int y)
{
    if (kx::ui::InputState::isContextualClick())
        return false;
    const int row = RowFromXY(x, y);
    if (row >= 0) {
        const auto record = recordAt(row);
        // The click is consumed without touching the selection, so pressing a header leaves the
        // previously selected item selected.
        if (record && record->unselectable)
            return true;
    }
    setListIndex(row);
    // Called here as well as from Event_Change, so the display is brought up to date even when the
    // same row is clicked again.
    updateSelection();
    return true;
}

// Overrides the inherited drag handling with nothing, so moving with the button down does not
// disturb the choice made in Event_MouseDown.
void TWSourceList::Event_MouseDrag(int, int) {}

void TWSourceList::Event_Change()
{
    // The display is updated before the owner is told, so a Change handler finds the selection
    // already shown.
    updateSelection();
    Change.raise(*this);
    // The base's own slot is sealed (nothing raised there); its selection
    // receivers still hear of the change.
    kx::ui::ListBox::Event_Change();
}

// ---- rows and records ----

std::shared_ptr<TWSourceListAttributes> TWSourceList::recordAt(int row) const
{
    // The qualified call reads the raw slot. This class's rowTag goes through recordAt, so an
    // unqualified call would recurse without end.
    const kx::Variant slot = kx::ui::ListBox::rowTag(row);
    if (slot.isNil())
        return {};
    auto record = slot.toObject<TWSourceListAttributes>();
    if (!record)
        throw kx::TypeMismatchException(QStringLiteral("The tag of row %1 holds no source list attributes").arg(row));
    return record;
}

// The slot and the caller share one record, so changes made through the returned pointer reach the
// row without storing it again. They do not cause a repaint by themselves.
std::shared_ptr<TWSourceListAttributes> TWSourceList::rowAttributes(int row)
{
    if (auto record = recordAt(row))
        return record;
    auto record = std::make_shared<TWSourceListAttributes>();
    // Qualified for the same reason as in recordAt: this class's setRowTag calls rowAttributes and
    // would come straight back here.
    kx::ui::ListBox::setRowTag(row, kx::Variant::fromObject(record));
    return record;
}

void TWSourceList::setRowAttributes(int row, std::shared_ptr<TWSourceListAttributes> attributes)
{
    kx::ui::ListBox::setRowTag(row, kx::Variant::fromObject(std::move(attributes)));
}

void TWSourceList::addHeader(const QString& text)
{
    AddRow(QStringList{text});
    // lastIndex() is the row just appended. Setting the header flag also makes it unselectable,
    // which Event_MouseDown checks.
    rowAttributes(lastIndex())->setIsHeader(true);
}

void TWSourceList::addItem(const QString& text, const kx::Variant& tag, std::shared_ptr<kx::ui::Picture> icon,
                           std::shared_ptr<kx::ui::Picture> badge)
{
    AddRow(QStringList{text});
    // An item gets a record even when tag, icon and badge are all absent, so textPaint starts its
    // text at textLeft, in line with items that have icons.
    auto record = std::make_shared<TWSourceListAttributes>();
    record->tag = tag;
    record->badge = std::move(badge);
    if (icon)
        record->setNSImage(Tarnkit::NSImage(*icon));
    setRowAttributes(lastIndex(), std::move(record));
}

kx::Variant TWSourceList::rowTag(int row) const
{
    const auto record = recordAt(row);
    return record ? record->tag : kx::Variant();
}

// Writing makes the record when the row has none, and leaves its icon, badge and flags as they
// were.
void TWSourceList::setRowTag(int row, const kx::Variant& tag)
{
    rowAttributes(row)->tag = tag;
}

kx::ns::Object* TWSourceList::NSImage(int row)
{
    return rowAttributes(row)->NSImage();
}

void TWSourceList::NSImage(int row, kx::ns::Object* image)
{
    rowAttributes(row)->setNSImage(image);
    InvalidateCell(row, 0);
}

std::shared_ptr<kx::ui::Picture> TWSourceList::RowImageAt(int row) const
{
    // Reading makes the record, as every accessor through rowAttributes does.
    kx::ns::Object* image = const_cast<TWSourceList*>(this)->rowAttributes(row)->NSImage();
    if (!image)
        return {};
    const QSizeF size = kx::ns::sendMessage(image, "size").toSizeF();
    // Fractions of the size are cut: an image 17.5 wide is asked for at 17.
    return Tarnkit::radoPictureFromNSImage(image, int(size.width()), int(size.height()), 1.0, false);
}

void TWSourceList::setRowPicture(int row, bool isTemplate, std::shared_ptr<kx::ui::Picture> picture)
{
    if (!picture)
        throw kx::NilObjectException(QStringLiteral("No picture for the row's icon"));
    // Converted before the record is fetched, so an exception here leaves the row as it was.
    kx::ns::Object* image = Tarnkit::NSImage(*picture);
    const auto record = rowAttributes(row);
    record->setNSImage(image);
    // Sent only for true; false does not clear a template mark the image already carries. drawIcon
    // decides on tinting from that mark.
    if (isTemplate)
        kx::ns::sendMessage(image, "setTemplate:", {true});
}

void TWSourceList::setRowImageAt(int row, std::shared_ptr<kx::ui::Picture> picture)
{
    if (!picture)
        throw kx::NilObjectException(QStringLiteral("No picture for the row's icon"));
    rowAttributes(row)->setNSImage(Tarnkit::NSImage(*picture));
}

std::shared_ptr<kx::ui::Picture> TWSourceList::rowBadge(int row) const
{
    const auto record = recordAt(row);
    return record ? record->badge : nullptr;
}

void TWSourceList::rowBadge(int row, std::shared_ptr<kx::ui::Picture> badge)
{
    rowAttributes(row)->badge = std::move(badge);
    InvalidateCell(row, 0);
}

void TWSourceList::updateIcons()
{
    updateIconsEvent.raise(*this);
}

void TWSourceList::notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&)
{
    // Other notification names are ignored. This one is subscribed to in Event_Open.
    if (name == QLatin1String(kFullColorIconsNotification))
        updateIconsEvent.raise(*this);
}
