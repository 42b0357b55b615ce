#include "platform/system/Trash.h"
#include "platform/core/CLocale.h"
#include "platform/system/ExclusiveRename.h"

#include "platform/system/StandardFolders.h"
#include "platform/system/Volume.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace kx::system {

namespace {

QString trashSystemError(int error)
{
    return kx::systemErrorText(error);
}

bool makeFolder(const QString& path, mode_t mode)
{
    if (::mkdir(path.toUtf8().constData(), mode) == 0) {
        ::chmod(path.toUtf8().constData(), mode);   // the umask must not weaken the sticky bit
        return true;
    }
    return errno == EEXIST && QFileInfo(path).isDir();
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

QString recordPath(const QString& trashedPath)
{
    const QFileInfo info(trashedPath);
    return info.path() + '/' + Trash::kRecordFolder + '/' + info.fileName() + ".json";
}

} // namespace

Expected<QString> Trash::folderFor(const QString& path)
{
    const QString item = itemPath(path);
    if (item.isEmpty())
        return unexpected(QStringLiteral("\"%1\": %2").arg(path, trashSystemError(ENOENT)));
    // The item's volume is its folder's: a link is trashed as itself.
    const auto volume = Volume::containing(QFileInfo(item).path());
    if (!volume)
        return unexpected(volume.error());
    const QString home = folders::home();
    const auto homeVolume = Volume::containing(home);
    if (homeVolume && homeVolume->mountPoint() == volume->mountPoint() &&
        homeVolume->device() == volume->device()) {
        const QString trash = folders::userTrash();
        if (!makeFolder(trash, 0700))
            return unexpected(QStringLiteral("Cannot create the Trash \"%1\": %2").arg(trash, trashSystemError(errno)));
        return trash;
    }
    // As on macOS: a shared, sticky, write-only ".Trashes" with one private folder per user.
    const QString root = volume->mountPoint() == QLatin1String("/") ? QString() : volume->mountPoint();
    const QString shared = root + "/.Trashes";
    const QString own = shared + '/' + QString::number(::getuid());
    if (!makeFolder(shared, 01333) || !makeFolder(own, 0700))
        return unexpected(QStringLiteral("Cannot create the Trash \"%1\": %2").arg(own, trashSystemError(errno)));
    return own;
}

namespace {

// Renames an item into `trash` under its name or the next free numbered one,
// and writes its origin record there. `rename` answers 0 or the errno.
Expected<QString> moveIntoTrash(const QString& trash, const QString& name, const QString& shownPath,
                                const std::function<int(const QString&)>& rename)
{
    for (int number = 1; number < 10000; ++number) {
        const QString target = trash + '/' + numberedName(name, number);
        // Never replace what the Trash holds; take the next free name instead.
        if (const int failed = rename(target)) {
            if (failed == EEXIST)
                continue;
            return unexpected(QStringLiteral("Cannot move \"%1\" to the Trash: %2").arg(shownPath, trashSystemError(failed)));
        }
        // The record is a courtesy: failing to write it leaves the item trashed.
        const QString records = trash + '/' + Trash::kRecordFolder;
        if (QDir().mkpath(records)) {
            QJsonObject object;
            object.insert("path", shownPath);
            object.insert("date", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
            QSaveFile file(recordPath(target));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
                file.commit();
            }
        }
        return target;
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
    const auto trash = folderFor(item);
    if (!trash)
        return unexpected(trash.error());
    if (item == *trash || trash->startsWith(item + '/'))
        return unexpected(QStringLiteral("\"%1\" holds the Trash and cannot be moved into it").arg(path));
    return moveIntoTrash(*trash, QFileInfo(item).fileName(), item,
                         [&](const QString& target) { return renameWithoutReplacing(item, target); });
}

Expected<QString> Trash::moveToTrashAt(int folderFd, const QString& name, const QString& where, const QString& shownPath)
{
    const QByteArray leaf = QFile::encodeName(name);
    struct stat status {};
    if (name.isEmpty() || name.contains('/') || ::fstatat(folderFd, leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return unexpected(QStringLiteral("\"%1\": %2").arg(shownPath, trashSystemError(name.isEmpty() ? ENOENT : errno)));
    const auto trash = folderFor(where);
    if (!trash)
        return unexpected(trash.error());
    return moveIntoTrash(*trash, name, shownPath, [&](const QString& target) {
        const QByteArray to = QFile::encodeName(target);
        if (::renameat2(folderFd, leaf.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        struct stat existing {};
        if (::lstat(to.constData(), &existing) == 0)
            return EEXIST;
        return ::renameat(folderFd, leaf.constData(), AT_FDCWD, to.constData()) == 0 ? 0 : errno;
    });
}

std::optional<TrashRecord> Trash::record(const QString& trashedPath)
{
    QFile file(recordPath(trashedPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    if (!object.contains("path"))
        return std::nullopt;
    return TrashRecord{object.value("path").toString(),
                       QDateTime::fromString(object.value("date").toString(), Qt::ISODateWithMs)};
}

} // namespace kx::system
