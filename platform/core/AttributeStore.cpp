#include "platform/core/AttributeStore.h"

#include "platform/core/CLocale.h"
#include "platform/core/WriteFully.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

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

// The store's folder by descriptor. The default one is walked from the home
// one folder at a time without following a link, each made 0700 when
// missing and taken only when it is this user's own and closed to others'
// writes (the store itself closed to everyone), so no link or folder an
// archive or another user put on its way leads a value elsewhere or lets a
// planted value be read back. A store set by KX_XATTR_STORE is the caller's
// choice, reached as named; it must be the user's own and closed too.
Expected<int, Failure> openStore(bool make)
{
    const QString configured = qEnvironmentVariable("KX_XATTR_STORE");
    QString start = configured.isEmpty() ? QDir::homePath() : QDir::cleanPath(configured);
    QStringList parts;
    if (configured.isEmpty())
        parts = {QStringLiteral(".local"), QStringLiteral("share"), QStringLiteral("kestrix"), QStringLiteral("attributes")};
    else if (make)
        QDir().mkpath(start);
    int fd = ::open(QFile::encodeName(start).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failure(errno, QStringLiteral("the attribute store folder cannot be opened (%1)").arg(start));
    QString path = start;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray name = QFile::encodeName(parts[i]);
        path += u'/' + parts[i];
        if (make)
            ::mkdirat(fd, name.constData(), 0700);
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        if (next < 0)
            return failure(error == ELOOP ? EPERM : error,
                           QStringLiteral("the attribute store folder cannot be used (%1: %2)")
                               .arg(path, error == ELOOP ? QStringLiteral("a link") : kx::systemErrorText(error)));
        fd = next;
        struct stat status {};
        if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH))) {
            ::close(fd);
            return failure(EPERM, QStringLiteral("the attribute store folder cannot be used (%1 is another user's or "
                                                 "open to others' writes)")
                                      .arg(path));
        }
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid()) {
        ::close(fd);
        return failure(EPERM, QStringLiteral("the attribute store folder is not your own (%1)").arg(path));
    }
    if ((status.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        ::close(fd);
        return failure(errno, QStringLiteral("the attribute store folder cannot be closed (%1)").arg(path));
    }
    return fd;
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
    const Expected<int, Failure> folder = openStore(true);
    if (!folder)
        return Unexpected<Failure>(folder.error());
    const int store = *folder;

    // Always written anew, even when present: a damaged copy is repaired, and two
    // writers of one value each rename a complete file over the other's.
    int fd = -1;
    QByteArray temporary;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = ".incoming-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        fd = ::openat(store, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        ::close(store);
        return failure(error);
    }
    const bool written = writeFully(fd, value) == 0 && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlinkat(store, temporary.constData(), 0);
        ::close(store);
        return failure(writeError);
    }
    if (::renameat(store, temporary.constData(), store, hash.constData()) != 0) {
        const int error = errno;
        ::unlinkat(store, temporary.constData(), 0);
        ::close(store);
        return failure(error);
    }
    ::close(store);
    return QByteArray(kScheme) + hash;
}

Expected<QByteArray, Failure> fetch(const QByteArray& pointer)
{
    const auto hash = hashOf(pointer);
    if (!hash)
        return failure(EIO, QStringLiteral("the attribute points at a stored value in a form this system does not know"));
    const QString path = location() + u'/' + QString::fromLatin1(*hash);
    const Expected<int, Failure> folder = openStore(false);
    const int fd = folder ? ::openat(*folder, hash->constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (folder)
        ::close(*folder);
    struct stat status {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        return failure(EIO, QStringLiteral("the attribute's value in the attribute store is no file (%1)").arg(path));
    }
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return failure(EIO, QStringLiteral("the attribute's value is missing from the attribute store (%1)").arg(path));
    }
    const QByteArray value = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failure(EIO, QStringLiteral("the attribute's value cannot be read from the attribute store (%1)").arg(path));
    if (QCryptographicHash::hash(value, QCryptographicHash::Sha256).toHex() != *hash)
        return failure(EIO, QStringLiteral("the attribute's value in the attribute store is damaged (%1)").arg(path));
    return value;
}

} // namespace kx::xattr::store
