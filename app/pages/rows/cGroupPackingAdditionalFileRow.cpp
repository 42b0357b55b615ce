/*
 * Shows one file entry as a row and reveals, drags or removes it. Setting the entry with `file`
 * fills the labels, settles `problem` and calls `updateIcon`, which also runs when the icon well
 * opens and when the source-file notification arrives. The button, the context menu and the
 * popover lead into `showInFinder_Action`, `confirmDelete` and `deleteConfirmed`. `isAlias` is
 * true for symbolic links too, so code that treats the two differently has to test for a link
 * first. The popover's action captures the row, so it must be cut off before the row goes.
 */
#include "app/pages/rows/cGroupPackingAdditionalFileRow.h"
#include "app/pages/rows/showOrRemoveMenu.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/FileRowParts.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/ImageConversion.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/services/icons.h"
#include "app/core/services/sharedStrings.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/GuardedReference.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuItem.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

#include <unistd.h>

namespace {

const char* const kLocationShow = "cGroupPackingAdditionalFileRow.showInFinder.Action";
const char* const kLocationDelete = "cGroupPackingAdditionalFileRow.deleteConfirmed";

// A link's destination exactly as stored (a relative one stays relative);
// empty when it cannot be read.
QString storedDestination(const QString& path)
{
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), std::size_t(buffer.size()));
    // `readlink` cuts a long destination without reporting it. A result of 4096 fills the buffer
    // and may be such a cut, so it counts as unreadable; 4095 bytes is the longest destination
    // returned. A failure gives -1, for instance when the path is not a link.
    if (length <= 0 || length >= buffer.size())
        return {};
    return QFile::decodeName(buffer.left(length));
}

kx::ns::Object* workspaceIcon(const QString& path)
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:", {path}));
}

} // namespace

cGroupPackingAdditionalFileRow::cGroupPackingAdditionalFileRow()
{
    setFrame(0, 0, 496, 44);
    setLocks(true, true, true, false);
    setTransparent(true);
    setHasBackgroundColor(false);
    setAcceptFocus(false);

    using R = cGroupPackingAdditionalFileRow;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // At the width of 496 the labels end at 67 + 385 = 452, 12 short of the remove button, which
    // ends at 480. The labels are locked to the right edge as well and stretch with the row, while
    // the button gives up its left lock and moves: at a width of 596 the labels are 485 wide and
    // the button starts at 564.
    const kx::ui::table::Rows<R> rows = {
        followLinkButtonRow(&R::mshowInFinder, &R::showInFinder_Action, false),
        {.name = "fileIcon", .left = 30, .top = 6, .width = 32, .height = 32,
         .make = make<iconWell>(),
         .handlers = [](R& r, Control& c) {
             r.mfileIcon = &as<iconWell>(c);
             // The well's own opening leaves it frameless and closed to drops.
             r.mfileIcon->Open.attach([&r](iconWell&) { r.updateIcon(); });
             r.mfileIcon->MouseDown.attach([&r](Control&, int, int) { return r.fileIcon_MouseDown(); });
         }},
        {.name = "fileName", .left = 67, .top = 4, .width = 385, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](R& r, Control& c) { r.mfileName = &as<kx::ui::Label>(c); }},
        {.name = "filePath", .left = 67, .top = 20, .width = 385, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](R& r, Control& c) {
             r.mfilePath = &as<kx::ui::Label>(c);
             r.mfilePath->setFontName(QStringLiteral("SmallSystem"));
         }},
        {.name = "removeItem", .left = 464, .top = 14, .width = 16, .height = 16, .lockLeft = false, .lockRight = true,
         .make = make<TWPushButton>(),
         .handlers = [](R& r, Control& c) {
             r.mremoveItem = &as<TWPushButton>(c);
             r.mremoveItem->border = Tarnkit::borderless;
             r.mremoveItem->Open.attach([](TWPushButton& b) { b.showImageOnly(AppKit::NSImage_withName(QStringLiteral("NSCircleDelete"))); });
             r.mremoveItem->Action.attach([&r](Control&) { r.confirmDelete(); });
         }},
    };
    // The handlers fill the control pointers during this call; before it they are null.
    kx::ui::table::Builder<R>(*this, "cGroupPackingAdditionalFileRow").buildAll(rows);
}

// The popover is shared and may outlive the row, while its action holds a plain `this`. Clearing
// the action keeps a late answer from reaching a destroyed row.
cGroupPackingAdditionalFileRow::~cGroupPackingAdditionalFileRow()
{
    if (m_popover)
        m_popover->action = nullptr;
}

bool cGroupPackingAdditionalFileRow::isSymbolicLink(const kx::FileItem& item)
{
    return !item.isNull() && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {QStringLiteral("public.symlink")});
}

// Three outcomes count as not found: no target, a target that does not exist, and a target with
// the alias's own path, which is what an alias that cannot be followed resolves to.
bool cGroupPackingAdditionalFileRow::aliasNotFound(const kx::FileItem& item)
{
    const kx::FileItem target = Tarnkit::resolvedAlias(item);
    return target.isNull() || !target.exists() || Tarnkit::sameText(target.nativePath(), item.nativePath());
}

QString cGroupPackingAdditionalFileRow::locationText(const kx::FileItem& item)
{
    if (item.isNull())
        return {};
    // Must come before the alias test, which a link would pass too, showing a resolved folder in
    // place of its stored text. A link storing "../Art/logo.png" shows just that, while an alias
    // to "/Work/Art/logo.png" shows "/Work/Art".
    if (isSymbolicLink(item))
        return storedDestination(item.nativePath());
    if (item.isAlias()) {
        if (aliasNotFound(item))
            return QStringLiteral("Not Found: ") + Tarnkit::resolvedAliasPath(item);
        return Tarnkit::resolvedAlias(item).parent().nativePath();
    }
    return Tarnkit::UTIDescription(item);
}

// `problem` has to be settled before `updateIcon`, which picks the caution picture by it. A null
// item leaves both labels as they were, hides the reveal button and shows the caution picture.
void cGroupPackingAdditionalFileRow::file(const kx::FileItem& item)
{
    updating = true;
    mfile = item;
    if (!item.isNull()) {
        mfileName->setText(item.name());
        if (!isSymbolicLink(item) && item.isAlias() && aliasNotFound(item))
            problem = true;
        mfilePath->setText(locationText(item));
    }
    updateIcon();
    updating = false;
}

void cGroupPackingAdditionalFileRow::updateIcon()
{
    // The disk is asked again at each call, so an entry that has vanished loses its reveal button.
    // `problem` changes the picture alone: an alias whose item is lost keeps the button, and
    // pressing it reports the missing item.
    const bool present = !mfile.isNull() && mfile.exists();
    mshowInFinder->setVisible(present);
    if (!present || problem)
        mfileIcon->setNSImage(icons::caution());
    else
        mfileIcon->setNSImage(workspaceIcon(mfile.nativePath()));
}

void cGroupPackingAdditionalFileRow::showInFinder_Action()
{
    if (mfile.isNull() || !mfile.exists())
        return;
    // A link is revealed itself, like a plain item; the code below follows true aliases.
    if (isSymbolicLink(mfile) || !mfile.isAlias()) {
        Tarnkit::showInFinder(mfile);
        return;
    }
    const kx::FileItem target = Tarnkit::resolvedAlias(mfile);
    // An alias that cannot be followed comes back as itself; one that leads
    // to itself resolves to its own path and is revealed.
    const QString resolvedPath = Tarnkit::resolvedAliasPath(mfile);
    // Equal paths alone do not prove a failure. If alias and target are both "/A/x" and the
    // resolved path is "/A/x" too, the entry is revealed; if the resolved path is empty, the error
    // appears.
    const bool unfollowed = !target.isNull() && Tarnkit::sameText(target.nativePath(), mfile.nativePath())
                            && resolvedPath.isEmpty();
    if (target.isNull() || !target.exists() || unfollowed) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to find original file"), resolvedPath,
                             QString::fromLatin1(kLocationShow));
        return;
    }
    Tarnkit::showInFinder(target);
}

bool cGroupPackingAdditionalFileRow::fileIcon_MouseDown()
{
    if (mfile.isNull() || !mfile.exists())
        return false;
    const int width = mfileIcon->width();
    const int height = mfileIcon->height();
    // Without a widget the ratio falls back to 1. The bitmap and its conversion to an image must
    // use the same ratio, or the drag picture would not match the size of the well.
    const double scale = widget() ? widget()->devicePixelRatioF() : 1.0;
    auto picture = kx::ui::Picture::bitmapForScale(width, height, scale);
    Tarnkit::drawNSImage(picture->Graphics(), mfileIcon->NSImage(), 0, 0, width, height, 1, 2);
    // The entry itself, also for a link or an alias: never its item.
    kx::ui::DragItem drag(mfileIcon->widget(), QRect(0, 0, width, height), picture->toQImage(scale));
    drag.setFolderItem(mfile);
    drag.Drag();
    return false;
}

bool cGroupPackingAdditionalFileRow::Event_MouseDown(int, int)
{
    if (!kx::ui::InputState::isContextualClick())
        return false;
    setHighlighted(true);
    // The call returns the chosen tag, so the highlight lasts as long as the menu. "sif" goes
    // through the button's own `Push` and so takes the same path as a click; a tag other than the
    // two tested does nothing.
    const QString tag = showOrRemoveMenu(widget(), mshowInFinder->visible());
    setHighlighted(false);
    if (tag == QLatin1String("sif"))
        mshowInFinder->Push();
    else if (tag == QLatin1String("rem"))
        confirmDelete();
    return false;
}

void cGroupPackingAdditionalFileRow::confirmDelete()
{
    setHighlighted(true);
    // An earlier question may still be around. Its action is cut before the pointer is replaced,
    // so that just the newest popover can remove the entry. The highlight set above stays until
    // `deleteConfirmed` runs.
    if (m_popover)
        m_popover->action = nullptr;
    const QString name = mfileName->text();
    // Links count as aliases here: they go at once.
    const bool alias = !mfile.isNull() && mfile.isAlias();
    m_popover = TWConfirmDeletePopover::asking(
        {QStringLiteral("Are you sure you want to remove the ") + (alias ? QStringLiteral("alias") : QStringLiteral("item")) +
             QStringLiteral(" \"") + name + QStringLiteral("\"?"),
         alias ? TWConfirmDeletePopover::kCaptionCannotBeUndone()
               : QStringLiteral("The item will be moved to the Trash, incase you change your mind."),
         sharedStrings::kCaptionRemove(), kx::ui::toVariant(*this),
         [this](TWConfirmDeletePopover& popover, kx::ui::PushButton& button) { deleteConfirmed(popover, button); }});
    m_popover->showForControl(*mfileName, 3);
}

// Handles any button of the popover, so the highlight is dropped before the button is compared. A
// failed removal shows its error and returns early, which keeps the row in the list.
void cGroupPackingAdditionalFileRow::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    setHighlighted(false);
    if (&button != popover.deleteButton() || mfile.isNull())
        return;
    QString failure;
    // Links take this branch as well. The two operations report failure differently: the deletion
    // returns false, the move to the Trash returns a null item.
    if (mfile.isAlias()) {
        if (!Tarnkit::deleteViaNSWorkspace(mfile, failure)) {
            Tarnkit::msgBoxError(QStringLiteral("There was an error removing \"") + mfile.name() + QStringLiteral("\"."),
                                 failure, QString::fromLatin1(kLocationDelete));
            return;
        }
    } else if (Tarnkit::moveToTrash(mfile, failure).isNull()) {
        Tarnkit::msgBoxError(QStringLiteral("There was an error moving \"") + mfile.name() + QStringLiteral("\" to the Trash."),
                             failure, QString::fromLatin1(kLocationDelete));
        return;
    }
    // This stays the last step, because the stack may let go of the row here and its members
    // should not be used afterwards.
    if (TWStackView* stack = stackView())
        stack->remove(this, false);
}

// Refreshes the icon and the reveal button's visibility; the labels keep what `file` gave them.
void cGroupPackingAdditionalFileRow::notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&)
{
    if (name == QLatin1String(kSourceFileSet))
        updateIcon();
}

void cGroupPackingAdditionalFileRow::Event_Open()
{
    twNotificationCenter::listen(this, {QString::fromLatin1(kSourceFileSet)});
    TWStackViewItem::Event_Open();
}

void cGroupPackingAdditionalFileRow::Event_Close()
{
    // Ends what `Event_Open` began, before the base class closes the row, so that no notification
    // arrives for a closed row.
    twNotificationCenter::stopListening(this);
    TWStackViewItem::Event_Close();
}

void cGroupPackingAdditionalFileRow::Event_updateColors()
{
    mfilePath->setTextColor(macOSThemeColors::labelSecondaryColor);
    TWStackViewItem::Event_updateColors();
}
