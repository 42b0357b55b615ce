// What a file that replaces another keeps of it: its extended attributes,
// its owner and group where this user may give them, its mode and set-id
// bits, and its access list, read from the old file held open.
#include "platform/system/AtomicReplace.h"
#include "platform/system/AtomicReplaceParts.h"
#include "platform/core/FileDescriptor.h"

#include <QFile>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace kx::system {

namespace staging {

namespace {

// The attributes of the item `source` holds open, or, where it could not be
// opened (a file its owner may not read), of the item at `path` itself, not
// followed through a link.
struct AttributeSource {
    int fd = -1;
    QByteArray path;

    ssize_t list(char* into, size_t size) const
    {
        return fd >= 0 ? ::flistxattr(fd, into, size) : ::llistxattr(path.constData(), into, size);
    }
    ssize_t get(const char* name, void* into, size_t size) const
    {
        return fd >= 0 ? ::fgetxattr(fd, name, into, size) : ::lgetxattr(path.constData(), name, into, size);
    }
};

std::vector<QByteArray> attributeNames(const AttributeSource& source)
{
    std::vector<QByteArray> names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = source.list(nullptr, 0);
        if (size <= 0)
            return names;
        QByteArray list(size, '\0');
        const ssize_t got = source.list(list.data(), size_t(list.size()));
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

std::optional<QByteArray> attributeValue(const AttributeSource& source, const QByteArray& name)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = source.get(name.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, '\0');
        const ssize_t got = source.get(name.constData(), value.data(), size_t(value.size()));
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

// What keepWhatWasThere could not give the new file.
QString groupName(gid_t group)
{
    if (const struct group* entry = ::getgrgid(group))
        return QString::fromLocal8Bit(entry->gr_name);
    return QString::number(group);
}

QString userName(uid_t user)
{
    if (const struct passwd* entry = ::getpwuid(user))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(user);
}

// Gives the new file at `staged` what the file at `destination` has besides
// its content: its extended attributes (those the new file does not set
} // namespace

Kept keepWhatWasThere(const QString& destination, const QString& staged)
{
    Kept kept;
    const QByteArray from = QFile::encodeName(destination);
    struct stat old {};
    if (::lstat(from.constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return kept;
    // What is kept is read from the file just looked at, held open, so what
    // is given to the new file is that file's own.
    const FileDescriptor held(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (held.get() >= 0 && (::fstat(held.get(), &opened) != 0 || opened.st_dev != old.st_dev || opened.st_ino != old.st_ino)) {
        kept.failure = QStringLiteral("it changed while it was being saved");
        return kept;
    }
    const AttributeSource source{held.get(), from};
    const FileDescriptor to(::open(QFile::encodeName(staged).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat fresh {};
    if (to.get() < 0 || ::fstat(to.get(), &fresh) != 0 || !S_ISREG(fresh.st_mode))
        return kept;

    // The attributes first, while the new file is still writable: a user
    // attribute cannot be set on a read-only file.
    const std::vector<QByteArray> names = attributeNames(source);
    for (const QByteArray& name : names) {
        if (isAccessList(name))
            continue;
        const std::optional<QByteArray> value = attributeValue(source, name);
        if (!value)
            continue;
        // Given already (an earlier look at what the new file could take):
        // a file made read-only meanwhile takes no attribute again.
        if (attributeValue(AttributeSource{to.get(), {}}, name) == value)
            continue;
        if (::fsetxattr(to.get(), name.constData(), value->constData(), size_t(value->size()), XATTR_CREATE) == 0
            || errno == EEXIST)
            continue;
        // The system's own namespaces (security., trusted.) are not this
        // user's to set; what the person's files carry is in user.
        if (name.startsWith("user.")) {
            kept.failure = QStringLiteral("its extended attribute \"%1\" could not be kept: %2")
                               .arg(QString::fromUtf8(name.mid(5)), replaceSystemError(errno));
            return kept;
        }
        kept.unkept.append(QStringLiteral("its extended attribute \"%1\"").arg(QString::fromUtf8(name)));
    }

    bool ownerKept = old.st_uid == fresh.st_uid;
    bool groupKept = old.st_gid == fresh.st_gid;
    if (!ownerKept && ::geteuid() == 0 && ::fchown(to.get(), old.st_uid, old.st_gid) == 0)
        ownerKept = groupKept = true;
    // Any user may give a file of theirs a group they belong to.
    if (!groupKept && ::fchown(to.get(), uid_t(-1), old.st_gid) == 0)
        groupKept = true;
    if (!ownerKept)
        kept.unkept.append(QStringLiteral("its owner \"%1\"").arg(userName(old.st_uid)));
    if (!groupKept)
        kept.unkept.append(QStringLiteral("its group \"%1\"").arg(groupName(old.st_gid)));
    // The set-id bits belong to the owner and group they were given with.
    const mode_t mode = old.st_mode & (ownerKept && groupKept ? 07777 : 01777);
    if (::fchmod(to.get(), mode) != 0) {
        kept.failure = QStringLiteral("its permissions could not be kept: %1").arg(replaceSystemError(errno));
        return kept;
    }
    struct stat given {};
    if ((old.st_mode & 06000) && (::fstat(to.get(), &given) != 0 || (given.st_mode & 06000) != (old.st_mode & 06000)))
        kept.unkept.append(QStringLiteral("its set-id permissions"));

    // An access list last: the mode just set would change its mask.
    for (const QByteArray& name : names) {
        if (!isAccessList(name))
            continue;
        if (const std::optional<QByteArray> value = attributeValue(source, name))
            if (::fsetxattr(to.get(), name.constData(), value->constData(), size_t(value->size()), 0) != 0) {
                kept.failure = QStringLiteral("its access list could not be kept: %1").arg(replaceSystemError(errno));
                return kept;
            }
    }
    return kept;
}

// replaceItem, with the replaced item either removed or left where the new

} // namespace staging

QStringList giveWhatWasThere(const QString& destination, const QString& staged)
{
    const staging::Kept kept = staging::keepWhatWasThere(destination, staged);
    if (!kept.failure.isEmpty())
        return {kept.failure};
    return kept.unkept;
}

} // namespace kx::system
