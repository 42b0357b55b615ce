#include "platform/core/ExtendedAttributes.h"

#include "platform/core/AttributeStore.h"
#include "platform/core/CLocale.h"
#include "platform/core/ReadingOpen.h"

#include <QFile>

#include <fcntl.h>

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace kx::xattr {

namespace {

constexpr char kPrefix[] = "user.";
// A value kept in the store leaves this pointer on the file instead, so that
// list() can tell the two apart without reading values.
constexpr char kPointerPrefix[] = "user.kx-overflow.";
// The kernel takes no attribute value above 64 KiB on any file system: larger
// values go to the store without a try.
constexpr qsizetype kLargestPlainValue = 64 * 1024;

Unexpected<Failure> failure(int error)
{
    return Unexpected<Failure>(Failure{error, kx::systemErrorText(error)});
}

QByteArray pointerName(const QString& macName)
{
    return QByteArray(kPointerPrefix) + macName.toUtf8();
}

// The raw calls on Linux attribute names.
class Raw {
public:
    Raw(const QString& path, Links links) : m_file(path.toUtf8()), m_follow(links == Links::Follow) {}
    // The item open at `descriptor`: no name is looked up at all.
    explicit Raw(int descriptor) : m_fd(descriptor), m_follow(true) {}

    Expected<QByteArray, Failure> read(const QByteArray& key) const
    {
        auto get = [&](void* buffer, size_t size) {
            return m_fd >= 0 ? ::fgetxattr(m_fd, key.constData(), buffer, size)
                 : m_follow  ? ::getxattr(m_file.constData(), key.constData(), buffer, size)
                             : ::lgetxattr(m_file.constData(), key.constData(), buffer, size);
        };
        // The value can change between the size query and the read; retry on ERANGE.
        for (;;) {
            const ssize_t size = get(nullptr, 0);
            if (size < 0)
                return failure(errno);
            QByteArray value(size, Qt::Uninitialized);
            const ssize_t got = get(value.data(), value.size());
            if (got >= 0) {
                value.truncate(got);
                return value;
            }
            if (errno != ERANGE)
                return failure(errno);
        }
    }

    // 0 or an errno.
    int write(const QByteArray& key, const QByteArray& value, int flags) const
    {
        const int result = m_fd >= 0 ? ::fsetxattr(m_fd, key.constData(), value.constData(), value.size(), flags)
            : m_follow ? ::setxattr(m_file.constData(), key.constData(), value.constData(), value.size(), flags)
                       : ::lsetxattr(m_file.constData(), key.constData(), value.constData(), value.size(), flags);
        return result == 0 ? 0 : errno;
    }

    int remove(const QByteArray& key) const
    {
        const int result = m_fd >= 0 ? ::fremovexattr(m_fd, key.constData())
            : m_follow ? ::removexattr(m_file.constData(), key.constData())
                       : ::lremovexattr(m_file.constData(), key.constData());
        return result == 0 ? 0 : errno;
    }

    bool exists(const QByteArray& key) const
    {
        return (m_fd >= 0 ? ::fgetxattr(m_fd, key.constData(), nullptr, 0)
                : m_follow ? ::getxattr(m_file.constData(), key.constData(), nullptr, 0)
                           : ::lgetxattr(m_file.constData(), key.constData(), nullptr, 0))
            >= 0;
    }

    Expected<QList<QByteArray>, Failure> names() const
    {
        auto get = [&](char* buffer, size_t size) {
            return m_fd >= 0 ? ::flistxattr(m_fd, buffer, size)
                 : m_follow  ? ::listxattr(m_file.constData(), buffer, size)
                             : ::llistxattr(m_file.constData(), buffer, size);
        };
        const auto split = [](const char* buffer, ssize_t size) {
            QList<QByteArray> result = QByteArray(buffer, size).split('\0');
            result.removeAll(QByteArray());
            return result;
        };
        // Most items have few attributes or none: one call into a buffer
        // here answers them, without asking for the size first.
        char small[1024];
        const ssize_t first = get(small, sizeof small);
        if (first >= 0)
            return split(small, first);
        if (errno != ERANGE)
            return failure(errno);
        for (;;) {
            const ssize_t size = get(nullptr, 0);
            if (size < 0)
                return failure(errno);
            QByteArray names(size, Qt::Uninitialized);
            const ssize_t got = get(names.data(), names.size());
            if (got < 0) {
                if (errno == ERANGE)
                    continue;
                return failure(errno);
            }
            return split(names.constData(), got);
        }
    }

private:
    QByteArray m_file;
    int m_fd = -1;
    bool m_follow;
};

bool doesNotFit(int error)
{
    // ext4 answers ENOSPC when the file's attribute block is full; E2BIG is the
    // kernel's and other file systems' answer to a value over their limit.
    return error == ENOSPC || error == E2BIG;
}

// Stores the value and leaves a pointer to it on the file; the plain attribute of
// that name goes afterwards, so a reader meets the old value or the new one.
Expected<void, Failure> setOverflow(const Raw& raw, const QString& name, const QByteArray& value)
{
    const auto pointer = store::put(value);
    if (!pointer)
        return Unexpected<Failure>(pointer.error());
    const QByteArray plain = storedName(name);
    int error = raw.write(pointerName(name), *pointer, 0);
    if (error == ENOSPC && raw.exists(plain)) {
        // The old plain value takes the room the pointer needs.
        raw.remove(plain);
        error = raw.write(pointerName(name), *pointer, 0);
    }
    if (error != 0)
        return failure(error);
    const int removed = raw.remove(plain);
    if (removed != 0 && removed != ENODATA)
        return failure(removed);
    return {};
}

} // namespace

QByteArray storedName(const QString& macName)
{
    return QByteArray(kPrefix) + macName.toUtf8();
}

namespace {

Expected<QByteArray, Failure> getThrough(const Raw& raw, const QString& name)
{
    // The pointer first: while a value moves into the store both can be there
    // for a moment, and the pointer is then the newer.
    const auto pointer = raw.read(pointerName(name));
    if (pointer) {
        auto value = store::fetch(*pointer);
        if (!value) {
            Failure reason = value.error();
            reason.message = name + QStringLiteral(": ") + reason.message;
            return Unexpected<Failure>(reason);
        }
        return value;
    }
    return raw.read(storedName(name));
}

} // namespace

Expected<QByteArray, Failure> get(const QString& path, const QString& name, Links links)
{
    return getThrough(Raw(path, links), name);
}

Expected<QByteArray, Failure> getOn(int descriptor, const QString& name)
{
    return getThrough(Raw(descriptor), name);
}

namespace {

Expected<void, Failure> setThrough(const Raw& raw, const QString& name, const QByteArray& value, WriteMode mode)
{
    const bool inStore = raw.exists(pointerName(name));
    if (mode == WriteMode::CreateOnly && inStore)
        return failure(EEXIST);

    if (value.size() <= kLargestPlainValue) {
        int flags = mode == WriteMode::CreateOnly ? XATTR_CREATE : mode == WriteMode::ReplaceOnly ? XATTR_REPLACE : 0;
        if (inStore) {
            // The stored value is replaced by a plain one: drop the pointer first,
            // so that a failure in between leaves no value rather than the old one.
            const int removed = raw.remove(pointerName(name));
            if (removed != 0 && removed != ENODATA)
                return failure(removed);
            flags = 0;
        }
        const int error = raw.write(storedName(name), value, flags);
        if (error == 0)
            return {};
        if (!doesNotFit(error))
            return failure(error);
        // Too large for this file: the store takes it.
    }
    const bool existed = inStore || raw.exists(storedName(name));
    if (mode == WriteMode::CreateOnly && existed)
        return failure(EEXIST);
    if (mode == WriteMode::ReplaceOnly && !existed)
        return failure(ENODATA);
    return setOverflow(raw, name, value);
}

Expected<void, Failure> removeThrough(const Raw& raw, const QString& name)
{
    // Only the pointer goes: the stored value may be shared by other files.
    const int pointer = raw.remove(pointerName(name));
    const int plain = raw.remove(storedName(name));
    if (pointer == 0 || plain == 0)
        return {};
    return failure(plain);
}

} // namespace

Expected<void, Failure> set(const QString& path, const QString& name, const QByteArray& value, WriteMode mode,
                            Links links)
{
    return setThrough(Raw(path, links), name, value, mode);
}

Expected<void, Failure> setOn(int descriptor, const QString& name, const QByteArray& value, WriteMode mode)
{
    return setThrough(Raw(descriptor), name, value, mode);
}

Expected<void, Failure> remove(const QString& path, const QString& name, Links links)
{
    return removeThrough(Raw(path, links), name);
}

Expected<void, Failure> removeOn(int descriptor, const QString& name)
{
    return removeThrough(Raw(descriptor), name);
}

FileDescriptor openForAttributes(int folder, const QString& item)
{
    if (item.isEmpty() || item == QLatin1String(".") || item == QLatin1String("..") || item.contains(QLatin1Char('/'))) {
        errno = EINVAL;
        return FileDescriptor(-1);
    }
    return FileDescriptor(
        openReadOnly(folder, QFile::encodeName(item).constData(), O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
}

Expected<void, Failure> setIn(int folder, const QString& item, const QString& name, const QByteArray& value,
                              WriteMode mode)
{
    const FileDescriptor opened = openForAttributes(folder, item);
    if (!opened.valid())
        return failure(errno);
    return setOn(opened.get(), name, value, mode);
}

Expected<QStringList, Failure> list(const QString& path, Links links)
{
    const auto names = storedNames(path, links);
    if (!names)
        return Unexpected<Failure>(names.error());
    return macNames(*names);
}

Expected<QList<QByteArray>, Failure> storedNames(const QString& path, Links links)
{
    return Raw(path, links).names();
}

QStringList macNames(const QList<QByteArray>& stored)
{
    QStringList result;
    for (const QByteArray& entry : stored) {
        QString name;
        if (entry.startsWith(kPointerPrefix))
            name = QString::fromUtf8(entry.mid(int(sizeof(kPointerPrefix) - 1)));
        else if (entry.startsWith(kPrefix))
            name = QString::fromUtf8(entry.mid(int(sizeof(kPrefix) - 1)));
        else
            continue; // attributes outside "user." are not ours to show
        if (!result.contains(name))
            result << name;
    }
    return result;
}

} // namespace kx::xattr
