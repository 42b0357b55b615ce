#include "shared/kit/DataFolderPlaces.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/system/StateRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DataFolderPlaces {

namespace {

using kx::system::HeldFolder;
using kx::system::StateRoot;

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

kx::Expected<HeldFolder> fromRoot(kx::Expected<HeldFolder, StateRoot::Fault> held)
{
    if (!held)
        return kx::unexpected(held.error().line);
    return std::move(*held);
}

// The held folder itself, whatever its name is now, for the calls that take
// a path (extended attributes, the walk that removes a tree).
QString reachedByDescriptor(const HeldFolder& folder)
{
    return QStringLiteral("/proc/self/fd/%1").arg(folder.descriptor());
}

// One the program writes into must be the user's own: another user's folder
// at the name is theirs to fill, not ours.
kx::Expected<HeldFolder> ownFolder(kx::Expected<HeldFolder> held)
{
    if (!held)
        return held;
    struct stat status {};
    if (::fstat(held->descriptor(), &status) != 0)
        return kx::unexpected(quoted(held->path()) + QStringLiteral(": ") + kx::systemErrorText(errno));
    if (status.st_uid != ::geteuid())
        return kx::unexpected(quoted(held->path())
                              + QStringLiteral(" is not your own folder (its owner is user %1), so nothing is written into it.")
                                    .arg(status.st_uid));
    return held;
}

} // namespace

kx::Expected<HeldFolder> hold(const kx::FileItem& folder, bool make)
{
    using Place = StateRoot::Place;
    if (folder.isNull())
        return kx::unexpected(QStringLiteral("The data folder cannot be used."));
    const QString path = QDir::cleanPath(folder.nativePath());
    const QString data = StateRoot::pathOf(Place::DataFolder);
    if (path == data)
        return fromRoot(StateRoot::open(Place::DataFolder, make));
    if (path == StateRoot::pathOf(Place::Aliases))
        return fromRoot(StateRoot::open(Place::Aliases, make));
    const QFileInfo info(path);
    const QString above = info.path();
    if (above == data)
        return fromRoot(StateRoot::openBeneath(Place::DataFolder, info.fileName(), make));
    // A folder one further down in the default data folder (a document
    // package in its Documents) lies beneath the state root's checks too;
    // any other folder is the person's choice up to its own name.
    const QFileInfo aboveInfo(above);
    kx::Expected<HeldFolder> parent = aboveInfo.path() == data
                                          ? fromRoot(StateRoot::openBeneath(Place::DataFolder, aboveInfo.fileName(), make))
                                          : HeldFolder::open(above);
    if (!parent)
        return parent;
    return ownFolder(HeldFolder::openSubFolder(*parent, info.fileName(), make));
}

kx::Expected<void> removeEntry(const HeldFolder& folder, const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String(".."))
        return kx::unexpected(quoted(name) + QStringLiteral(" names no entry of ") + quoted(folder.path()));
    auto root = kx::BeneathRoot::open(reachedByDescriptor(folder));
    if (!root)
        return kx::unexpected(quoted(folder.path()) + QStringLiteral(": ") + root.error());
    if (const auto removed = root->removeAll(name); !removed)
        return kx::unexpected(quoted(folder.path()) + QStringLiteral(": ") + removed.error());
    return {};
}

bool makePackage(const kx::FileItem& package, QString& error)
{
    const auto documents = hold(package.parent(), true);
    if (!documents) {
        error = documents.error();
        return false;
    }
    const auto made = HeldFolder::openSubFolder(*documents, package.name(), true);
    if (!made) {
        error = made.error();
        return false;
    }
    // Set on the folder just made, beneath the folder held above it.
    kx::FileItem(package).setExtensionHiddenIn(documents->descriptor(), true);
    return true;
}

bool discardImport(const kx::FileItem& package, bool makeAgain, QString& error)
{
    const auto documents = hold(package.parent(), false);
    if (!documents) {
        // No folder to hold: the import made nothing there.
        const QFileInfo above(package.parent().nativePath());
        if (!above.exists() && !above.isSymLink())
            return !makeAgain || makePackage(package, error);
        error = documents.error();
        return false;
    }
    if (const auto removed = removeEntry(*documents, package.name()); !removed) {
        error = removed.error();
        return false;
    }
    return !makeAgain || makePackage(package, error);
}

} // namespace DataFolderPlaces
