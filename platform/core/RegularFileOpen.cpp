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

QString notRegular(const QString& kind)
{
    return kind == QLatin1String("no regular file") ? QStringLiteral("it is no regular file")
                                                   : QStringLiteral("it is %1, not a regular file").arg(kind);
}

} // namespace

bool openRegularFile(const QString& path, QFile& file, QString& reason)
{
    const QByteArray native = QFile::encodeName(path);
    // Looked at first, so that not even the opening reaches a device.
    struct stat info {};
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
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        errno = EIO;
        return false;
    }
    return true;
}

} // namespace kx
