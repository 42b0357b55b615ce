#include "platform/core/AttributeStore.h"

#include "platform/core/CLocale.h"
#include "platform/core/WriteFully.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace kx::xattr::store {

namespace {

constexpr char kScheme[] = "sha256:";
constexpr int kHashHexLength = 64;

Unexpected<Failure> failure(int error, const QString& message = {})
{
    return Unexpected<Failure>(Failure{error, message.isEmpty() ? kx::systemErrorText(error) : message});
}

bool isLowerHex(const QByteArray& text)
{
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The hash a pointer names, or nothing when it is not one of ours. The pointer
// comes from a file that may have come from anywhere: only 64 hex digits are
// ever joined to the store's path.
std::optional<QByteArray> hashOf(const QByteArray& pointer)
{
    if (!pointer.startsWith(kScheme))
        return std::nullopt;
    const QByteArray hash = pointer.mid(int(sizeof(kScheme) - 1));
    if (hash.size() != kHashHexLength || !isLowerHex(hash))
        return std::nullopt;
    return hash;
}

QString blobPath(const QByteArray& hash)
{
    return location() + '/' + QString::fromLatin1(hash);
}

} // namespace

QString location()
{
    const QString configured = qEnvironmentVariable("KX_XATTR_STORE");
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.local/share/kestrix/attributes");
}

Expected<QByteArray, Failure> put(const QByteArray& value)
{
    const QByteArray hash = QCryptographicHash::hash(value, QCryptographicHash::Sha256).toHex();
    const QString folder = location();
    if (!QDir().mkpath(folder))
        return failure(EIO, QStringLiteral("the attribute store folder cannot be made (%1)").arg(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    // Always written anew, even when present: a damaged copy is repaired, and two
    // writers of one value each rename a complete file over the other's.
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.incoming-XXXXXX"));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return failure(errno);
    const bool written = writeFully(fd, value) == 0 && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.constData());
        return failure(writeError);
    }
    if (::rename(temporary.constData(), QFile::encodeName(blobPath(hash)).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failure(error);
    }
    return QByteArray(kScheme) + hash;
}

Expected<QByteArray, Failure> fetch(const QByteArray& pointer)
{
    const auto hash = hashOf(pointer);
    if (!hash)
        return failure(EIO, QStringLiteral("the attribute points at a stored value in a form this system does not know"));
    const QString path = blobPath(*hash);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(EIO, QStringLiteral("the attribute's value is missing from the attribute store (%1)").arg(path));
    const QByteArray value = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failure(EIO, QStringLiteral("the attribute's value cannot be read from the attribute store (%1)").arg(path));
    if (QCryptographicHash::hash(value, QCryptographicHash::Sha256).toHex() != *hash)
        return failure(EIO, QStringLiteral("the attribute's value in the attribute store is damaged (%1)").arg(path));
    return value;
}

} // namespace kx::xattr::store
