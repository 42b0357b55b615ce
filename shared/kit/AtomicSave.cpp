#include "shared/kit/AtomicSave.h"

#include "platform/core/CLocale.h"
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
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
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

// Closes a descriptor when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int opened) : fd(opened) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::vector<QByteArray> attributeNames(const QByteArray& path)
{
    std::vector<QByteArray> names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::llistxattr(path.constData(), nullptr, 0);
        if (size <= 0)
            return names;
        QByteArray list(size, '\0');
        const ssize_t got = ::llistxattr(path.constData(), list.data(), size_t(list.size()));
        if (got < 0 && errno == ERANGE)
            continue;   // one was added meanwhile
        if (got <= 0)
            return names;
        list.truncate(got);
        for (const QByteArray& name : list.split('\0'))
            if (!name.isEmpty())
                names.push_back(name);
        return names;
    }
    return names;
}

std::optional<QByteArray> attributeValue(const QByteArray& path, const QByteArray& name)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::lgetxattr(path.constData(), name.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, '\0');
        const ssize_t got = ::lgetxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return std::nullopt;
        value.truncate(got);
        return value;
    }
    return std::nullopt;
}

bool isAccessList(const QByteArray& name)
{
    return name.startsWith("system.posix_acl_");
}

// Gives the new file at `staged` what the file at `destination` has besides
// its content: its extended attributes (those the new file does not set
// itself), its group and owner where this user may give them, and its mode.
// Empty, or why an attribute of the person's own could not be kept (the save
// then stops: the old file keeps it).
QString keepWhatWasThere(const QString& destination, const QString& staged)
{
    const QByteArray from = QFile::encodeName(destination);
    struct stat old {};
    if (::lstat(from.constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return {};
    const Descriptor to(::open(QFile::encodeName(staged).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat fresh {};
    if (to.fd < 0 || ::fstat(to.fd, &fresh) != 0 || !S_ISREG(fresh.st_mode))
        return {};

    // The attributes first, while the new file is still writable: a user
    // attribute cannot be set on a read-only file.
    const std::vector<QByteArray> names = attributeNames(from);
    for (const QByteArray& name : names) {
        if (isAccessList(name))
            continue;
        const std::optional<QByteArray> value = attributeValue(from, name);
        if (!value)
            continue;
        if (::fsetxattr(to.fd, name.constData(), value->constData(), size_t(value->size()), XATTR_CREATE) == 0
            || errno == EEXIST)
            continue;
        // The system's own namespaces (security., trusted.) are not this
        // user's to set; what the person's files carry is in user.
        if (name.startsWith("user."))
            return QStringLiteral("its extended attribute \"%1\" could not be kept: %2")
                .arg(QString::fromUtf8(name.mid(5)), systemText(errno));
    }

    bool ownerKept = old.st_uid == fresh.st_uid;
    bool groupKept = old.st_gid == fresh.st_gid;
    if (!ownerKept && ::geteuid() == 0 && ::fchown(to.fd, old.st_uid, old.st_gid) == 0)
        ownerKept = groupKept = true;
    // Any user may give a file of theirs a group they belong to.
    if (!groupKept && ::fchown(to.fd, uid_t(-1), old.st_gid) == 0)
        groupKept = true;
    // The set-id bits belong to the owner and group they were given with.
    const mode_t mode = old.st_mode & (ownerKept && groupKept ? 07777 : 01777);
    if (::fchmod(to.fd, mode) != 0)
        return QStringLiteral("its permissions could not be kept: %1").arg(systemText(errno));

    // An access list last: the mode just set would change its mask.
    for (const QByteArray& name : names) {
        if (!isAccessList(name))
            continue;
        if (const std::optional<QByteArray> value = attributeValue(from, name))
            if (::fsetxattr(to.fd, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
                return QStringLiteral("its access list could not be kept: %1").arg(systemText(errno));
    }
    return {};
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
// file and the error says where. Empty, or why the file keeps its content.
QString writeInPlace(const QString& destination, const QString& staged, const kx::FileItem& folder)
{
    const Descriptor in(::open(QFile::encodeName(staged).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0)
        return systemText(errno);
    const Descriptor out(::open(QFile::encodeName(destination).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (out.fd < 0)
        return systemText(errno);
    struct stat target {};
    if (::fstat(out.fd, &target) != 0)
        return systemText(errno);
    if (!S_ISREG(target.st_mode))
        return QStringLiteral("it is no longer a plain file");

    const QString asideName = kx::system::backupNameFor(QFileInfo(destination).fileName());
    const QString asidePath = folder.child(asideName).nativePath();
    {
        const Descriptor aside(::open(QFile::encodeName(asidePath).constData(),
                                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (aside.fd < 0)
            return QStringLiteral("no copy of it could be made first: %1").arg(systemText(errno));
        if (const int failed = copyContent(out.fd, aside.fd)) {
            ::unlink(QFile::encodeName(asidePath).constData());
            return QStringLiteral("no copy of it could be made first: %1").arg(systemText(failed));
        }
        if (const int failed = copyContent(in.fd, out.fd)) {
            if (copyContent(aside.fd, out.fd) != 0) {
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
                       OtherNames otherNames)
{
    requireItem(newItem, "Tarnkit.atomicSaveReplace");
    const kx::FileItem folder = newItem.parent();
    requireItem(destination, "Tarnkit.atomicSaveReplace");

    kx::Expected<void> swapped = kx::unexpected(QString());
    const bool inPlace = otherNames == OtherNames::Keep && namesOf(destination.nativePath()) > 1
                         && namesOf(newItem.nativePath()) == 1;
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("write"), destination.nativePath())) {
        swapped = kx::unexpected(systemText(fault));
    } else if (inPlace) {
        if (const QString failed = writeInPlace(destination.nativePath(), newItem.nativePath(), folder); !failed.isEmpty()) {
            swapped = kx::unexpected(failed);
        } else {
            swapped = {};
            kx::system::removeTree(newItem.nativePath());   // its content is in the file now
        }
    } else if (const QString unkept = keepWhatWasThere(destination.nativePath(), newItem.nativePath()); !unkept.isEmpty()) {
        swapped = kx::unexpected(unkept);
    } else {
        swapped = kx::system::replaceItem(destination.nativePath(), newItem.nativePath(),
                                          kx::system::backupNameFor(newItem.name()));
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

bool atomicSaveBytes(const kx::FileItem& destination, const QByteArray& bytes, QString& error, OtherNames otherNames)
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
    if (!atomicSaveReplace(destination, temporary, reason, true, otherNames)) {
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
