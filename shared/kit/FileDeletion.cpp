// Removal at once, as the file manager does it: depth first, every entry by
// itself, links as themselves. The first entry that refuses ends the removal,
// so a failure never leaves more damage than the entries already gone.
#include "shared/kit/FileOperations.h"

#include "shared/kit/FileNames.h"

#include "platform/system/AtomicReplace.h"
#include "platform/system/HeldFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace Tarnkit {

namespace {

RemovalFailure failure(const QString& path, int errorNumber)
{
    const QString name = QFileInfo(path).fileName();
    QString description;
    if (errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS)
        description = QStringLiteral("\u201C%1\u201D couldn\u2019t be removed because you don\u2019t have permission to access it.")
                          .arg(name);
    else if (errorNumber == ENOENT)
        description = QStringLiteral("\u201C%1\u201D couldn\u2019t be removed because it doesn\u2019t exist.").arg(name);
    else
        description = QStringLiteral("\u201C%1\u201D couldn\u2019t be removed.").arg(name);
    return {errorNumber, description};
}

// The entry `path` names, beneath `folder` (its parent, held): each folder
// on the way down is held as it is entered, never through a link, so a
// folder swapped for a link during the removal is removed as the link and
// what it leads to stays.
std::optional<RemovalFailure> removeEntry(const kx::system::HeldFolder& folder, const QString& path)
{
    kx::FileItem entry(path);
    const QString name = entry.name();
    struct stat status {};
    if (::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return failure(path, errno);
    if (S_ISDIR(status.st_mode)) {
        // A locked folder's entries cannot be removed either; refuse before
        // touching any of them.
        if (kx::FileItem(QStringLiteral("/proc/self/fd/%1/").arg(folder.descriptor()) + name).locked())
            return failure(path, EPERM);
        errno = 0;
        const auto held = kx::system::HeldFolder::openSubFolder(folder, name);
        const int openError = errno ? errno : EIO;
        // Swapped for a link since it was looked at: the link goes, as itself.
        if (!held && !S_ISLNK(folder.kindOf(name)))
            return failure(path, openError);
        const auto names = held ? held->entryNames() : kx::Expected<QStringList>(QStringList());
        if (!names)
            return failure(path, errno ? errno : EIO);
        for (const QString& child : *names) {
            if (auto failed = removeEntry(*held, path + QLatin1Char('/') + child))
                return failed;
        }
    }
    if (!entry.removeIn(folder.descriptor()))
        return failure(path, entry.lastErrno());
    return std::nullopt;
}

} // namespace

std::optional<RemovalFailure> removeItemAtPath(const QString& path)
{
    const kx::FileItem item(path);
    if (item.isNull() || item.parent().isNull())
        return failure(path, EINVAL);
    errno = 0;
    const auto parent = kx::system::HeldFolder::open(item.parent().nativePath());
    if (!parent) {
        // A folder that is not there says so as the file manager does; any
        // other refusal of the hold (a link others could have put on the way)
        // in the hold's own words.
        const int error = errno ? errno : EPERM;
        if (error == ENOENT || error == ENOTDIR)
            return failure(path, ENOENT);
        return RemovalFailure{error, parent.error()};
    }
    std::optional<RemovalFailure> failed = removeEntry(*parent, item.nativePath());
    // What went may have been a staging folder: its hold would keep the volume busy.
    kx::system::letGoOfRemovedStagingFolders();
    return failed;
}

std::optional<RemovalFailure> removeItemIn(const kx::system::HeldFolder& folder, const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/'))
        return failure(folder.path() + u'/' + name, EINVAL);
    std::optional<RemovalFailure> failed = removeEntry(folder, folder.path() + u'/' + name);
    kx::system::letGoOfRemovedStagingFolders();
    return failed;
}

bool deleteViaNSWorkspace(const kx::FileItem& item, QString& error)
{
    requireItem(item, "Tarnkit.deleteViaNSWorkspace");
    if (const auto failed = removeItemAtPath(item.nativePath())) {
        error = failed->description;
        return false;
    }
    return true;
}

} // namespace Tarnkit
