// The data folder group of the preferences window: the path it shows and its
// five buttons (reveal, move with the content, link to an existing folder,
// create a new one, go back to the default place). Every dialog is a sheet on
// the window and the handler waits for it. The setting itself belongs to the
// application (PreferencesShell); its change reaches the path field through
// the bus.
#include "app/tools/preferences/Preferences.h"

#include "app/tools/preferences/PreferencesShell.h"

#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/SameFile.h"

#include "platform/core/MessageDialog.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/ExclusiveRename.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/Volume.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"
#include "platform/ui/interaction/SavePanel.h"

#include <QDir>

namespace {

const QString kMoveLocation = QStringLiteral("Preferences.dataFolderMove.Action");
const QString kMoveFailed = QStringLiteral("There was an error that prevented the data folder from being moved.");
const QString kUpgradeFailed = QStringLiteral("There was a problem upgrading the document structure");

PreferencesShell& preferencesShell()
{
    return PreferencesShell::instance();
}

kx::FileItem currentDataFolder()
{
    return preferencesShell().dataFolder ? preferencesShell().dataFolder() : kx::FileItem();
}

void storeDataFolder(const kx::FileItem& folder)
{
    if (preferencesShell().setDataFolder)
        preferencesShell().setDataFolder(folder);
    else
        Tarnkit::log(QStringLiteral("Preferences: no data folder setting to store"));
}

// The upgrade of whatever folder the setting now gives; its failure shown.
void upgradeStructure(const QString& location)
{
    if (!preferencesShell().upgradeDocumentStructure)
        return;
    QString reason;
    if (!preferencesShell().upgradeDocumentStructure(reason))
        Tarnkit::msgBoxError(kUpgradeFailed, reason, location);
}

// The folder chosen in a folder panel; none when nothing was chosen.
kx::FileItem chooseFolder(QWidget* parent, const QString& message, const QString& action)
{
    kx::ui::OpenPanel panel;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.message = message;
    panel.prompt = action;
    const std::optional<QString> chosen = kx::ui::Interaction::openPathChosen(panel, parent);
    if (!chosen)
        return {};
    return kx::FileItem(*chosen);
}

// The volume identifier of an existing item, or the reason it cannot be read.
kx::Expected<QString> volumeIdentifier(const kx::FileItem& item)
{
    const auto volume = kx::system::Volume::containing(item.nativePath());
    if (!volume)
        return kx::unexpected(volume.error());
    const auto value = volume->resourceValue(QStringLiteral("NSURLVolumeIdentifierKey"));
    if (!value)
        return kx::unexpected(value.error());
    return value->toString();
}

// Whether the destination is the folder itself or lies inside it (by file
// identity, so a link to either counts).
bool liesInside(const kx::FileItem& destination, const kx::FileItem& folder)
{
    for (kx::FileItem step = destination; !step.isNull(); step = step.parent())
        if (Tarnkit::sameFile(step, folder))
            return true;
    return false;
}

} // namespace

void Preferences::showMessage(const QString& message, const QString& explanation)
{
    kx::MessageDialog box;
    box.message = message;
    box.explanation = explanation;
    box.actionButton = {QStringLiteral("OK"), true};
    kx::ui::Interaction::current()->showMessageDialog(box, widget());
}

bool Preferences::confirm(const QString& message, const QString& explanation, const QString& action)
{
    kx::MessageDialog box;
    box.message = message;
    box.explanation = explanation;
    box.actionButton = {action, true};
    box.cancelButton = {QStringLiteral("Cancel"), true};
    return kx::ui::Interaction::current()->showMessageDialog(box, widget()) == kx::MessageDialog::Button::Action;
}

void Preferences::displayCurrentLocation()
{
    if (const kx::FileItem folder = currentDataFolder(); !folder.isNull())
        dataPath().setText(folder.nativePath());
}

void Preferences::showInFinder_Open()
{
    kx::ui::PushButton& reveal = button("showInFinder");
    reveal.setBordered(false);
    reveal.setImage(kx::ui::ImageCatalogue::named(
                        kx::ui::ImageCatalogue::imageNameConstant(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate")))
                        .icon());
}

void Preferences::showInFinder_Action()
{
    // The path shown, not a fresh read of the setting.
    const QString path = dataPath().text();
    if (!path.isEmpty())
        Tarnkit::showInFinder(kx::FileItem(path));
}

void Preferences::dataFolderMove_Action()
{
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack()) {
        if (preferencesShell().isDocumentWindow && preferencesShell().isDocumentWindow(*window)) {
            showMessage(QStringLiteral("Please save your Kestrix documents and close their windows before procedding."),
                        QStringLiteral("To prevent against duplication and lost data, please ensure that any open Kestrix "
                                       "documents are saved. Please manually close their windows before trying again.\n\n"
                                       "We don't automatically do this, just to be on the safe side."));
            return;
        }
    }
    if (!confirm(QStringLiteral("Are you sure you want to move the Kestrix data folder?"),
                 QStringLiteral("Moving the Kestrix Data folder, may result in \"Recent Items\" not working or other "
                                "issues that we can't think of right now, so we would like you to be absolutely sure "
                                "that this is something you want to do."),
                 QStringLiteral("Move")))
        return;
    const kx::FileItem destination =
        chooseFolder(widget(), QStringLiteral("Select a location to move the Kestrix datafolder too"), QStringLiteral("Move"));
    if (destination.isNull())
        return;
    if (!destination.isWriteable() || !destination.isReadable()) {
        showMessage(QStringLiteral("Cannot move the data folder to the selected location"),
                    QStringLiteral("The permissions prevent Kestrix from reading or writing to this location \"")
                        + destination.nativePath() + QStringLiteral("\"."));
        return;
    }
    const kx::FileItem current = currentDataFolder();
    if (current.isNull())
        return;
    // A folder cannot go into itself: the rename fails obscurely and the copy never ends.
    if (liesInside(destination, current)) {
        Tarnkit::msgBoxError(kMoveFailed, QStringLiteral("The new location lies inside the data folder."), kMoveLocation);
        return;
    }
    const auto currentVolume = volumeIdentifier(current);
    if (!currentVolume) {
        Tarnkit::msgBoxError(QStringLiteral("Move cannot happen as we cannot check the current datafolder's volume"),
                             currentVolume.error(), kMoveLocation);
        return;
    }
    const auto destinationVolume = volumeIdentifier(destination);
    if (!destinationVolume) {
        Tarnkit::msgBoxError(QStringLiteral("Move cannot happen as we cannot check the new location's volume"),
                             destinationVolume.error(), kMoveLocation);
        return;
    }

    if (*currentVolume == *destinationVolume) {
        Tarnkit::log(QStringLiteral("Preferences.dataFolderMove.Action same volume"));
        const kx::FileItem moved = destination.child(current.name());
        int code = 0;
        // A plain rename would replace an empty folder of that name; the move must fail as it does on macOS.
        if (const int injected = kx::FileItem::injectedFault(QStringLiteral("write"), moved.nativePath()))
            code = kx::FileItem::errorCodeForErrno(injected);
        else
            code = kx::FileItem::errorCodeForErrno(
                kx::system::renameWithoutReplacing(current.nativePath(), moved.nativePath()));
        if (code != 0) {
            Tarnkit::msgBoxError(kMoveFailed, QString::number(code), kMoveLocation);
            return;
        }
        storeDataFolder(moved);
        return;
    }

    Tarnkit::log(QStringLiteral("Preferences.dataFolderMove.Action not the same volume"));
    kx::FileItem target = destination.child(current.name());
    const bool madeTarget = !target.exists();
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList there = madeTarget ? QStringList() : QDir(target.nativePath()).entryList(everything);
    // Made beneath the chosen folder, held: a link put at the chosen folder's
    // name or at the new place's is never made in.
    if (madeTarget) {
        const auto chosen = kx::system::HeldFolder::open(destination.nativePath());
        if (!chosen) {
            Tarnkit::msgBoxError(kMoveFailed, chosen.error(), kMoveLocation);
            return;
        }
        target.createFolderIn(chosen->descriptor());
    }
    QString output;
    if (!Tarnkit::copyFolderitemTo(current, target, QString(), output)) {
        // The half-made copy goes (a full volume stops it part-way): the folder
        // this move made, or what the copy added to one that was there.
        if (madeTarget) {
            kx::system::removeTree(target.nativePath());
        } else {
            for (const QString& name : QDir(target.nativePath()).entryList(everything))
                if (!there.contains(name))
                    kx::system::removeTree(target.child(name).nativePath());
        }
        Tarnkit::msgBoxError(kMoveFailed, output, kMoveLocation);
        return;
    }
    storeDataFolder(target);
    QString ignored;
    (void)Tarnkit::moveToTrash(current, ignored);
}

void Preferences::dataFolderLink_Action()
{
    const kx::FileItem chosen = chooseFolder(widget(), QStringLiteral("Select the location of an existing Kestrix Data folder"),
                                             QStringLiteral("Use this folder"));
    if (chosen.isNull())
        return;
    storeDataFolder(chosen);
    upgradeStructure(QStringLiteral("Preferences.dataFolderLink.Action"));
}

void Preferences::dataFolderCreate_Action()
{
    kx::ui::SavePanel panel;
    panel.message = QStringLiteral("Please choose the name and location for the new Kestrix 4 data folder");
    panel.nameFieldStringValue = QStringLiteral("Kestrix 4 Data");
    panel.prompt = QStringLiteral("Create");
    const std::optional<QString> chosen = kx::ui::Interaction::savePathChosen(panel, widget());
    if (!chosen)
        return;
    kx::FileItem folder(*chosen);
    // Made beneath the folder the person chose it in, held.
    if (!folder.exists()) {
        if (const auto above = kx::system::HeldFolder::open(folder.parent().nativePath()))
            folder.createFolderIn(above->descriptor());
    }
    storeDataFolder(folder);
}

void Preferences::dataFolderDefault_Action()
{
    if (!confirm(QStringLiteral("Are you sure you want to revert to the default location?"),
                 QStringLiteral("Reverting to the default location, will make Kestrix 4 forget any custom location for "
                                "it's settings. The settings themselves won't be removed, but Kestrix 4 will no longer "
                                "have access to those settings until the location is re-linked."),
                 QStringLiteral("Revert")))
        return;
    storeDataFolder(kx::FileItem());
    upgradeStructure(QStringLiteral("Preferences.dataFolderDefault.Action"));
}
