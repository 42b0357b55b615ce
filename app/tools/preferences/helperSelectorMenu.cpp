/*
 * Fills a popup with helper executables and repoints one shared symbolic link at the row chosen.
 * Opening builds rows that carry helper paths as their tags and selects the one the link now leads
 * to; a change reads the tag back, removes the old link and creates a new one. The link's lock
 * flag remembers the kind of choice between openings: an unlocked link selects row 0, a locked one
 * keeps the matching row. Both halves share updatingList, so that selections made while filling
 * don't rewrite the link.
 */
#include "app/tools/preferences/helperSelectorMenu.h"

#include "shared/bridge/Bundle.h"
#include "shared/bundle/XcodeToolVersion.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/system/HeldFolder.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Workspace.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/kernel/InputState.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Empty until setCopyLister fills it; fillRows then asks the workspace instead.
helperSelectorMenu::CopyLister& copyLister()
{
    static helperSelectorMenu::CopyLister lister;
    return lister;
}

// A file without an icon gives a null image back, so callers test for that before setting a row
// image.
QImage smallIcon(const QString& path)
{
    const QImage icon = AppKit::iconImageForFile(path);
    return icon.isNull() ? icon : icon.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A missing bundle gives an empty text, so a copy whose bundle can't be read still gets a row,
// with its version parts blank.
QString infoValue(const Foundation::Bundle* bundle, const QString& key)
{
    return bundle ? Tarnkit::RadoValue(bundle->objectForInfoDictionaryKey(key)).toString() : QString();
}

// Whether something is at the path, a dangling link included.
bool somethingAt(const QString& path)
{
    // lstat examines the link itself. stat would follow it and fail once the target is gone, and
    // pointLink would then try to create a link over a name still in use.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace

void helperSelectorMenu::setCopyLister(CopyLister lister)
{
    copyLister() = std::move(lister);
}

helperSelectorMenu::helperSelectorMenu() = default;

kx::FileItem helperSelectorMenu::link()
{
    return kx::FileItem(kx::system::folders::usersShared() + QStringLiteral("/kxhelper"));
}

// An executable in /Applications/Kestrix.app/Contents/MacOS gives
// /Applications/Kestrix.app/Contents/Helpers/kxhelper. cleanPath folds the ".." as text, so the
// result doesn't show that the helper exists.
QString helperSelectorMenu::ownHelperPath()
{
    const QFileInfo executable(Foundation::Bundle::mainBundle()->executablePath());
    return QDir::cleanPath(executable.absolutePath() + QStringLiteral("/../Helpers/kxhelper"));
}

QString helperSelectorMenu::executableVersion(const kx::FileItem& file)
{
    if (file.isNull() || !file.exists())
        return QStringLiteral("Not Found");
    return Xcodecheck::toolVersion(file);
}

void helperSelectorMenu::Event_Open()
{
    fillRows();
    kx::ui::PopupMenu::Event_Open();
}

void helperSelectorMenu::Event_Change()
{
    pointLink();
    kx::ui::PopupMenu::Event_Change();
}

void helperSelectorMenu::fillRows()
{
    // Set before the first row changes, because selecting a row may raise Event_Change, and
    // pointLink must not act on that.
    updatingList = true;
    DeleteAllRows();

    // Must stay row 0: pointLink leaves the link unlocked for that index alone, and the end of
    // this method selects it for an unlocked link.
    AddRow(QStringLiteral("Automatic"), kx::Variant(ownHelperPath()));
    setRowHelpTag(0, kAutomaticTooltip);
    setRowImage(0, kx::ui::ImageCatalogue::named(QStringLiteral("NSStatusAvailable")).image(QSizeF(16, 16), 2.0));
    // The separator takes index 1, so the listed copies start at 2; the test for an unmatched link
    // below counts on this.
    AddRow(QStringLiteral("-"));

    const kx::FileItem theLink = link();
    // canonicalFilePath is empty for a dangling link, so a broken link is treated like none: no
    // row is matched and none is added for it.
    const QString target = somethingAt(theLink.nativePath()) ? QFileInfo(theLink.nativePath()).canonicalFilePath() : QString();

    const QString identifier = Foundation::Bundle::mainBundle()->bundleIdentifier();
    QString failure;
    QStringList copies;
    if (copyLister())
        copies = copyLister()(identifier, failure);
    else
        copies = kx::system::workspace::applicationsForBundleIdentifier(identifier,
                                                                         Foundation::Bundle::mainBundle()->bundlePath());
    if (!failure.isEmpty()) {
        AddRow(kListingFailed + failure);
        setSelectedRowIndex(RowCount() - 1);
        // updatingList stays set: later choices are ignored until the window opens again.
        return;
    }

    for (const QString& path : copies) {
        const kx::ns::Ref<Foundation::Bundle> bundle = Foundation::Bundle::bundleWithPath(path);
        const QString name = Tarnkit::nameWithoutExtension(path.section(QLatin1Char('/'), -1));
        // A copy at /Applications/Kestrix.app with short version 2.1 and version 210 reads
        // "Kestrix - 2.1 (210)". The row's tag is the helper inside the copy, not the copy itself.
        AddRow(name + QStringLiteral(" - ") + infoValue(bundle.get(), QStringLiteral("CFBundleShortVersionString"))
                   + QStringLiteral(" (") + infoValue(bundle.get(), QStringLiteral("CFBundleVersion")) + QLatin1Char(')'),
               kx::Variant(path + QStringLiteral("/Contents/Helpers/kxhelper")));
        const int row = RowCount() - 1;
        setRowHelpTag(row, Tarnkit::prettyPath(path));
        if (const QImage icon = smallIcon(path); !icon.isNull())
            setRowImage(row, icon);
        // The target is resolved: so is the copy's path, and only a whole
        // folder name matches ("Kestrix.app" is no prefix of "Kestrix.app 2").
        const QString copy = QFileInfo(path).canonicalFilePath();
        if (!target.isEmpty() && !copy.isEmpty() && (target == copy || target.startsWith(copy + QLatin1Char('/'))))
            setSelectedRowIndex(row);
    }

    // A selection below 2 means no listed copy matched, as 0 and 1 are the fixed rows. The link's
    // present target then gets its own row, tagged with the resolved path.
    if (!target.isEmpty() && selectedRowIndex() < 2) {
        AddRow(Tarnkit::nameWithoutExtension(target.section(QLatin1Char('/'), -1)) + QStringLiteral(" - ")
                   + executableVersion(theLink),
               kx::Variant(target));
        const int row = RowCount() - 1;
        setRowHelpTag(row, Tarnkit::prettyPath(target));
        if (const QImage icon = smallIcon(target); !icon.isNull())
            setRowImage(row, icon);
        setSelectedRowIndex(row);
    }

    // Overrides any match made above: an unlocked link counts as Automatic even when it leads into
    // a listed copy.
    if (!theLink.locked())
        setSelectedRowIndex(0);
    updatingList = false;
}

// All checks on the target come before the link is touched, so a bad choice leaves the old link in
// place. After that the order is unlock, remove, create, lock, and a reported error ends the
// sequence where it stands.
void helperSelectorMenu::pointLink()
{
    if (updatingList)
        return;
    const int selected = selectedRowIndex();
    if (selected < 0)
        return;
    const QString targetPath = RowTagAt(selected).toString();
    // Row 0 leaves the new link unlocked; any other row locks it, which is how fillRows later
    // tells the two apart.
    const bool lockAfterwards = selected != 0;

    const kx::FileItem target = targetPath.isEmpty() ? kx::FileItem() : kx::FileItem::resolvingAlias(targetPath);
    // With Option held the choice only reveals the item in the Finder; the link keeps its target
    // and lock.
    if (kx::ui::InputState::optionKey()) {
        Tarnkit::showInFinder(target);
        return;
    }
    if (target.isNull()) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to get to the item"), targetPath, kLocation);
        return;
    }
    if (!target.exists()) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to check the item"), targetPath, kLocation);
        return;
    }

    kx::FileItem theLink = link();
    // The link's lock is set beneath its folder held, so it stays the lock
    // of what stands at the link's name there.
    const auto shared = kx::system::HeldFolder::open(theLink.parent().nativePath());
    if (!shared) {
        Tarnkit::msgBoxError(QStringLiteral("There was an error creating the helper link"), shared.error(), kLocation);
        return;
    }
    // macOS refuses to remove a locked item, so the lock has to go before the deletion.
    if (theLink.locked())
        theLink.setLockedIn(shared->descriptor(), false);
    if (somethingAt(theLink.nativePath())) {
        // The link itself goes (FileItem never follows the last link of a path).
        QString error;
        if (!Tarnkit::deleteViaNSWorkspace(theLink, error)) {
            Tarnkit::msgBoxError(QStringLiteral("There was an error removing the existing helper link"), error, kLocation);
            return;
        }
    }
    QString error;
    if (!Tarnkit::createSymbolicLinkIn(*shared, theLink.name(), target.nativePath(), error)) {
        Tarnkit::msgBoxError(QStringLiteral("There was an error creating the helper link"), error, kLocation);
        return;
    }
    // Last, since the lock belongs to the link just created and the removed one took its own flag
    // with it.
    theLink.setLockedIn(shared->descriptor(), lockAfterwards);
}
