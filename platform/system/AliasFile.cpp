#include "platform/system/AliasFile.h"

#include "platform/core/CLocale.h"
#include "platform/system/Volume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace kx::system {

namespace {

constexpr qint64 kLargestAlias = 64 * 1024;

QString systemError(int error)
{
    return kx::systemErrorText(error);
}

// The absolute path of an item without following a link at its end.
QString absoluteItemPath(const QString& path)
{
    const QFileInfo info(path);
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return parent == QLatin1String("/") ? '/' + info.fileName() : parent + '/' + info.fileName();
}

struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool sameItem(const QString& path, const AliasRecord& record)
{
    struct stat item {};
    return ::lstat(path.toUtf8().constData(), &item) == 0 && std::uint64_t(item.st_dev) == record.device &&
           std::uint64_t(item.st_ino) == record.inode;
}

std::optional<QString> throughHandle(const AliasRecord& record)
{
    if (record.handle.isEmpty() || record.mount.isEmpty())
        return std::nullopt;
    const Descriptor mount(::open(record.mount.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (mount.fd < 0)
        return std::nullopt;
    std::unique_ptr<char[]> storage(new char[sizeof(file_handle) + record.handle.size()]);
    auto* handle = reinterpret_cast<file_handle*>(storage.get());
    handle->handle_bytes = unsigned(record.handle.size());
    handle->handle_type = record.handleType;
    std::memcpy(handle->f_handle, record.handle.constData(), size_t(record.handle.size()));
    // Needs CAP_DAC_READ_SEARCH; without it the kernel says EPERM and we go on.
    const Descriptor found(::open_by_handle_at(mount.fd, handle, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (found.fd < 0)
        return std::nullopt;
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(found.fd);
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    if (length <= 0)
        return std::nullopt;
    const QString path = QString::fromUtf8(target, int(length));
    // A deleted item, or one the kernel cannot name, is not a usable target.
    if (!path.startsWith('/') || !sameItem(path, record))
        return std::nullopt;
    return path;
}

std::optional<QString> inOldFolder(const AliasRecord& record)
{
    const QString folder = QFileInfo(record.path).path();
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.toUtf8().constData()), ::closedir);
    if (!listing)
        return std::nullopt;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (std::uint64_t(entry->d_ino) != record.inode)
            continue;
        const QString candidate = (folder == QLatin1String("/") ? QString() : folder) + '/' +
                                  QString::fromUtf8(entry->d_name);
        if (sameItem(candidate, record))
            return candidate;
    }
    return std::nullopt;
}

} // namespace

Expected<QByteArray> AliasFile::contentsFor(const QString& targetPath)
{
    const QString target = absoluteItemPath(targetPath);
    const QByteArray native = target.toUtf8();
    struct stat item {};
    if (::lstat(native.constData(), &item) != 0)
        return unexpected(QStringLiteral("Cannot make an alias to \"%1\": %2").arg(target, systemError(errno)));

    QJsonObject object;
    object.insert("path", target);
    object.insert("device", QString::number(std::uint64_t(item.st_dev)));
    object.insert("inode", QString::number(std::uint64_t(item.st_ino)));
    object.insert("folder", S_ISDIR(item.st_mode));

    // Some file systems give no handle; the path and the inode still work then.
    std::unique_ptr<char[]> storage(new char[sizeof(file_handle) + MAX_HANDLE_SZ]);
    auto* handle = reinterpret_cast<file_handle*>(storage.get());
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    if (::name_to_handle_at(AT_FDCWD, native.constData(), handle, &mountId, 0) == 0) {
        object.insert("handleType", handle->handle_type);
        object.insert("handle", QString::fromLatin1(
                                    QByteArray(reinterpret_cast<const char*>(handle->f_handle),
                                               int(handle->handle_bytes)).toBase64()));
        if (const auto volume = Volume::containing(target))
            object.insert("mount", volume->mountPoint());
    }
    return QByteArray(kMagic) + QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool AliasFile::isAlias(const QString& path)
{
    struct stat item {};
    if (::lstat(path.toUtf8().constData(), &item) != 0 || !S_ISREG(item.st_mode) || item.st_size > kLargestAlias)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray magic(kMagic);
    return file.read(magic.size()) == magic;
}

Expected<AliasRecord> AliasFile::read(const QString& aliasPath)
{
    if (!isAlias(aliasPath))
        return unexpected(QStringLiteral("\"%1\" is not an alias file").arg(aliasPath));
    QFile file(aliasPath);
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(QStringLiteral("Cannot read the alias \"%1\": %2").arg(aliasPath, file.errorString()));
    auto record = parse(file.read(kLargestAlias));
    if (!record)
        return unexpected(QStringLiteral("The alias \"%1\" is damaged: %2").arg(aliasPath, record.error()));
    return record;
}

Expected<AliasRecord> AliasFile::parse(const QByteArray& contents)
{
    const QByteArray magic(kMagic);
    if (!contents.startsWith(magic))
        return unexpected(QStringLiteral("no alias header"));
    if (contents.size() > kLargestAlias)
        return unexpected(QStringLiteral("too large"));
    // A sealed alias (RecordSeal::sealed) ends in a line of its seal, which
    // its reader checks; the record is the JSON before it.
    QByteArray json = contents.mid(magic.size());
    if (const qsizetype sealLine = json.lastIndexOf("\nseal "); sealLine >= 0)
        json.truncate(sealLine + 1);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (!document.isObject())
        return unexpected(error.error == QJsonParseError::NoError ? QStringLiteral("not an object")
                                                                  : error.errorString());
    const QJsonObject object = document.object();
    AliasRecord record;
    record.path = object.value("path").toString();
    record.device = object.value("device").toString().toULongLong();
    record.inode = object.value("inode").toString().toULongLong();
    record.folder = object.value("folder").toBool();
    record.handleType = object.value("handleType").toInt();
    record.handle = QByteArray::fromBase64(object.value("handle").toString().toLatin1());
    record.mount = object.value("mount").toString();
    if (!record.path.startsWith('/'))
        return unexpected(QStringLiteral("no absolute target path"));
    if (record.handle.size() > MAX_HANDLE_SZ)
        return unexpected(QStringLiteral("file handle too long"));
    return record;
}

Expected<QString> AliasFile::resolve(const QString& aliasPath)
{
    const auto record = read(aliasPath);
    if (!record)
        return unexpected(record.error());
    return resolve(*record);
}

Expected<QString> AliasFile::resolve(const AliasRecord& record)
{
    if (auto found = throughHandle(record))
        return *found;
    struct stat item {};
    if (::lstat(record.path.toUtf8().constData(), &item) == 0)
        return record.path;
    if (auto found = inOldFolder(record))
        return *found;
    return unexpected(QStringLiteral("The original item \"%1\" cannot be found").arg(record.path));
}

} // namespace kx::system
