/*
 * Opens a file for reading only once it has proved to be a regular one, so that a pipe with no
 * writer cannot make the caller wait. Both openers get a descriptor without blocking, judge it
 * with fstat, and pass it to adopt, which restores blocking reads and gives it to the QFile. A
 * refused kind is put into words by kindOf and notRegular.
 */
#include "platform/core/RegularFileOpen.h"

#include "platform/core/CLocale.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("no regular file");
}

// "a named pipe" becomes "it is a named pipe, not a regular file"; the catch-all kind has its own
// sentence, as the pattern would say the same thing twice.
QString notRegular(const QString& kind)
{
    return kind == QLatin1String("no regular file") ? QStringLiteral("it is no regular file")
                                                   : QStringLiteral("it is %1, not a regular file").arg(kind);
}

// The regular file open at `fd`, made blocking again, handed to `file`.
bool adopt(int fd, QFile& file, QString& reason)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the QFile owns the descriptor; on failure it is still ours and has to be closed
    // here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        // Set last, since close may change errno.
        errno = EIO;
        return false;
    }
    return true;
}

} // namespace

bool openRegularFile(const QString& path, QFile& file, QString& reason)
{
    const QByteArray native = QFile::encodeName(path);
    // Looked at first, so that not even the opening reaches a device.
    struct stat info {};
    // A failed stat is not reported here: it falls through, and the opening below yields the
    // error.
    if (::stat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        reason = notRegular(kindOf(info.st_mode));
        errno = EINVAL;
        return false;
    }
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        reason = systemErrorText(errno);
        return false;
    }
    // The item may have been replaced between the look and the opening.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = notRegular(kindOf(info.st_mode));
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    return adopt(fd, file, reason);
}

bool openRegularFileBeneath(int folder, const QString& name, QFile& file, QString& reason, struct stat* status)
{
    const QByteArray leaf = QFile::encodeName(name);
    // O_NOFOLLOW guards only the last component, so a name such as "a/b" could still pass through
    // a link at "a".
    if (leaf.isEmpty() || leaf.contains('/')) {
        reason = systemErrorText(EINVAL);
        errno = EINVAL;
        return false;
    }
    int fd = -1;
    do {
        fd = ::openat(folder, leaf.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        reason = errno == ELOOP ? notRegular(QStringLiteral("a link")) : systemErrorText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = notRegular(kindOf(info.st_mode));
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    // Filled in only after the check, so a refused item leaves it untouched.
    if (status)
        *status = info;
    return adopt(fd, file, reason);
}

} // namespace kx
