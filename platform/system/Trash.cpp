#include "platform/system/Trash.h"
#include "platform/core/CLocale.h"
#include "platform/core/ReadingOpen.h"
#include "platform/core/RegularFileOpen.h"
#include "platform/system/ExclusiveRename.h"

#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/StateRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kx::system {

namespace {

QString trashSystemError(int error)
{
    return kx::systemErrorText(error);
}

// The absolute path of an item without following a link at its end.
QString itemPath(const QString& path)
{
    const QFileInfo info(path);
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return {};
    return parent == QLatin1String("/") ? '/' + info.fileName() : parent + '/' + info.fileName();
}

QString numberedName(const QString& name, int number)
{
    if (number < 2)
        return name;
    const int dot = name.lastIndexOf('.');
    if (dot <= 0)
        return name + ' ' + QString::number(number);
    return name.left(dot) + ' ' + QString::number(number) + name.mid(dot);
}

// The record folder, opened only to read beneath it (the reading open adds
// read-only access and close-on-exec), never through a link.
constexpr int kRecordFolderFlags = O_DIRECTORY | O_NOFOLLOW;

// The origin record of `trashedName` in the Trash held by `trash`, written as
// a new file in the record folder beneath it: a link or file standing at its
// name is removed first, never written through, and a record folder that is
// a link or another user's is not used.
void writeRecord(int trash, const QString& trashedName, const QString& shownPath)
{
    const QByteArray folderName(Trash::kRecordFolder);
    if (::mkdirat(trash, folderName.constData(), 0700) != 0 && errno != EEXIST)
        return;
    const int records = kx::openReadOnly(trash, folderName.constData(), kRecordFolderFlags);
    if (records < 0)
        return;
    struct stat status {};
    if (::fstat(records, &status) != 0 || status.st_uid != ::geteuid()) {
        ::close(records);
        return;
    }
    QJsonObject object;
    object.insert("path", shownPath);
    object.insert("date", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    auto made = createFreshFileIn(records, trashedName + QStringLiteral(".json"), 0600);
    ::close(records);
    if (!made)
        return;
    const int fd = made->release();
    // The record is a courtesy: failing to write it leaves the item trashed.
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        ::ftruncate(fd, 0);
    ::close(fd);
}

} // namespace

Expected<QString> Trash::folderFor(const QString& path)
{
    const QString item = itemPath(path);
    if (item.isEmpty())
        return unexpected(QStringLiteral("\"%1\": %2").arg(path, trashSystemError(ENOENT)));
    // The item's volume is its folder's: a link is trashed as itself.
    QString trash;
    const Expected<int> fd = StateRoot::openTrashFor(QFileInfo(item).path(), &trash);
    if (!fd)
        return unexpected(QStringLiteral("The Trash cannot be used: %1").arg(fd.error()));
    ::close(*fd);
    return trash;
}

namespace {

// Renames the item `name` in the folder held by `folderFd` into the Trash of
// the volume `where` is on, under its name or the next free numbered one,
// and writes its origin record there. Both sides are reached by descriptor.
Expected<QString> moveIntoTrash(int folderFd, const QString& name, const QString& where, const QString& shownPath,
                                const QString& trashedAs = {})
{
    QString trash;
    const Expected<int> trashFd = StateRoot::openTrashFor(QFileInfo(where).path(), &trash);
    if (!trashFd)
        return unexpected(QStringLiteral("Cannot move \"%1\" to the Trash: %2").arg(shownPath, trashFd.error()));
    const auto closeTrash = qScopeGuard([&] { ::close(*trashFd); });
    struct stat trashStatus {};
    struct stat itemStatus {};
    const QByteArray leaf = QFile::encodeName(name);
    if (::fstat(*trashFd, &trashStatus) == 0 && ::fstatat(folderFd, leaf.constData(), &itemStatus, AT_SYMLINK_NOFOLLOW) == 0
        && trashStatus.st_dev == itemStatus.st_dev && trashStatus.st_ino == itemStatus.st_ino)
        return unexpected(QStringLiteral("\"%1\" holds the Trash and cannot be moved into it").arg(shownPath));
    for (int number = 1; number < 10000; ++number) {
        const QString trashedName = numberedName(trashedAs.isEmpty() ? name : trashedAs, number);
        const QByteArray to = QFile::encodeName(trashedName);
        // Never replace what the Trash holds; take the next free name instead.
        const int failed = renameWithoutReplacingAt(folderFd, leaf, *trashFd, to);
        if (failed == EEXIST || failed == ENOTEMPTY)
            continue;
        if (failed == EINVAL)
            return unexpected(QStringLiteral("\"%1\" holds the Trash and cannot be moved into it").arg(shownPath));
        if (failed)
            return unexpected(QStringLiteral("Cannot move \"%1\" to the Trash: %2").arg(shownPath, trashSystemError(failed)));
        writeRecord(*trashFd, trashedName, shownPath);
        return trash + u'/' + trashedName;
    }
    return unexpected(QStringLiteral("Cannot move \"%1\" to the Trash: no free name").arg(shownPath));
}

} // namespace

Expected<QString> Trash::moveToTrash(const QString& path)
{
    const QString item = itemPath(path);
    struct stat status {};
    if (item.isEmpty() || ::lstat(item.toUtf8().constData(), &status) != 0)
        return unexpected(QStringLiteral("\"%1\": %2").arg(path, trashSystemError(item.isEmpty() ? ENOENT : errno)));
    const QFileInfo info(item);
    const int folder = kx::openReadOnly(AT_FDCWD, QFile::encodeName(info.path()).constData(), O_DIRECTORY);
    if (folder < 0)
        return unexpected(QStringLiteral("\"%1\": %2").arg(path, trashSystemError(errno)));
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
    // An item that holds the Trash (the home itself) is refused by the move.
    return moveIntoTrash(folder, info.fileName(), item, item);
}

Expected<QString> Trash::moveToTrashAt(int folderFd, const QString& name, const QString& where, const QString& shownPath,
                                       const QString& trashedAs)
{
    const QByteArray leaf = QFile::encodeName(name);
    struct stat status {};
    if (name.isEmpty() || name.contains('/') || ::fstatat(folderFd, leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return unexpected(QStringLiteral("\"%1\": %2").arg(shownPath, trashSystemError(name.isEmpty() ? ENOENT : errno)));
    return moveIntoTrash(folderFd, name, where, shownPath, trashedAs);
}

std::optional<TrashRecord> Trash::record(const QString& trashedPath)
{
    // Read beneath the item's Trash folder, never through a link.
    const QFileInfo info(trashedPath);
    const int trash = kx::openReadOnly(AT_FDCWD, QFile::encodeName(info.path()).constData(), O_DIRECTORY);
    if (trash < 0)
        return std::nullopt;
    const int records = kx::openReadOnly(trash, kRecordFolder, kRecordFolderFlags);
    ::close(trash);
    if (records < 0)
        return std::nullopt;
    QFile file;
    QString reason;
    const bool opened = openRegularFileBeneath(records, info.fileName() + QStringLiteral(".json"), file, reason);
    ::close(records);
    if (!opened)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    if (!object.contains("path"))
        return std::nullopt;
    return TrashRecord{object.value("path").toString(),
                       QDateTime::fromString(object.value("date").toString(), Qt::ISODateWithMs)};
}

Expected<QString> trashFrom(const HeldFolder& folder, const QString& name, const QString& shownPath,
                            const QString& trashedAs)
{
    // The Trash of the volume the held folder is on now, wherever its name is.
    char where[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folder.descriptor());
    const ssize_t length = ::readlink(link.constData(), where, sizeof where - 1);
    if (length <= 0) {
        // Without /proc the kernel cannot tell where the folder is now: the
        // fault is the system's, not the item's.
        const int error = errno;
        if (::access("/proc/self/fd", F_OK) != 0)
            return unexpected(QStringLiteral("Cannot move %1 to the Trash: /proc is not mounted, so where its folder is now "
                                             "cannot be told.")
                                  .arg(u'"' + shownPath + u'"'));
        return unexpected(QStringLiteral("\"%1\": %2").arg(shownPath, trashSystemError(error)));
    }
    const QString place = QFile::decodeName(QByteArray(where, int(length)));
    return Trash::moveToTrashAt(folder.descriptor(), name, place + u'/' + name, shownPath, trashedAs);
}

} // namespace kx::system
