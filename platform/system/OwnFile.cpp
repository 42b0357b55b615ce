#include "platform/system/OwnFile.h"

#include "platform/core/CLocale.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kx::system {

Expected<QByteArray> OwnFile::readWhole(qint64 size) const
{
    QByteArray bytes(size, '\0');
    if (::read(descriptor.get(), bytes.data(), bytes.size()) != bytes.size())
        return unexpected(QStringLiteral("it could not be read whole"));
    return bytes;
}

Expected<OwnFile, NotOwnFile> openOwnFile(int folder, const QByteArray& name, int access)
{
    using Why = NotOwnFile::Why;
    if ((access & (O_CREAT | O_TRUNC | (O_TMPFILE & ~O_DIRECTORY))) != 0)
        return Unexpected(NotOwnFile{Why::NotOpened, systemErrorText(EINVAL), {}});
    OwnFile file;
    file.descriptor = FileDescriptor(::openat(folder, name.constData(), access | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.descriptor.valid())
        return Unexpected(NotOwnFile{Why::NotOpened, systemErrorText(errno), {}});
    if (::fstat(file.descriptor.get(), &file.status) != 0)
        return Unexpected(NotOwnFile{Why::StatusUnread, systemErrorText(errno), {}});
    const struct stat& found = file.status;
    if (!S_ISREG(found.st_mode))
        return Unexpected(NotOwnFile{Why::NotAFile, QStringLiteral("not a file"), found});
    if (found.st_uid != ::geteuid())
        return Unexpected(NotOwnFile{Why::AnotherUsers, QStringLiteral("not this user's own"), found});
    if (found.st_nlink != 1)
        return Unexpected(NotOwnFile{Why::OtherNames, QStringLiteral("it has other names"), found});
    return file;
}

} // namespace kx::system
