// The icon tile's action menu: choose an image or icns file, make a document
// icon from the application icon, view or edit the icon, reveal it, and
// remove it after a confirmation.
#include "app/pages/items/bundleIcon2.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWActionButton.h"
#include "app/controls/wrappers/TWDropRing.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/PopupMenuHelpers.h"
#include "app/core/kit/ShellIconEditor.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/sharedStrings.h"
#include "app/tools/icons/icnsObject.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/windows/Window.h"

namespace {

// Each constant pairs a lookup key with its English text. The captions also serve as the menu's
// command names, because actionMenu_action compares the chosen text with them.
constexpr kx::LocalizedText kChoose("bundleIcon2.kChooseImage", "Select an image file...");
constexpr kx::LocalizedText kCreateDoc("bundleIcon2.kCaptionCreateDocIconUsingAppIcon", "Create Document Icon...");
constexpr kx::LocalizedText kViewOrEdit("bundleIcon2.kCaptionViewOrEditIcon", "View or Edit Icon");
constexpr kx::LocalizedText kRemoveThis("bundleIcon2.kCaptionRemoveThisIcon", "Remove this icon...");
// Has no lookup key, so this caption reads the same in every language. It replaces kRemoveThis for
// items inside the package, and actionMenu_action accepts either.
const QString kDeleteThis = QStringLiteral("Delete this Icon...");
// Sent by deleteConfirmed once an icon is gone. Listeners have to register under exactly this
// string.
const QString kIconMenuUpdateList = QStringLiteral("com.tarnwell.kestrix4.bundleAdditions2.UpdateList");

} // namespace

// The menu builder and the action handler both call the caption functions without an argument.
// They must resolve to the same language, or the chosen row would match no branch.
QString bundleIcon2::kChooseImage(const QString& language)
{
    return kChoose.text(language);
}
QString bundleIcon2::kCaptionCreateDocIconUsingAppIcon(const QString& language)
{
    return kCreateDoc.text(language);
}
QString bundleIcon2::kCaptionViewOrEditIcon(const QString& language)
{
    return kViewOrEdit.text(language);
}
QString bundleIcon2::kCaptionRemoveThisIcon(const QString& language)
{
    return kRemoveThis.text(language);
}

// Builds the menu anew from the tile's current state. A document icon with a file gets blank,
// choose, create, separator, view, Finder, separator, remove, so removal is row 7. The main icon
// without an item gets just the blank row and the choose row.
void bundleIcon2::actionMenu_buildMenu()
{
    TWActionButton& button = *mactionMenu;
    button.RemoveAllRows();
    button.AddRow(QString());
    button.AddRow(kChooseImage(), kx::Variant(), AppKit::NSImage_withName(QStringLiteral("NSMediaBrowserIcon")));
    // The main icon is itself the source createDocumentIcon draws from, so this row is left out
    // for it.
    if (!isMainIcon)
        button.AddRow(kCaptionCreateDocIconUsingAppIcon(), kx::Variant(), AppKit::NSImage_withName(QStringLiteral("NSToolbarCompose")));
    // With no item there is nothing to view, reveal or remove, and the code below dereferences
    // item.
    if (!item)
        return;
    button.addSeperator();
    // Offered only when there is a file to open (an item that names none has nothing to view).
    const kx::FileItem file = item->file();
    if (!file.isNull()) {
        button.AddRow(kCaptionViewOrEditIcon(), kx::Variant(), AppKit::NSImage_withName(QStringLiteral("NSImageNameIconViewTemplate")));
        button.AddRow(sharedStrings::kCaptionShowInFinder(), kx::Variant(),
                      AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate")));
    }
    button.addSeperator();
    // deleteConfirmed tests this same bit to decide whether the item also leaves the document, so
    // the caption and the effect must stay in step.
    if (Tarnkit::hasBitSet(item->options(), kxdBundleItem::kInsidePackage))
        button.AddRow(kDeleteThis, kx::Variant(), AppKit::NSImage_withName(QStringLiteral("NSToolbarDelete")));
    else
        button.AddRow(kCaptionRemoveThisIcon(), kx::Variant(), AppKit::NSImage_withName(QStringLiteral("NSCircleDelete")));
    // Has to follow the branch directly, since it marks whichever removal row was added last.
    Tarnkit::markAsDestructive(button, button.LastAddedRowIndex());
}

// Finds the command by its caption, so a new row in actionMenu_buildMenu needs a branch here too.
// Text that matches nothing, such as the blank first row, does nothing.
void bundleIcon2::actionMenu_action(const QString& caption, const kx::Variant&)
{
    if (caption == kChooseImage())
        chooseImage();
    else if (caption == kCaptionCreateDocIconUsingAppIcon())
        createDocumentIcon();
    else if (caption == kCaptionViewOrEditIcon())
        viewOrEditIcon();
    else if (caption == sharedStrings::kCaptionShowInFinder())
        Tarnkit::showInFinder(item ? item->file() : kx::FileItem());
    else if (caption == kCaptionRemoveThisIcon() || caption == kDeleteThis)
        confirmRemoval();
}

// Returns without a result: the panel's callback does the work once the user answers. An icns file
// is adopted directly, while another image goes to the editor to be turned into an icon.
void bundleIcon2::chooseImage()
{
    kx::ui::OpenPanel panel;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    // The system's icns type conforms to public.image, so this one entry admits icns files as well
    // as ordinary pictures.
    panel.allowedFileTypes = {QStringLiteral("public.image")};
    panel.message = isMainIcon ? QStringLiteral("Select Application Icon\nEither choose an ICNS file or image to create icons file with")
                              : QStringLiteral("Select document icon for \"") + mfileName->text() +
                                    QStringLiteral("\" files\nEither choose an existing ICNS file or a image file to create the icon with.");
    kx::ui::Window* window = mactionMenu->trueWindow();
    // The tile may be destroyed while the panel is open. The callback holds only this weak
    // reference and tests it before using the captured this.
    const std::weak_ptr<kx::ui::Control> alive = guard();
    kx::ui::Interaction::current()->beginOpenPanel(panel, window ? window->widget() : nullptr,
                                                   [this, alive](const kx::ui::PanelResult& result) {
                                                       // The empty list is ruled out here because first()
                                                       // below needs at least one path.
                                                       if (alive.expired() || result.response != kx::ui::ModalResponse::OK ||
                                                           result.paths.isEmpty())
                                                           return;
                                                       const kx::FileItem chosen(result.paths.first());
                                                       const FileTypes1::FileType* icns = FileTypes1::icns();
                                                       // Falls back to the literal identifier when the file
                                                       // type table has no icns entry or the entry carries
                                                       // no UTI.
                                                       const QString icnsUTI = icns && !icns->UTI.isEmpty() ? icns->UTI : QStringLiteral("com.apple.icns");
                                                       // Decided by type conformance and not by file name.
                                                       // A PNG, being public.png, fails the test and opens
                                                       // the editor with an empty string and 1.0, where
                                                       // createDocumentIcon passes "docu" and 0.5.
                                                       if (Tarnkit::UTTypeConformsTo(Tarnkit::UTI(chosen), {icnsUTI}))
                                                           setFromFile(chosen);
                                                       else
                                                           openEditorForNewIcon(chosen, QString(), 1.0);
                                                   });
}

// Starts a new document icon from the document's application icon, and explains what is needed
// when there is none.
void bundleIcon2::createDocumentIcon()
{
    const std::shared_ptr<kestrixDocument> owner = document();
    kx::FileItem icon;
    try {
        icon = owner ? owner->applicationIconFile() : kx::FileItem();
    } catch (const kx::NilObjectException&) {
        // An application whose Info.plist cannot be read has no icon to offer.
        icon = kx::FileItem();
    }
    // A null icon stands for no document, an unreadable application or no icon set. The exists
    // test adds the case of a recorded file that has since gone from disk.
    if (icon.isNull() || !icon.exists()) {
        Tarnkit::MessageDialog box;
        box.message = QStringLiteral("Please set an application icon first\n\nTo create a document icon for the application, "
                                     "please specific an application icon first.");
        box.actionButton.caption = QStringLiteral("OK");
        box.alternateButton.visible = false;
        box.cancelButton.visible = false;
        Tarnkit::showMessageDialog(box);
        return;
    }
    openEditorForNewIcon(icon, QStringLiteral("docu"), 0.5);
}

// Opens the item's icon in an editor window, or brings forward the window that already shows it.
// Each failure returns before an editor is shown.
void bundleIcon2::viewOrEditIcon()
{
    const kx::FileItem file = item ? item->file() : kx::FileItem();
    if (file.isNull())
        return;
    // Looked up first so that a file does not get a second editor beside the one already open.
    if (kx::ui::Window* open = Tarnkit::findWindowForFile(file)) {
        open->Show();
        return;
    }
    QString reason;
    // Receives reason as well as the file. The text is shown when no icon comes back, and is
    // passed to warnOfDamage when one does.
    const std::shared_ptr<icnsObject> icon = icnsObject::openICNSFile(file, reason);
    if (!icon) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to open the icon file \"") + file.name() + QStringLiteral("\"."), reason,
                             QStringLiteral("bundleIcon2.actionMenu.action"));
        return;
    }
    // The factory comes from the registry and may be unset. Calling an empty std::function would
    // throw, hence the test before the call.
    const std::function<std::shared_ptr<ShellIconEditor>()>& make = WindowRegistry::instance().iconEditor.make;
    const std::shared_ptr<ShellIconEditor> editor = make ? make() : nullptr;
    if (!editor) {
        Tarnkit::log(QStringLiteral("bundleIcon2.actionMenu.action: no icon editor is registered"));
        return;
    }
    // The editor gets its icon, file and manifest while still hidden, and showWhenReady comes
    // last.
    editor->setIcns(icon);
    editor->setFile(file);
    editor->setVisible(false);
    // Looks beside the icon for a file with the same base name: /work/Sample.icns leads to
    // /work/Sample.lumiMini. Without one, the editor's make button is hidden.
    const kx::FileItem manifest = file.parent().child(Tarnkit::nameWithoutExtension(file.name()) + QStringLiteral(".lumiMini"));
    if (manifest.exists())
        editor->setManifestFile(manifest);
    else
        editor->hideMakeButton();
    editor->showWhenReady();
    icnsObject::warnOfDamage(file, reason, QStringLiteral("bundleIcon2.actionMenu.action"));
}

// Shows the ring and asks. The ring stays up until deleteConfirmed runs, so that method must hide
// it for either answer.
void bundleIcon2::confirmRemoval()
{
    mdropRing->setCornerRadius(16);
    mdropRing->show();
    const std::weak_ptr<kx::ui::Control> alive = guard();
    mconfirmPopover = TWConfirmDeletePopover::asking(
        {QStringLiteral("Are you sure you wish to remove the icon for \"") + mfileName->text() + QStringLiteral("\"?"),
         TWConfirmDeletePopover::kCaptionCannotBeUndone(), sharedStrings::kCaptionRemove(),
         kx::Variant::fromGuardedObject(mactionMenu->guard()),
         [this, alive](TWConfirmDeletePopover& source, kx::ui::PushButton& button) {
             // The popover's answer may come after the tile is gone, so this is tested before the
             // tile is touched.
             if (!alive.expired())
                 deleteConfirmed(source, button);
         }});
    mconfirmPopover->showForControl(*miconPreview, 3);
}

// Runs for whichever button was pressed, and only the delete button removes anything.
void bundleIcon2::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    if (&button == popover.deleteButton() && item) {
        // Both removals need the item, so they come before reset() lets go of it. An item outside
        // the package skips the first and just leaves its list.
        if (Tarnkit::hasBitSet(item->options(), kxdBundleItem::kInsidePackage))
            item->removeItemFromDocument();
        if (const std::shared_ptr<kxdBundleContents> list = item->parent())
            list->remove(*item);
        item.reset();
        miconPreview->setNSImage(AppKit::NSImage_withClassicIcon(QStringLiteral("unfs")));
        // Sent after the item is cleared and the picture replaced, so a listener that looks at the
        // tile finds it already empty.
        twNotificationCenter::send(kIconMenuUpdateList);
        if (const std::shared_ptr<kestrixDocument> owner = document())
            owner->markAsDirty(0);
    }
    // Outside the condition, so that cancelling also takes the ring away.
    mdropRing->hide();
}
