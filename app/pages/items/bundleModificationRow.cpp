/*
 * Shows one dictionary entry as a row of controls and writes the user's choice straight back into
 * it. Binding an entry fills the labels, selects the popup row by tag and refreshes the icon, with
 * a flag that keeps this from counting as an edit. The icon and the Finder button depend on the
 * source application's location, so they are refreshed again when the source file notification
 * arrives. Removal runs from the contextual menu through a confirmation popover to the document's
 * list, and then to the stack view.
 */
#include "app/pages/items/bundleModificationRow.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/sharedStrings.h"
#include "app/pages/base/controlsHolder.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NativeWorkspace.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/ControlRows.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"

#include <QIcon>
#include <QPixmap>
#include <QSizeF>
#include <QWidget>

namespace {

namespace keys = DocumentSettingsKeys;

// Listened for between Event_Open and Event_Close. The string must equal the one the sender uses.
const QString kRowSourceFileSet = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet");

// Row number → tag; -1 for separators and the untagged first row.
constexpr int kTags[] = {-1, -1, 128, 8, 32, -1, 256, 1024, 512, -1, 2048};

// The delete image of every row's popup, made by the first popup that opens.
kx::ns::Ref<kx::ns::Object>& maDeleteIcon()
{
    static kx::ns::Ref<kx::ns::Object> icon;
    return icon;
}

// A shared named image resized in place, as the popups of the page use them.
kx::ns::Handle rowSizedNamedImage(const QString& name, double edge)
{
    // An unknown name yields 0, which the caller either skips or hands on as the row's image.
    kx::ns::Object* image = AppKit::NSImage_withName(name);
    if (!image)
        return 0;
    kx::ns::sendMessage(kx::ns::handleOf(image), "setSize:", {QVariant::fromValue(QSizeF(edge, edge))});
    return kx::ns::handleOf(image);
}

// Uses the padded copy when one could be made and the plain image otherwise. A missing image
// leaves the menu item without a picture.
void putRowMenuIcon(kx::ui::MenuItem* item, kx::ns::Object* image)
{
    if (!image)
        return;
    kx::ns::Object* padded = AppKit::NSImage_scaleAndPadToSize(image, 0, 0);
    Tarnkit::NSImage(item, kx::ns::handleOf(padded ? padded : image));
}

} // namespace

void setButtonPicture(kx::ui::PushButton& button, const QString& name)
{
    // The cast gives null for an unknown name as well as for another kind of object, and the
    // button then keeps the picture it had.
    auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(AppKit::NSImage_withName(name));
    if (!image)
        return;
    QImage rendered = image->rendered(2.0);
    // Tells Qt that two pixels make one point. A 16 by 16 image rendered at 2.0 has 32 by 32
    // pixels and is still laid out as 16 by 16.
    rendered.setDevicePixelRatio(2.0);
    button.setImage(QIcon(QPixmap::fromImage(rendered)));
}

// Rows outside the table give -1, as separators do: row 2 gives 128, row 10 gives 2048 and row 11
// gives -1. The table has to agree with the captions in the constructor and the tags set in
// actionMenu_Open.
int bundleModificationRow::tagOfRow(int row)
{
    return row >= 0 && row < int(std::size(kTags)) ? kTags[row] : -1;
}

// Describes the controls as a table and lets the builder make them. The handlers store each
// control's pointer and route its events to the row's virtual methods, so a subclass can override
// them. The popup and the path label both end at 483 (360 + 123 and 67 + 416), and the name label
// ends at 348, 12 short of the popup.
bundleModificationRow::bundleModificationRow()
{
    setFrame(0, 0, 496, 44);
    setLocks(true, true, true, false);
    setTransparent(true);

    using R = bundleModificationRow;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::keep;
    using kx::ui::table::label;
    using kx::ui::table::make;
    using kx::ui::table::set;
    // Made in keyboard order: popup, button, icon, name, location.
    const kx::ui::table::Rows<R> rows = {
        {.name = "actionMenu", .left = 360, .top = 4, .width = 123, .height = 20, .lockLeft = false, .lockRight = true,
         .make = make<TWPopupMenu>(),
         .settings = set<TWPopupMenu>([](TWPopupMenu& popup) {
             // The order of these captions is fixed: actionMenu_Open addresses rows 2, 3, 4, 6 to
             // 8 and 10 by number, and tagOfRow counts the separators too.
             popup.setFontName(QStringLiteral("SmallSystem"));
             for (const QString& caption :
                  {QStringLiteral("Process normally"), QStringLiteral("-"), QStringLiteral("Inherited Entitlements"),
                   sharedStrings::kCaptionMainEntitlements(), sharedStrings::kCaptionDoNotCodeSign(), QStringLiteral("-"),
                   QStringLiteral("Delete MAS && Web"), QStringLiteral("Delete for Web"), QStringLiteral("Delete for MAS"),
                   QStringLiteral("-"), QStringLiteral("Ignore this item")})
                 popup.AddRow(caption);
             popup.setSelectedRowIndex(0);
         }),
         .handlers = [](R& r, Control& c) {
             r.mactionMenu = &as<TWPopupMenu>(c);
             r.mactionMenu->Open.attach([&r](TWPopupMenu&) { r.actionMenu_Open(); });
             r.mactionMenu->Change.attach([&r](Control&) { r.actionMenu_Change(); });
         }},
        {.name = "showInFinder", .left = 10, .top = 14, .width = 16, .height = 16, .visible = false,
         .make = make<TWPushButton>(),
         .settings = set<TWPushButton>([](TWPushButton& button) {
             button.setCaption(QString());
             button.border = Tarnkit::borderless;
         }),
         .handlers = [](R& r, Control& c) {
             r.mshowInFinder = &as<TWPushButton>(c);
             r.mshowInFinder->Open.attach([&r](TWPushButton&) { r.showInFinder_Open(); });
             r.mshowInFinder->Action.attach([&r](Control&) { r.showInFinder_Action(); });
         }},
        {.name = "fileIcon", .left = 30, .top = 6, .width = 32, .height = 32,
         .make = make<kx::ui::ImageWell>(),
         .handlers = [](R& r, Control& c) {
             r.mfileIcon = &as<kx::ui::ImageWell>(c);
             r.mfileIcon->Open.attach([&r](Control&) { r.fileIcon_Open(); });
             r.mfileIcon->MouseDown.attach([&r](Control&, int x, int y) { return r.fileIcon_MouseDown(x, y); });
         }},
        // The file's name and where it lies in the bundle.
        label<R>({.name = "fileName", .left = 67, .top = 4, .width = 281, .height = 20, .lockRight = true},
                 {.text = "Untitled"}, keep(&R::mfileName)),
        label<R>({.name = "filePath", .left = 67, .top = 20, .width = 416, .height = 20, .lockRight = true},
                 {.text = "/Contents/", .font = "SmallSystem"}, keep(&R::mfilePath)),
    };
    // The control pointers are null until this call has made the controls, so nothing above may
    // use them.
    kx::ui::table::Builder<R>(*this, "bundleModificationRow").buildAll(rows);
}

bundleModificationRow::~bundleModificationRow() = default;

void bundleModificationRow::Event_Open()
{
    TWStackViewItem::Event_Open();
    twNotificationCenter::listen(this, {kRowSourceFileSet});
}

void bundleModificationRow::Event_Close()
{
    // Stops listening before the base class closes, the reverse of Event_Open, so that no
    // notification reaches a row already closed.
    twNotificationCenter::stopListening(this);
    TWStackViewItem::Event_Close();
}

// Binds the row to an entry, which it shares and later edits in place. A null entry empties the
// path and both labels and leaves the popup's selection alone.
void bundleModificationRow::dataDictionary(const std::shared_ptr<Foundation::NSMutableDictionary>& entry)
{
    mdataDictionary = entry;
    // Selecting a row below can raise the popup's Change event. While this is set,
    // actionMenu_Change returns at once, so binding neither writes to the entry nor marks the
    // document.
    updating = true;
    // A missing option reads as 0 and selects nothing, so a fresh row stays on row 0. Other values
    // are matched against the tags that actionMenu_Open puts on the rows.
    const qint64 options = entry ? entry->value(keys::BundleModifications::kOptions.key).toInt64() : 0;
    if (options != 0)
        Tarnkit::selectViaTag(*mactionMenu, kx::Variant(options));
    path = entry ? entry->value(keys::BundleModifications::kPath.key).toString() : QString();
    // Splits at the last slash: "/Contents/Helpers/tool" gives the name "tool" and the location
    // "/Contents/Helpers/". A path ending in a slash gives an empty name and goes whole into the
    // location.
    const QString name = path.section(QLatin1Char('/'), -1);
    mfileName->setText(name);
    mfilePath->setText(path.left(path.size() - name.size()));
    // Comes after the path and name are set, because updateIcon reads both.
    updateIcon();
    updating = false;
}

// Gives the rows their pictures and tags. Row 0 gets no tag, which actionMenu_Change reads as
// option 0.
void bundleModificationRow::actionMenu_Open()
{
    if (kx::ns::Handle none = rowSizedNamedImage(QStringLiteral("NSImageNameStatusNone"), 12))
        Tarnkit::rowNSImage(*mactionMenu, 0, none);
    const kx::ns::Handle available = rowSizedNamedImage(QStringLiteral("NSImageNameStatusAvailable"), 12);
    Tarnkit::rowNSImage(*mactionMenu, 2, available);
    // Tags are stored as qint64, the same type dataDictionary searches with and actionMenu_Change
    // reads back.
    mactionMenu->setRowTagAt(2, kx::Variant(qint64(128)));
    Tarnkit::rowNSImage(*mactionMenu, 3, available);
    mactionMenu->setRowTagAt(3, kx::Variant(qint64(8)));
    // Read at every opening: the user may change the option while the program runs.
    const kx::ns::Handle partial = rowSizedNamedImage(kx::ui::Theme::instance().differentiateWithoutColor()
                                                        ? QStringLiteral("NSStatusPartiallyAvailableFlat")
                                                        : QStringLiteral("NSImageNameStatusPartiallyAvailable"),
                                                    12);
    Tarnkit::rowNSImage(*mactionMenu, 4, partial);
    mactionMenu->setRowTagAt(4, kx::Variant(qint64(32)));
    Tarnkit::rowNSImage(*mactionMenu, 10, partial);
    mactionMenu->setRowTagAt(10, kx::Variant(qint64(2048)));
    // Made once and then shared by the rows. If the image could not be made, the reference stays
    // empty and the next opening tries again.
    if (!maDeleteIcon()) {
        if (kx::ns::Object* made = AppKit::NSImage_scaleAndPadToSize(AppKit::NSImage_withName(QStringLiteral("NSToolbarDelete")), 12, 12))
            maDeleteIcon() = kx::ns::Ref<kx::ns::Object>(made);
    }
    // In caption order, not numeric order: row 6 gets 256, row 7 gets 1024 and row 8 gets 512.
    const qint64 deletions[] = {256, 1024, 512};
    for (int i = 0; i < 3; ++i) {
        Tarnkit::rowNSImage(*mactionMenu, 6 + i, kx::ns::handleOf(maDeleteIcon().get()));
        mactionMenu->setRowTagAt(6 + i, kx::Variant(deletions[i]));
    }
}

void bundleModificationRow::actionMenu_Change()
{
    // Ignores changes made by binding, and changes in a row that has no entry to write to.
    if (updating || !mdataDictionary)
        return;
    const kx::Variant tag = mactionMenu->selectedRowTag();
    // Returning to the first row stores an explicit 0 and keeps the key. dataDictionary treats
    // that the same as a missing option.
    const qint64 option = tag.isNil() ? 0 : tag.toInt64();
    mdataDictionary->value(keys::BundleModifications::kOptions.key, kx::ns::Number::withInteger(option).get());
    if (const std::shared_ptr<kestrixDocument> document = owningDocument())
        document->markAsDirty(0);
}

ShellDocumentWindow* bundleModificationRow::scriptEditor() const
{
    return dynamic_cast<ShellDocumentWindow*>(trueWindow());
}

std::shared_ptr<kestrixDocument> bundleModificationRow::owningDocument() const
{
    // The page's document wins whenever a page is set, even if it is null. The window is asked
    // only for a row without a page.
    if (UI)
        return UI->document();
    ShellDocumentWindow* window = scriptEditor();
    return window ? window->document() : nullptr;
}

// Joins the two parts without adding a separator, because path begins with one:
// /Applications/Sample.app and /Contents/Info.plist. Only the application is checked for
// existence, not the item inside it.
QString bundleModificationRow::fullPath() const
{
    ShellDocumentWindow* window = scriptEditor();
    const std::shared_ptr<kestrixDocument> document = window ? window->document() : nullptr;
    if (!document || !document->sourceApp)
        return {};
    const kx::FileItem application = document->sourceApp->file();
    if (application.isNull() || !application.exists())
        return {};
    return application.nativePath() + path;
}

void bundleModificationRow::updateIcon()
{
    // Before the image well has its native view there is nothing to draw into. fileIcon_Open calls
    // this again once it has.
    if (path.isEmpty() || !mfileIcon->handle())
        return;
    const QString full = fullPath();
    kx::ns::Object* workspace = AppKit::NSWorkspace_sharedWorkspace();
    // With a real location the workspace gives that file's own icon. Otherwise the name from the
    // label has to do, and the icon is a generic one for its type.
    const QVariant icon = full.isEmpty() ? kx::ns::sendMessage(workspace, "iconForFileType:", {mfileName->text()})
                                         : kx::ns::sendMessage(workspace, "iconForFile:", {full});
    Tarnkit::NSImage(*mfileIcon, kx::ns::handleOf(kx::ns::objectFromValue(icon)));
    // Event_MouseDown reads this visibility to decide whether its menu offers the Finder command.
    mshowInFinder->setVisible(!full.isEmpty());
}

void bundleModificationRow::fileIcon_Open()
{
    kx::ns::sendMessage(mfileIcon->handle(), "setImageFrameStyle:", {0});
    kx::ns::sendMessage(mfileIcon->handle(), "setImageScaling:", {3});
    // An image view can take dropped files by itself. This one only displays, so it gives up its
    // drag types.
    kx::ns::sendMessage(mfileIcon->handle(), "unregisterDraggedTypes");
    // Draws the icon for an entry bound before the view existed, when updateIcon had to return
    // early.
    updateIcon();
}

bool bundleModificationRow::fileIcon_MouseDown(int, int)
{
    // Leaves the press unclaimed, so a contextual click on the icon can still reach the row's own
    // menu.
    return false;
}

void bundleModificationRow::showInFinder_Open()
{
    // Borderless by its border option; the picture is scaled down to fit only.
    setButtonPicture(*mshowInFinder, QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"));
}

void bundleModificationRow::showInFinder_Action()
{
    // Worked out again at the click, since the application may have gone after the button was
    // shown.
    const QString full = fullPath();
    if (full.isEmpty())
        return;
    const kx::FileItem item(full);
    if (AppKit::Workspace* workspace = AppKit::Workspace::sharedWorkspace())
        workspace->activateFileViewerSelectingURLs(*kx::ns::Array::make({kx::ns::Url::fileURLWithPath(full, item.isFolder())}));
}

// Opens the row's menu on a contextual click and carries out the chosen command. It returns false
// in every case, so the press travels on, and the event check below stops it from opening a second
// menu.
bool bundleModificationRow::Event_MouseDown(int, int)
{
    if (!kx::ui::InputState::isContextualClick())
        return false;
    // A press the labels leave unclaimed reaches the row again on its way up;
    // one press opens one menu.
    const kx::ns::Ref<kx::ui::NativeEvent> event = kx::ui::InputState::currentEvent();
    if (event && event.get() == mlastMenuEvent.get())
        return false;
    // Set before the menu opens. Holding a reference keeps the event alive, so a later event
    // cannot reuse its address and be taken for this one.
    mlastMenuEvent = event;
    auto root = kx::ui::MenuItem::create(QString());
    if (mshowInFinder->visible()) {
        putRowMenuIcon(root->append(sharedStrings::kCaptionShowInFinder(), kx::Variant(QStringLiteral("sif"))),
                    AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate")));
        root->append(QStringLiteral("-"));
    }
    kx::ui::MenuItem* remove = root->append(QStringLiteral("Delete Modification"), kx::Variant(QStringLiteral("rem")));
    putRowMenuIcon(remove, AppKit::NSImage_withName(QStringLiteral("NSToolbarDelete")));
    Tarnkit::markAsDestructive(remove);

    setHighlighted(true);
    QPoint at;
    // The menu is placed in the row's own coordinates, so the pointer's global position is
    // converted. Without a widget it stays at 0, 0.
    if (QWidget* view = widget())
        at = view->mapFromGlobal(kx::ui::InputState::pointerPosition());
    kx::ui::MenuItem* chosen = kx::ui::ContextualMenu::popUp(*root, widget(), at);
    setHighlighted(false);
    // A menu closed without a choice gives an empty tag, which matches neither command below.
    const QString tag = chosen ? chosen->Tag().toString() : QString();
    // Presses the button instead of calling the method, so the menu and the button share one path
    // to showInFinder_Action.
    if (tag.compare(QLatin1String("sif"), Qt::CaseInsensitive) == 0)
        mshowInFinder->Push();
    else if (tag.compare(QLatin1String("rem"), Qt::CaseInsensitive) == 0)
        confirmDelete();
    return false;
}

// Asks before removing and returns at once. The highlight stays on while the popover is open, and
// deleteConfirmed turns it off.
void bundleModificationRow::confirmDelete()
{
    setHighlighted(true);
    const std::weak_ptr<kx::ui::Control> alive = guard();
    mconfirmPopover = TWConfirmDeletePopover::asking(
        {QStringLiteral("You sure you wish to remove the modification for \"") + mfileName->text() + QStringLiteral("\"?"),
         TWConfirmDeletePopover::kCaptionCannotBeUndone(), QStringLiteral("Remove Modification"),
         kx::Variant::fromGuardedObject(guard()),
         [this, alive](TWConfirmDeletePopover& source, kx::ui::PushButton& button) {
             // The row may have been removed while the question was open, so the weak reference is
             // tested first.
             if (!alive.expired())
                 deleteConfirmed(source, button);
         }});
    mconfirmPopover->showForControl(*mfileName, 3);
}

// Takes the entry out of the document's list and the row out of the view, if the delete button was
// pressed. Other answers only clear the highlight.
void bundleModificationRow::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    if (&button == popover.deleteButton() && mdataDictionary) {
        const std::shared_ptr<kestrixDocument> document = owningDocument();
        const std::shared_ptr<Foundation::NSMutableArray> list = document ? document->bundleModifications : nullptr;
        kx::ns::Array* native = list ? list->nativeArray() : nullptr;
        // This row's own entry, not an equal one before it.
        const std::uint64_t index = native ? native->indexOfObjectIdenticalTo(mdataDictionary->Handle()) : kx::ns::kNotFound;
        // A found index implies that the document and its list exist, so neither is tested again.
        // If either is missing, or the entry is no longer listed, nothing changes and the row
        // stays.
        if (index != kx::ns::kNotFound) {
            list->removeObjectAtIndex(index);
            document->markAsDirty(0);
            if (TWStackView* view = stackView())
                view->remove(this, false);
        }
    }
    setHighlighted(false);
}

void bundleModificationRow::notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&)
{
    // A new source file changes what fullPath returns, and with it the icon and the Finder
    // button's visibility.
    if (name == kRowSourceFileSet)
        updateIcon();
}

void bundleModificationRow::Event_updateColors()
{
    // Set again at each colour update, so the location label follows a change of appearance.
    mfilePath->setTextColor(macOSThemeColors::labelSecondaryColor);
    TWStackViewItem::Event_updateColors();
}
