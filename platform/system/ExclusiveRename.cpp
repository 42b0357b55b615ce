/*
 * Renames in one exclusive kernel step where that is offered, and otherwise tests the destination
 * name before a plain rename.
 */
#include "platform/system/ExclusiveRename.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace kx::system {

int renameWithoutReplacingAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two errors are taken to mean the exclusive form is unavailable; any other, EEXIST
    // included, is the final answer.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // Not following makes a dangling link count as an existing item.
    struct stat existing {};
    if (::fstatat(toFolder, to.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0 ? 0 : errno;
}

int renameWithoutReplacing(const QString& from, const QString& to)
{
    return renameWithoutReplacingAt(AT_FDCWD, QFile::encodeName(from), AT_FDCWD, QFile::encodeName(to));
}

} // namespace kx::system
