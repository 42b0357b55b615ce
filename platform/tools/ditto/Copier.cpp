#include "platform/tools/ditto/Copier.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/tools/common/Slicing.h"
#include "platform/tools/common/UniversalFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kx::tools {

namespace {

constexpr const char* kAclNames[] = {"system.posix_acl_access", "system.posix_acl_default"};

QString systemError(int error = errno) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool makeFolders(const QString& path)
{
    if (QDir().mkpath(path))
        return true;
    reportDittoFailure(path, systemError());
    return false;
}

QStringList entries(const QString& folder)
{
    QStringList names;
    if (DIR* dir = ::opendir(native(folder).constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                names << name;
        }
        ::closedir(dir);
    }
    names.sort();
    return names;
}

bool inside(const QString& path, const QString& folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    QString existing = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    const QString canonicalPath = QFileInfo(existing).canonicalFilePath();
    return !canonicalFolder.isEmpty()
        && (canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + '/'));
}

} // namespace

bool Copier::run(const QStringList& sources, const QString& destination)
{
    for (const QString& source : sources) {
        struct stat info {};
        if (::lstat(native(source).constData(), &info) != 0) {
            reportDittoFailure(source, systemError());
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            if (inside(destination, source)) {
                reportDittoFailure(destination, QStringLiteral("Destination is inside the source folder ") + source);
                return false;
            }
            if (!copyFolder(source, destination, info))
                return false;
            continue;
        }
        QString target = destination;
        if (sources.size() > 1 || QFileInfo(destination).isDir())
            target = destination + '/' + QFileInfo(source).fileName();
        if (!makeFolders(QFileInfo(target).absolutePath()) || !copyItem(source, target))
            return false;
    }
    return true;
}

bool Copier::copyItem(const QString& source, const QString& destination)
{
    struct stat info {};
    if (::lstat(native(source).constData(), &info) != 0) {
        reportDittoFailure(source, systemError());
        return false;
    }
    if (S_ISDIR(info.st_mode))
        return copyFolder(source, destination, info);
    if (S_ISLNK(info.st_mode))
        return copyLink(source, destination);
    if (S_ISREG(info.st_mode))
        return copyFile(source, destination, info);
    if (S_ISFIFO(info.st_mode)) {
        if (!makeRoom(destination))
            return false;
        if (::mkfifo(native(destination).constData(), info.st_mode & 07777) != 0) {
            reportDittoFailure(destination, systemError());
            return false;
        }
        return finish(destination, info);
    }
    reportDittoFailure(source, QStringLiteral("Unsupported file type"));
    return false;
}

bool Copier::copyFolder(const QString& source, const QString& destination, const struct stat& info)
{
    struct stat existing {};
    if (::lstat(native(destination).constData(), &existing) == 0) {
        if (!S_ISDIR(existing.st_mode)) {
            reportDittoFailure(destination, systemError(ENOTDIR));
            return false;
        }
    } else if (!makeFolders(destination)) {
        return false;
    }
    // Writable while it is filled; its own mode comes last.
    ::chmod(native(destination).constData(), 0700);
    for (const QString& name : entries(source)) {
        if (!copyItem(source + '/' + name, destination + '/' + name))
            return false;
    }
    return copyAttributes(source, destination) && finish(destination, info);
}

bool Copier::makeRoom(const QString& destination)
{
    struct stat existing {};
    if (::lstat(native(destination).constData(), &existing) != 0)
        return true;
    if (S_ISDIR(existing.st_mode)) {
        reportDittoFailure(destination, systemError(EISDIR));
        return false;
    }
    // Replacing, never writing through: the old item may be a link or read-only.
    if (::unlink(native(destination).constData()) != 0) {
        reportDittoFailure(destination, systemError());
        return false;
    }
    return true;
}

bool Copier::copyLink(const QString& source, const QString& destination)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(native(source).constData(), target.data(), size_t(target.size()));
    if (length < 0) {
        reportDittoFailure(source, systemError());
        return false;
    }
    target.truncate(length);
    if (!makeRoom(destination))
        return false;
    if (::symlink(target.constData(), native(destination).constData()) != 0) {
        reportDittoFailure(destination, systemError());
        return false;
    }
    struct stat info {};
    ::lstat(native(source).constData(), &info);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, native(destination).constData(), times, AT_SYMLINK_NOFOLLOW);
    if (::geteuid() == 0)
        ::lchown(native(destination).constData(), info.st_uid, info.st_gid);
    return true;
}

bool Copier::copyFile(const QString& source, const QString& destination, const struct stat& info)
{
    if (!makeRoom(destination))
        return false;

    if (!m_options.architectures.isEmpty()) {
        const std::optional<MachOKind> kind = inspectMachO(source);
        if (kind && kind->universal) {
            QStringList kept;
            for (const QString& architecture : kind->architectures) {
                if (m_options.architectures.contains(architecture))
                    kept << architecture;
            }
            // A file with none of the wanted slices is copied whole rather than lost.
            if (!kept.isEmpty() && kept.size() < kind->architectures.size()) {
                const Expected<bool> thinned = keepSlices(source, kept, destination, SliceForm::ThinWhenOne);
                if (!thinned) {
                    reportDittoFailure(source, thinned.error());
                    return false;
                }
                return copyAttributes(source, destination) && finish(destination, info);
            }
        }
    }

    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        reportDittoFailure(source, systemError());
        return false;
    }
    const int out = ::open(native(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        reportDittoFailure(destination, systemError());
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            reportDittoFailure(source, systemError());
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                reportDittoFailure(destination, systemError());
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    ::close(in);
    ok = ok && copyAttributes(source, destination) && finish(destination, info, out);
    ::close(out);
    return ok;
}

bool Copier::wantsAttribute(const QString& name) const
{
    if (name == QLatin1String("com.apple.quarantine"))
        return m_options.extendedAttributes && m_options.quarantine;
    if (name == QLatin1String("com.apple.ResourceFork") || name == QLatin1String("com.apple.FinderInfo"))
        return m_options.resourceForks;
    return m_options.extendedAttributes;
}

bool Copier::copyAttributes(const QString& source, const QString& destination)
{
    const auto names = xattr::list(source);
    if (names) {
        for (const QString& name : *names) {
            if (!wantsAttribute(name))
                continue;
            const auto value = xattr::get(source, name);
            if (!value && value.error().error == ENODATA)
                continue; // removed meanwhile
            if (!value) {
                // A value that cannot be read (one whose stored copy is gone)
                // would be lost silently from the copy.
                reportDittoFailure(source, value.error().message);
                return false;
            }
            const auto written = xattr::set(destination, name, *value);
            if (!written) {
                reportDittoFailure(destination, written.error().message);
                return false;
            }
        }
    }
    if (!m_options.acls)
        return true;
    for (const char* acl : kAclNames) {
        char value[4096];
        const ssize_t size = ::getxattr(native(source).constData(), acl, value, sizeof value);
        if (size > 0 && ::setxattr(native(destination).constData(), acl, value, size_t(size), 0) != 0
            && errno != ENOTSUP) {
            reportDittoFailure(destination, systemError());
            return false;
        }
    }
    return true;
}

bool Copier::finish(const QString& destination, const struct stat& info, int fd)
{
    const QByteArray path = native(destination);
    if (::geteuid() == 0)
        fd >= 0 ? ::fchown(fd, info.st_uid, info.st_gid) : ::chown(path.constData(), info.st_uid, info.st_gid);
    const int modeResult = fd >= 0 ? ::fchmod(fd, info.st_mode & 07777) : ::chmod(path.constData(), info.st_mode & 07777);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    const int timeResult = fd >= 0 ? ::futimens(fd, times) : ::utimensat(AT_FDCWD, path.constData(), times, 0);
    if (modeResult != 0 || timeResult != 0) {
        reportDittoFailure(destination, systemError());
        return false;
    }
    return true;
}

} // namespace kx::tools
