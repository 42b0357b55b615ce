#include "platform/core/ExtendedAttributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace kx::xattr {

namespace {

constexpr char kPrefix[] = "user.";

Unexpected<Failure> failure()
{
    const int error = errno;
    return Unexpected<Failure>(Failure{error, QString::fromLocal8Bit(std::strerror(error))});
}

} // namespace

QByteArray storedName(const QString& macName)
{
    return QByteArray(kPrefix) + macName.toUtf8();
}

Expected<QByteArray, Failure> get(const QString& path, const QString& name, Links links)
{
    const QByteArray file = path.toUtf8();
    const QByteArray key = storedName(name);
    auto read = [&](void* buffer, size_t size) {
        return links == Links::Follow ? ::getxattr(file.constData(), key.constData(), buffer, size)
                                      : ::lgetxattr(file.constData(), key.constData(), buffer, size);
    };
    // The value can change between the size query and the read; retry on ERANGE.
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return failure();
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t got = read(value.data(), value.size());
        if (got >= 0) {
            value.truncate(got);
            return value;
        }
        if (errno != ERANGE)
            return failure();
    }
}

Expected<void, Failure> set(const QString& path, const QString& name, const QByteArray& value, WriteMode mode,
                            Links links)
{
    const QByteArray file = path.toUtf8();
    const QByteArray key = storedName(name);
    const int flags = mode == WriteMode::CreateOnly ? XATTR_CREATE : mode == WriteMode::ReplaceOnly ? XATTR_REPLACE : 0;
    const int result = links == Links::Follow
        ? ::setxattr(file.constData(), key.constData(), value.constData(), value.size(), flags)
        : ::lsetxattr(file.constData(), key.constData(), value.constData(), value.size(), flags);
    if (result != 0)
        return failure();
    return {};
}

Expected<void, Failure> remove(const QString& path, const QString& name, Links links)
{
    const QByteArray file = path.toUtf8();
    const QByteArray key = storedName(name);
    const int result = links == Links::Follow ? ::removexattr(file.constData(), key.constData())
                                              : ::lremovexattr(file.constData(), key.constData());
    if (result != 0)
        return failure();
    return {};
}

Expected<QStringList, Failure> list(const QString& path, Links links)
{
    const QByteArray file = path.toUtf8();
    auto read = [&](char* buffer, size_t size) {
        return links == Links::Follow ? ::listxattr(file.constData(), buffer, size)
                                      : ::llistxattr(file.constData(), buffer, size);
    };
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return failure();
        QByteArray names(size, Qt::Uninitialized);
        const ssize_t got = read(names.data(), names.size());
        if (got < 0) {
            if (errno == ERANGE)
                continue;
            return failure();
        }
        QStringList result;
        for (const QByteArray& entry : names.left(got).split('\0')) {
            if (entry.startsWith(kPrefix))
                result << QString::fromUtf8(entry.mid(sizeof(kPrefix) - 1));
        }
        return result;
    }
}

} // namespace kx::xattr
