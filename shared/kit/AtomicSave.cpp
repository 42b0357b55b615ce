#include "shared/kit/AtomicSave.h"

#include "platform/core/CLocale.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/WriteFully.h"
#include "shared/bridge/FileManager.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/system/AtomicReplace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace Tarnkit {

namespace {

QString systemText(int error)
{
    return kx::systemErrorText(error);
}

// The errno with which the existing folder that is to hold `path` refuses new
// names in it (a read-only volume, no write permission); 0 when it takes
// them or is not there yet.
int folderRefusesWriting(const QString& path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return 0;
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return 0;
    return errno == EROFS || errno == EACCES || errno == EPERM ? errno : 0;
}

// Writes all of `bytes` to a new file at `path`: 0, or the errno of the
// step that failed (a short write on a full volume is ENOSPC).
int writeNewFile(const QString& path, const QByteArray& bytes)
{
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("write"), path))
        return fault;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    if (const int error = kx::writeFully(fd, bytes)) {
        ::close(fd);
        return error;
    }
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    return ::close(fd) == 0 ? 0 : errno;
}

// Copies all of `from` (from its start) over `to` from its start and cuts `to`
// to that length, made durable: 0 or the errno of the step that failed.
int copyContent(int from, int to)
{
    QByteArray buffer(1 << 16, '\0');
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), size_t(buffer.size()), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        if (const int error = kx::writeFullyAt(to, QByteArrayView(buffer.constData(), got), offset))
            return error;
        offset += got;
    }
    if (::ftruncate(to, offset) != 0)
        return errno;
    if (::fsync(to) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

// The new content of `staged` written into the file at `destination` itself,
// which has other names. Its old content is first copied whole into
// `folder` (the save's own staging folder) and put back should the write
// fail; should that fail too, the copy is given to the person beside the
// file and the error says where. Empty, or why the file keeps its content;
// what the written file could not keep goes to `notKept`.
QString writeInPlace(const QString& destination, const QString& staged, const kx::FileItem& folder, QStringList* notKept)
{
    const kx::FileDescriptor in(::open(QFile::encodeName(staged).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return systemText(errno);
    const kx::FileDescriptor out(::open(QFile::encodeName(destination).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (out.get() < 0)
        return systemText(errno);
    struct stat target {};
    if (::fstat(out.get(), &target) != 0)
        return systemText(errno);
    if (!S_ISREG(target.st_mode))
        return QStringLiteral("it is no longer a plain file");

    const QString asideName = kx::system::backupNameFor(QFileInfo(destination).fileName());
    const QString asidePath = folder.child(asideName).nativePath();
    {
        const kx::FileDescriptor aside(::open(QFile::encodeName(asidePath).constData(),
                                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (aside.get() < 0)
            return QStringLiteral("no copy of it could be made first: %1").arg(systemText(errno));
        if (const int failed = copyContent(out.get(), aside.get())) {
            ::unlink(QFile::encodeName(asidePath).constData());
            return QStringLiteral("no copy of it could be made first: %1").arg(systemText(failed));
        }
        if (const int failed = copyContent(in.get(), out.get())) {
            if (copyContent(aside.get(), out.get()) != 0) {
                const QString kept = kx::system::keepStagingFolder(
                    folder.nativePath(), QFileInfo(destination).fileName() + QStringLiteral(" (before the save)"));
                return QStringLiteral("%1, and its old content could not be put back: it is kept in \"%2\"")
                    .arg(systemText(failed), kept + QLatin1Char('/') + asideName);
            }
            ::unlink(QFile::encodeName(asidePath).constData());
            return systemText(failed);
        }
    }
    ::unlink(QFile::encodeName(asidePath).constData());
    // Written to by this user, the file may have lost its set-id bits to the
    // kernel: they are its owner's to give back, as they were. One not in
    // the file's group cannot give its set-group-id bit back: that is said.
    struct stat written {};
    if (::fstat(out.get(), &written) == 0 && (written.st_mode & 07777) != (target.st_mode & 07777)) {
        ::fchmod(out.get(), target.st_mode & 07777);
        if (::fstat(out.get(), &written) == 0 && (written.st_mode & 06000) != (target.st_mode & 06000) && notKept)
            notKept->append(QStringLiteral("its set-id permissions"));
    }
    return {};
}

// The number of names of the plain file at `path`; 0 when it is none.
nlink_t namesOf(const QString& path)
{
    struct stat item {};
    if (::lstat(QFile::encodeName(path).constData(), &item) != 0 || !S_ISREG(item.st_mode))
        return 0;
    return item.st_nlink;
}

} // namespace

kx::FileItem atomicSaveLocation(const kx::FileItem& destination, bool create, QString& error)
{
    Q_UNUSED(create);
    kx::ns::Ref<kx::ns::Url> url;
    if (destination) {
        url = NSURL(destination);
    } else {
        const auto desktops = Foundation::FileManager::defaultManager()->URLsForDirectory(
            Foundation::FileManager::NSDesktopDirectory, Foundation::FileManager::NSUserDomainMask);
        if (desktops && desktops->count() > 0)
            url = kx::ns::refCast<kx::ns::Url>(desktops->objectAtIndex(0));
    }
    if (!url || !url->isFileURL()) {
        error = QStringLiteral("Destination: ") + QStringLiteral("The requested folder could not be found.");
        return {};
    }

    const QString path = url->path();
    kx::Expected<QString> folder = kx::unexpected(QString());
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("create"), path)) {
        folder = kx::unexpected(systemText(fault));
    } else if (const int refused = destination ? folderRefusesWriting(path) : 0) {
        // Staging elsewhere would only end in a swap the folder refuses (on a
        // read-only mount as "Invalid cross-device link"), with the complete
        // copy left behind: the folder's own refusal is the reason to give.
        error = QStringLiteral("Destination: ") + systemText(refused);
        return {};
    } else {
        folder = kx::system::itemReplacementFolder(path);
    }
    if (!folder) {
        error = QStringLiteral("Temp: ") + folder.error();
        if (useDetailedLogging)
            log(QStringLiteral("Tarnkit.atomicSaveLocation ") + folder.error() + QStringLiteral(" (") + path
                + QStringLiteral(")"));
        return {};
    }
    return kx::FileItem(*folder);
}

bool atomicSaveReplace(const kx::FileItem& destination, const kx::FileItem& newItem, QString& error, bool removeFolder,
                       OtherNames otherNames, QStringList* notKept)
{
    if (notKept)
        notKept->clear();
    requireItem(newItem, "Tarnkit.atomicSaveReplace");
    const kx::FileItem folder = newItem.parent();
    requireItem(destination, "Tarnkit.atomicSaveReplace");

    kx::Expected<void> swapped = kx::unexpected(QString());
    // A file the person opened keeps what a new file could not take from it
    // (its other names, its owner, its group, its set-id bits, an attribute):
    // it is written in place instead.
    bool inPlace = false;
    QStringList unkept;
    if (otherNames == OtherNames::Keep && namesOf(newItem.nativePath()) == 1) {
        const nlink_t names = namesOf(destination.nativePath());
        if (names == 1)
            unkept = kx::system::giveWhatWasThere(destination.nativePath(), newItem.nativePath());
        inPlace = names > 1 || !unkept.isEmpty();
    }
    const auto replace = [&] {
        // The swap gives the new file what the old one had besides content.
        swapped = kx::system::replaceItem(destination.nativePath(), newItem.nativePath(),
                                          kx::system::backupNameFor(newItem.name()));
    };
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("write"), destination.nativePath())) {
        swapped = kx::unexpected(systemText(fault));
    } else if (inPlace) {
        const QString path = destination.nativePath();
        const bool writable = ::access(QFile::encodeName(path).constData(), W_OK) == 0;
        if (!unkept.isEmpty() && namesOf(path) == 1 && !writable) {
            // Not this user's to write, only to replace (the window asked
            // first): the new file has what it could be given, and the
            // caller tells the person what it has not.
            replace();
            if (swapped) {
                log(QStringLiteral("Saved \"%1\" as a new file without %2: the file could not be written in place")
                        .arg(path, unkept.join(QStringLiteral(", "))));
                if (notKept)
                    *notKept = unkept;
            }
        } else if (const QString failed = writeInPlace(path, newItem.nativePath(), folder, notKept); !failed.isEmpty()) {
            swapped = kx::unexpected(failed);
        } else {
            swapped = {};
            kx::system::removeTree(newItem.nativePath());   // its content is in the file now
        }
    } else {
        replace();
    }
    if (!swapped) {
        // The new item and its folder stay: they hold the only complete copy.
        error = swapped.error();
        return false;
    }
    if (removeFolder && folder) {
        kx::FileItem emptied = folder;
        emptied.remove();   // only an empty folder goes; its failure is of no concern here
        kx::system::letGoOfRemovedStagingFolders();
    }
    return true;
}

bool atomicSaveBytes(const kx::FileItem& destination, const QByteArray& bytes, QString& error, OtherNames otherNames,
                     QStringList* notKept)
{
    requireItem(destination, "Tarnkit.atomicSaveBytes");
    QString reason;
    const kx::FileItem folder = atomicSaveLocation(destination, true, reason);
    if (folder.isNull()) {
        error = reason.section(QStringLiteral(": "), 1);
        if (error.isEmpty())
            error = reason;
        return false;
    }
    const kx::FileItem temporary = folder.child(destination.name());
    if (const int failed = writeNewFile(temporary.nativePath(), bytes)) {
        error = systemText(failed);
        atomicSaveDiscard(temporary);
        return false;
    }
    if (!atomicSaveReplace(destination, temporary, reason, true, otherNames, notKept)) {
        // The caller still holds the bytes: a kept copy would only be litter.
        error = reason;
        atomicSaveDiscard(temporary);
        return false;
    }
    return true;
}

bool mayChangeInPlace(const kx::FileItem& file)
{
    if (file.isNull())
        return false;
    const QByteArray path = QFile::encodeName(file.nativePath());
    struct stat item {};
    if (::stat(path.constData(), &item) != 0)
        return errno == ENOENT;
    if (file.locked())
        return false;
    struct statvfs volume {};
    if (::statvfs(path.constData(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return false;
    const uid_t user = ::geteuid();
    if (item.st_uid == user)
        return item.st_mode & S_IWUSR;
    bool member = item.st_gid == ::getegid();
    if (!member) {
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(size_t(std::max(count, 0)));
        if (count > 0 && ::getgroups(count, groups.data()) == count)
            member = std::find(groups.begin(), groups.end(), item.st_gid) != groups.end();
    }
    if (member)
        return item.st_mode & S_IWGRP;
    return item.st_mode & S_IWOTH;
}

QString saveLocationReason(const QString& error)
{
    static const QString destination = QStringLiteral("Destination: ");
    static const QString temporary = QStringLiteral("Temp: ");
    if (error.startsWith(destination)) {
        const QString reason = error.mid(destination.size());
        return reason.endsWith(QLatin1Char('.')) ? reason
                                                 : QStringLiteral("its folder takes no new file (%1)").arg(reason);
    }
    if (error.startsWith(temporary))
        return QStringLiteral("no place could be made for the new file on its volume (%1)").arg(error.mid(temporary.size()));
    return error;
}

void atomicSaveDiscard(const kx::FileItem& temporary)
{
    kx::FileItem file = temporary;
    if (file.exists())
        file.remove();
    kx::FileItem folder = temporary.parent();
    if (folder)
        folder.remove();
    kx::system::letGoOfRemovedStagingFolders();
}

} // namespace Tarnkit
