// The added-file row's controls, its binding to an item and the handlers
// that write each change into the item.
#include "app/pages/items/bundleAdditionsRow3.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ImageConversion.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/services/sharedStrings.h"
#include "app/pages/items/bundleModificationRow.h"

#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/DragItem.h"

#include <QSizeF>
#include <QWidget>

namespace {

// Returns 0 when no image has that name, so callers pass the result on without a check of their
// own. The edge is used for both width and height.
kx::ns::Handle sizedNamedImage(const QString& name, double edge)
{
    kx::ns::Object* image = AppKit::NSImage_withName(name);
    if (!image)
        return 0;
    kx::ns::sendMessage(kx::ns::handleOf(image), "setSize:", {QVariant::fromValue(QSizeF(edge, edge))});
    return kx::ns::handleOf(image);
}

} // namespace

bundleAdditionsRow3::bundleAdditionsRow3()
{
    setFrame(0, 0, 496, 103);
    setLocks(true, true, true, false);
    setTransparent(true);

    using R = bundleAdditionsRow3;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::checkBox;
    using kx::ui::table::keep;
    using kx::ui::table::label;
    using kx::ui::table::popupMenu;
    using kx::ui::table::set;
    // The boxes are drawn small, the folder and signing pull-downs small in the row's style.
    const std::function<void(Control&)> smallBox = set<TWCheckBox>([](TWCheckBox& check) { check.controlSize = 1; });
    const std::function<void(Control&)> smallMenu = set<TWPopupMenu>([](TWPopupMenu& popup) {
        popup.setFontName(QStringLiteral("SmallSystem"));
        popup.controlStyle = 11;
    });
    // In keyboard order.
    const kx::ui::table::Rows<R> rows = {
        {.name = "fileIcon", .left = 28, .top = 6, .width = 20, .height = 20,
         .make = make<iconWell>(),
         .handlers = [](R& r, Control& c) {
             // The pointer is stored before the events are attached because the handlers, such as
             // fileIcon_Open(), use the member rather than the control passed to them. The other
             // entries keep the same order.
             r.mfileIcon = &as<iconWell>(c);
             r.mfileIcon->Open.attach([&r](Control&) { r.fileIcon_Open(); });
             r.mfileIcon->MouseDown.attach([&r](Control&, int x, int y) { return r.fileIcon_MouseDown(x, y); });
         }},
        label<R>({.name = "fileName", .left = 56, .top = 6, .width = 288, .height = 20, .lockRight = true},
                 {.text = "Untitled"}, keep(&R::mfileName)),
        popupMenu<R, TWPopupMenu>(
            {.name = "destinationMenu", .left = 353, .top = 53, .width = 132, .height = 20, .lockLeft = false,
             .lockRight = true, .settings = smallMenu},
            {.rows = {QStringLiteral("Contents"), QStringLiteral("Frameworks"), QStringLiteral("Helpers"),
                      QStringLiteral("MacOS"), QStringLiteral("PlugIns"), QStringLiteral("Resources")},
             .selected = 5,
             .help = "Destination folder, into which folder will this item be copied or hardlinked into."},
            &R::destinationMenu_Change,
            [](R& r, TWPopupMenu& made) {
                r.mdestinationMenu = &made;
                made.Open.attach([&r](TWPopupMenu&) { r.destinationMenu_Open(); });
            }),
        {.name = "showInFinder", .left = 30, .top = 32, .width = 16, .height = 16, .visible = false,
         .make = make<TWPushButton>(),
         .settings = set<TWPushButton>([](TWPushButton& reveal) {
             reveal.setCaption(QString());
             reveal.border = Tarnkit::borderless;
         }),
         .handlers = [](R& r, Control& c) {
             r.mshowInFinder = &as<TWPushButton>(c);
             r.mshowInFinder->Open.attach([&r](TWPushButton&) { r.showInFinder_Open(); });
             // Open only gives the button its picture; the click arrives through Action. The
             // caption is emptied above, so that picture is all the button shows.
             r.mshowInFinder->Action.attach([&r](Control&) { r.showInFinder_Action(); });
         }},
        {.name = "fileInfo", .left = 52, .top = 32, .width = 296, .height = 65, .lockRight = true, .lockBottom = true,
         .visible = false,
         .make = make<kx::ui::TextArea>(),
         .settings = set<kx::ui::TextArea>([](kx::ui::TextArea& info) {
             info.setReadOnly(true);
             info.setStyled(true);
             info.setScrollbarVertical(true);
             info.setScrollbarHorizontal(false);
             info.setHasBorder(false);
         }),
         .handlers = [](R& r, Control& c) {
             r.mfileInfo = &as<kx::ui::TextArea>(c);
             r.mfileInfo->Open.attach([&r](Control&) { r.fileInfo_Open(); });
             // The wheel and mouse handlers return a bool, and the lambdas must pass it back to
             // the control, unlike the Open handlers, which return nothing.
             r.mfileInfo->MouseWheel.attach(
                 [&r](Control&, int x, int y, int dx, int dy) { return r.fileInfo_MouseWheel(x, y, dx, dy); });
             r.mfileInfo->MouseDown.attach([&r](Control&, int x, int y) { return r.fileInfo_MouseDown(x, y); });
         }},
        popupMenu<R, TWPopupMenu>(
            {.name = "signingMenu", .left = 353, .top = 77, .width = 132, .height = 20, .lockLeft = false,
             .lockRight = true, .enabled = false, .settings = smallMenu},
            {.rows = {QStringLiteral("Auto code sign"), sharedStrings::kCaptionMainEntitlements(), QStringLiteral("-"),
                      QStringLiteral("Don't code sign")},
             .selected = 0},
            &R::signingMenu_Change,
            [](R& r, TWPopupMenu& made) {
                r.msigningMenu = &made;
                made.Open.attach([&r](TWPopupMenu&) { r.signingMenu_Open(); });
            }),
        // The small target and hardlink boxes on the right.
        checkBox<R, TWCheckBox>(
            {.name = "symlinkWhileDebuggin", .left = 418, .top = 29, .width = 80, .height = 20, .lockLeft = false,
             .lockRight = true, .visible = false, .enabled = false, .settings = smallBox},
            {.caption = "Hardlink",
             .help = "When enabled Kestrix will hardlink external files into this application's bundle. This improves "
                     "the launch time of debug applications, but it does mean that items may get altered by code signing."},
            &R::symlinkWhileDebuggin_Action, keep(&R::msymlinkWhileDebuggin)),
        checkBox<R, TWCheckBox>(
            {.name = "targetWebsite", .left = 357, .top = 6, .width = 55, .height = 20, .lockLeft = false,
             .lockRight = true, .settings = smallBox},
            {.caption = "Web", .help = "Include this item when wrapping for the Internet distribution"},
            &R::targetWebsite_Action, keep(&R::mtargetWebsite)),
        checkBox<R, TWCheckBox>(
            {.name = "targetAppStore", .left = 418, .top = 6, .width = 80, .height = 20, .lockLeft = false,
             .lockRight = true, .settings = smallBox},
            {.caption = "\uF8FF Store", .help = "Include this item when wrapping for the Mac App Store"},
            &R::targetAppStore_Action, keep(&R::mtargetAppStore)),
        checkBox<R, TWCheckBox>(
            {.name = "targetDebug", .left = 357, .top = 29, .width = 46, .height = 20, .lockLeft = false,
             .lockRight = true, .visible = false, .settings = smallBox},
            {.caption = "\U0001F41E", .help = "Include this item when debugging the application from the Rado IDE"},
            &R::targetDebug_Action, keep(&R::mtargetDebug)),
        {.name = "DisclosureTriangle1", .left = 6, .top = 8, .width = 18, .height = 18,
         .make = make<TWDisclosureTriangle>(),
         .handlers = [](R& r, Control& c) {
             r.mDisclosureTriangle1 = &as<TWDisclosureTriangle>(c);
             r.mDisclosureTriangle1->Action.attach([&r](Control&) { r.DisclosureTriangle1_Action(); });
         }},
        {.name = "QLDataProvider", .hasFrame = false,
         .make = make<TWQLPreviewController::TWQLPreviewPanelDataSource>(),
         .handlers = [](R& r, Control& c) {
             // The data source is built from the same table as the visible controls but has no
             // frame. It answers the preview panel's questions from the item that is bound at that
             // moment.
             r.mQLDataProvider = &as<TWQLPreviewController::TWQLPreviewPanelDataSource>(c);
             r.mQLDataProvider->numberOfItems.attach(
                 [&r](TWQLPreviewController::TWQLPreviewPanelDataSource&, std::int64_t) { return r.QLDataProvider_numberOfItems(); });
             r.mQLDataProvider->itemAtIndex.attach(
                 [&r](TWQLPreviewController::TWQLPreviewPanelDataSource&, std::int64_t index, std::int64_t) {
                     return r.QLDataProvider_itemAtIndex(index);
                 });
         }},
    };
    // The handlers in the table fill the row's control pointers, and item() uses those pointers
    // without null checks. A control removed from the table therefore also needs its uses removed
    // there.
    kx::ui::table::Builder<R>(*this, "bundleAdditionsRow3").buildAll(rows);
}

bundleAdditionsRow3::~bundleAdditionsRow3() = default;

// ---- binding ----

void bundleAdditionsRow3::item(const std::shared_ptr<kxdBundleItem>& bound)
{
    // The earlier value is put back at both exits instead of plain false, so a bind made while an
    // outer update is running doesn't switch the change handlers on too early.
    const bool wasUpdating = updating;
    // Setting a control may fire its change handler. With this flag up those handlers return
    // early, so merely showing an item neither writes to it nor marks the document dirty.
    updating = true;
    mitem = bound;
    // Unbinding leaves the controls showing what they last showed. They can't write anywhere,
    // because the change handlers also return when there is no item.
    if (!bound) {
        updating = wasUpdating;
        return;
    }
    identifier = bound->path();
    const bool insidePackage = Tarnkit::hasBitSet(bound->options(), kxdBundleItem::kInsidePackage);
    mfileName->setText(bound->displayName());

    const kx::FileItem file = bound->file();
    // A null reference and a reference to a file that is gone are treated alike here: both get the
    // caution icon, and neither counts as an executable for the signing menu.
    const bool present = !file.isNull() && file.exists();
    kx::ns::Object* icon = nullptr;
    if (present) {
        // An item outside the package gets a second image stamped on its icon, which tells it
        // apart from one stored inside.
        icon = bound->fileIcon();
        if (!insidePackage)
            icon = AppKit::NSImage_stamp(icon, AppKit::NSImage_withClassicIcon(QStringLiteral("abdg")));
    } else {
        icon = AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution"));
    }
    mfileIcon->setNSImage(icon);

    // The row is found by tag, not by position, so destinationMenu_Open() must have tagged the
    // rows before this can find one. Destination 0, for example, is the sixth row, "Resources".
    Tarnkit::selectViaTag(*mdestinationMenu, kx::Variant(bound->destination()));
    const quint64 channel = bound->channel();
    mtargetWebsite->setValue(Tarnkit::hasBitSet(channel, 1));
    mtargetAppStore->setValue(Tarnkit::hasBitSet(channel, 2));
    const quint64 options = bound->options();
    // The option records exclusion while the box offers inclusion, hence the negation: an item
    // without the bit shows a ticked box. targetDebug_Action() negates again when it writes.
    mtargetDebug->setValue(!Tarnkit::hasBitSet(options, kxdBundleItem::kLeftOutOfDebugWraps));
    // The box's Action may not follow a value that did not change.
    msymlinkWhileDebuggin->setEnabled(mtargetDebug->value());
    // The stored choice is shown even while the box is disabled. Turning debugging off doesn't
    // clear the hard-link option, so the choice is still there when debugging is turned on again.
    msymlinkWhileDebuggin->setValue(Tarnkit::hasBitSet(options, kxdBundleItem::kHardLinkWhenDebugging));

    // Sampled once, here: signing choices for anything that is no executable
    // only with Option held.
    if (kx::ui::InputState::optionKey() ||
        (present && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(file), {QStringLiteral("public.executable")})))
        msigningMenu->setEnabled(true);
    // "Don't code sign" is tested first, so an item carrying both bits shows row 3. Row 2 is the
    // separator, which is why the indexes go from 1 to 3.
    if (Tarnkit::hasBitSet(options, kxdBundleItem::kDoNotSign))
        msigningMenu->setSelectedRowIndex(3);
    else if (Tarnkit::hasBitSet(options, kxdBundleItem::kMainEntitlements))
        msigningMenu->setSelectedRowIndex(1);
    else
        msigningMenu->setSelectedRowIndex(0);

    // A collapsed row hides its file information, so the text isn't rebuilt for it here.
    if (!collapsed())
        updateFileInfo();
    updating = wasUpdating;
}

// ---- popups ----

void bundleAdditionsRow3::destinationMenu_Open()
{
    kx::ns::Object* folder = AppKit::NSImage_withName(QStringLiteral("NSImageNameFolder"));
    // The size is set on a copy because an image looked up by name is shared, and resizing that
    // one would affect its other users. Without a copy the rows still get their tags, just no
    // picture.
    kx::ns::Object* copy = folder ? AppKit::NSImage_clone(folder) : nullptr;
    if (copy)
        kx::ns::sendMessage(kx::ns::handleOf(copy), "setSize:", {QVariant::fromValue(QSizeF(14, 14))});
    // Captions, tags and this count of 6 must stay in step. The tags don't follow the row order:
    // "Contents" at row 0 gets 1, "Frameworks" at row 1 gets 3, "Helpers" at row 2 gets 2 and
    // "Resources" at row 5 gets 0.
    for (int row = 0; row < 6; ++row) {
        if (copy)
            Tarnkit::rowNSImage(*mdestinationMenu, row, kx::ns::handleOf(copy));
        mdestinationMenu->setRowTagAt(row, kx::Variant(kDestinationTags[row]));
    }
}

// Row 2 is the separator and gets no picture. The two signing choices share one status image, and
// "Don't code sign" gets a different one.
void bundleAdditionsRow3::signingMenu_Open()
{
    const kx::ns::Handle available = sizedNamedImage(QStringLiteral("NSImageNameStatusAvailable"), 14);
    Tarnkit::rowNSImage(*msigningMenu, 0, available);
    Tarnkit::rowNSImage(*msigningMenu, 1, available);
    // When the system asks not to rely on colour alone, the flat variant is used. The setting is
    // read when this handler runs.
    Tarnkit::rowNSImage(*msigningMenu, 3,
                        sizedNamedImage(kx::ui::Theme::instance().differentiateWithoutColor()
                                            ? QStringLiteral("NSStatusPartiallyAvailableFlat")
                                            : QStringLiteral("NSImageNameStatusPartiallyAvailable"),
                                        14));
}

void bundleAdditionsRow3::destinationMenu_Change()
{
    if (updating || !mitem)
        return;
    // An untagged row yields nil, and the item then keeps its destination. Otherwise the tag
    // itself is stored, not the row: choosing "Frameworks" at row 1 stores 3, which item() later
    // matches back to that row.
    const kx::Variant tag = mdestinationMenu->selectedRowTag();
    if (tag.isNil())
        return;
    mitem->setDestination(tag.toInt64());
    markAsDirty();
}

void bundleAdditionsRow3::signingMenu_Change()
{
    if (updating || !mitem)
        return;
    const int row = msigningMenu->selectedRowIndex();
    // Starting from the current options keeps the unrelated bits, such as the debug and hard-link
    // ones. Both signing bits are then written each time, so at most one stays set: row 1 leaves
    // only the main entitlements bit, and row 0 clears both.
    quint64 options = mitem->options();
    options = Tarnkit::setBit(options, kxdBundleItem::kDoNotSign, row == 3);
    options = Tarnkit::setBit(options, kxdBundleItem::kMainEntitlements, row == 1);
    mitem->setOptions(options);
    markAsDirty();
}

// ---- check boxes ----

void bundleAdditionsRow3::targetWebsite_Action()
{
    if (updating || !mitem)
        return;
    // Only the Web bit is replaced, so the App Store choice in the same channel value survives.
    // The number 1 must match the one item() tests for this box.
    mitem->setChannel(Tarnkit::setBit(mitem->channel(), 1, mtargetWebsite->value()));
    markAsDirty();
}

void bundleAdditionsRow3::targetAppStore_Action()
{
    if (updating || !mitem)
        return;
    // Works like the Web box but with 2, again matching item(). The two boxes are independent, so
    // an item may go to both channels or to neither.
    mitem->setChannel(Tarnkit::setBit(mitem->channel(), 2, mtargetAppStore->value()));
    markAsDirty();
}

void bundleAdditionsRow3::targetDebug_Action()
{
    // This comes before the guard so that the hard-link box also follows the debug box while
    // item() is filling the controls, when the rest of the handler is skipped.
    msymlinkWhileDebuggin->setEnabled(mtargetDebug->value());
    if (updating || !mitem)
        return;
    mitem->setOptions(Tarnkit::setBit(mitem->options(), kxdBundleItem::kLeftOutOfDebugWraps, !mtargetDebug->value()));
    markAsDirty();
}

void bundleAdditionsRow3::symlinkWhileDebuggin_Action()
{
    if (updating || !mitem)
        return;
    // Writes the hard-link bit alone. The box is enabled only while the debug box is ticked, so a
    // user can't change this for an item left out of debugging.
    mitem->setOptions(Tarnkit::setBit(mitem->options(), kxdBundleItem::kHardLinkWhenDebugging, msymlinkWhileDebuggin->value()));
    markAsDirty();
}

void bundleAdditionsRow3::DisclosureTriangle1_Action()
{
    // The triangle's value means expanded and the row's state means collapsed, hence the negation.
    // No guard is needed, because this changes only the view and never the item.
    setCollapsed(!mDisclosureTriangle1->value());
}

// ---- icon and reveal ----

void bundleAdditionsRow3::fileIcon_Open()
{
    // Both settings are sent as messages to the native view behind the icon well, and are made in
    // its Open handler rather than in the control table.
    kx::ns::sendMessage(mfileIcon->handle(), "setImageFrameStyle:", {0});
    kx::ns::sendMessage(mfileIcon->handle(), "setImageScaling:", {3});
}

// Starts a drag that carries the item's file and its path as text. It returns false whether or not
// a drag took place.
bool bundleAdditionsRow3::fileIcon_MouseDown(int, int)
{
    if (!mitem)
        return false;
    // Without a widget the scale falls back to 1.0. The same scale is used to make the bitmap and
    // to convert it, so the drag image stays sharp on a dense display and matches the well's size.
    const double scale = widget() ? widget()->devicePixelRatioF() : 1.0;
    auto picture = kx::ui::Picture::bitmapForScale(mfileIcon->width(), mfileIcon->height(), scale);
    Tarnkit::drawNSImage(picture->Graphics(), mfileIcon->NSImage(), 0, 0, mfileIcon->width(), mfileIcon->height(), 1.0, 2);
    kx::ui::DragItem drag(mfileIcon->widget(), QRect(0, 0, mfileIcon->width(), mfileIcon->height()), picture->toQImage(scale));
    const kx::FileItem file = mitem->file();
    // Only a null reference is left out. A file that no longer exists is still handed over, and
    // the path text is added in either case.
    if (!file.isNull())
        drag.setFolderItem(file);
    drag.setText(mitem->path());
    drag.Drag();
    return false;
}

void bundleAdditionsRow3::showInFinder_Open()
{
    setButtonPicture(*mshowInFinder, QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"));
}

void bundleAdditionsRow3::showInFinder_Action()
{
    // Reports a missing reference itself; reveals the folder of a missing file.
    Tarnkit::showInFinder(mitem ? mitem->file() : kx::FileItem());
}

// ---- Quick Look's data source ----

std::int64_t bundleAdditionsRow3::QLDataProvider_numberOfItems()
{
    // The count depends on having a file reference, not on the file being on disk. It uses the
    // same test as QLDataProvider_itemAtIndex(), so a count of 1 goes with a file to hand out.
    return mitem && !mitem->file().isNull() ? 1 : 0;
}

// The index is ignored because the count is at most 1. A result of 0 means there is nothing to
// preview.
std::int64_t bundleAdditionsRow3::QLDataProvider_itemAtIndex(std::int64_t)
{
    if (!mitem)
        return 0;
    const kx::FileItem file = mitem->file();
    if (file.isNull())
        return 0;
    // Only a bare handle is returned, which keeps nothing alive. Holding the URL in a member stops
    // it from being released when this method ends; the next request replaces it.
    mpreviewURL = Tarnkit::NSURL(file);
    return std::int64_t(kx::ns::handleOf(mpreviewURL.get()));
}
