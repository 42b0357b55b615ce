// Removal at once, as the file manager does it: depth first, every entry by
// itself, links as themselves. The first entry that refuses ends the removal,
// so a failure never leaves more damage than the entries already gone.
#include "shared/kit/FileOperations.h"

#include "shared/kit/FileNames.h"

#include "platform/system/AtomicReplace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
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

std::optional<RemovalFailure> removeEntry(const QString& path)
{
    const kx::FileItem entry(path);
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return failure(path, errno);
    if (S_ISDIR(status.st_mode)) {
        // A locked folder's entries cannot be removed either; refuse before
        // touching any of them.
        if (entry.locked())
            return failure(path, EPERM);
        DIR* folder = ::opendir(QFile::encodeName(path).constData());
        if (!folder)
            return failure(path, errno);
        QStringList names;
        while (const dirent* child = ::readdir(folder)) {
            const QString name = QFile::decodeName(child->d_name);
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                names << name;
        }
        ::closedir(folder);
        for (const QString& name : names) {
            if (auto failed = removeEntry(path + QLatin1Char('/') + name))
                return failed;
        }
    }
    kx::FileItem removable(entry);
    if (!removable.remove())
        return failure(path, removable.lastErrno());
    return std::nullopt;
}

} // namespace

std::optional<RemovalFailure> removeItemAtPath(const QString& path)
{
    std::optional<RemovalFailure> failed = removeEntry(path);
    // What went may have been a staging folder: its hold would keep the volume busy.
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
