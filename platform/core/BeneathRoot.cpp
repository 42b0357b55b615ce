#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"

#include <QRandomGenerator>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kx {

namespace {

// The permission bits and the sticky bit; never set-user-ID or set-group-ID.
constexpr mode_t kKeptModeBits = 01777;

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

QString systemReason(int error) { return kx::systemErrorText(error); }

Unexpected<QString> refused(const QString& name, const QString& reason)
{
    return unexpected(QStringLiteral("%1: %2").arg(name, reason));
}

// The components of a name that passed `refusalOf`.
QStringList componentsOf(const QString& name)
{
    QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

// The folder that holds a name's last component, opened by descriptor from
// the root down, and that component.
struct Place {
    Descriptor folder;
    QByteArray leaf;
};

Expected<Place> placeOf(int root, const QString& name, bool makeMissing, bool* missing = nullptr)
{
    if (const QString refusal = BeneathRoot::refusalOf(name); !refusal.isEmpty())
        return unexpected(refusal);
    const QStringList parts = componentsOf(name);
    Descriptor folder(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (folder.get() < 0)
        return refused(name, systemReason(errno));
    QString way;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray part = QFile::encodeName(parts[i]);
        way += (way.isEmpty() ? QString() : QStringLiteral("/")) + parts[i];
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(folder.get(), part.constData(), kFlags);
        if (next < 0 && errno == ENOENT && makeMissing) {
            if (::mkdirat(folder.get(), part.constData(), 0755) != 0 && errno != EEXIST)
                return refused(name, QStringLiteral("the folder %1 cannot be made: %2").arg(way, systemReason(errno)));
            next = ::openat(folder.get(), part.constData(), kFlags);
        }
        if (next < 0) {
            const int error = errno;
            if (missing)
                *missing = error == ENOENT;
            struct stat status {};
            if (::fstatat(folder.get(), part.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(status.st_mode))
                    return refused(name, QStringLiteral("the link %1 lies on its way").arg(way));
                if (!S_ISDIR(status.st_mode))
                    return refused(name, QStringLiteral("%1 is not a folder").arg(way));
            }
            return refused(name, QStringLiteral("%1: %2").arg(way, systemReason(error)));
        }
        folder = Descriptor(next);
    }
    return Place{std::move(folder), QFile::encodeName(parts.last())};
}

struct stat statusOf(const Place& place, bool& exists)
{
    struct stat status {};
    exists = ::fstatat(place.folder.get(), place.leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    return status;
}

// Empties and removes the entry `leaf` of `folder`, never through a link.
bool removeEntry(int folder, const char* leaf)
{
    struct stat status {};
    if (::fstatat(folder, leaf, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(status.st_mode))
        return ::unlinkat(folder, leaf, 0) == 0 || errno == ENOENT;
    const int inner = ::openat(folder, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    // A folder an archive made read-only still has to be emptied.
    ::fchmod(inner, 0700);
    DIR* listing = ::fdopendir(inner);
    if (!listing) {
        ::close(inner);
        return false;
    }
    bool emptied = true;
    while (const dirent* item = ::readdir(listing)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        emptied = removeEntry(::dirfd(listing), item->d_name) && emptied;
    }
    ::closedir(listing);
    return emptied && ::unlinkat(folder, leaf, AT_REMOVEDIR) == 0;
}

} // namespace

Expected<BeneathRoot> BeneathRoot::open(const QString& root)
{
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return unexpected(QStringLiteral("%1: the folder cannot be opened: %2").arg(root, systemReason(errno)));
    return BeneathRoot(fd, root);
}

BeneathRoot::BeneathRoot(BeneathRoot&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_path(std::move(other.m_path))
{
}

BeneathRoot& BeneathRoot::operator=(BeneathRoot&& other) noexcept
{
    std::swap(m_descriptor, other.m_descriptor);
    std::swap(m_path, other.m_path);
    return *this;
}

BeneathRoot::~BeneathRoot()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QString BeneathRoot::refusalOf(const QString& name)
{
    if (name.contains(QChar(u'\0')))
        return QStringLiteral("%1: a name that holds a NUL character").arg(name);
    if (name.startsWith(u'/'))
        return QStringLiteral("%1: an absolute path").arg(name);
    const QStringList parts = componentsOf(name);
    if (parts.contains(QStringLiteral("..")))
        return QStringLiteral("%1: a path that climbs out of the folder").arg(name);
    if (parts.isEmpty())
        return QStringLiteral("%1: a name for no entry").arg(name);
    return {};
}

Expected<void> BeneathRoot::makeFolder(const QString& name, mode_t mode)
{
    // "." and "./" stand for the root itself, which exists.
    if (!name.startsWith(u'/') && componentsOf(name).isEmpty())
        return {};
    auto place = placeOf(m_descriptor, name, true);
    if (!place)
        return unexpected(place.error());
    if (::mkdirat(place->folder.get(), place->leaf.constData(), 0700) != 0 && errno != EEXIST)
        return refused(name, QStringLiteral("the folder cannot be made: %1").arg(systemReason(errno)));
    Descriptor folder(::openat(place->folder.get(), place->leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        bool exists = false;
        const struct stat status = statusOf(*place, exists);
        if (exists && S_ISLNK(status.st_mode))
            return refused(name, QStringLiteral("a link stands where the folder goes"));
        if (exists && !S_ISDIR(status.st_mode))
            return refused(name, QStringLiteral("a file stands where the folder goes"));
        return refused(name, systemReason(errno));
    }
    if (::fchmod(folder.get(), mode & kKeptModeBits) != 0)
        return refused(name, QStringLiteral("its permissions cannot be set: %1").arg(systemReason(errno)));
    return {};
}

Expected<std::unique_ptr<QFile>> BeneathRoot::createFile(const QString& name, mode_t mode)
{
    auto place = placeOf(m_descriptor, name, true);
    if (!place)
        return unexpected(place.error());
    Descriptor fd(::openat(place->folder.get(), place->leaf.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        if (errno == EEXIST)
            return refused(name, QStringLiteral("it exists already"));
        return refused(name, QStringLiteral("the file cannot be made: %1").arg(systemReason(errno)));
    }
    if (::fchmod(fd.get(), mode & kKeptModeBits) != 0)
        return refused(name, QStringLiteral("its permissions cannot be set: %1").arg(systemReason(errno)));
    auto file = std::make_unique<QFile>(m_path + QLatin1Char('/') + componentsOf(name).join(u'/'));
    if (!file->open(fd.get(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return refused(name, file->errorString());
    fd.release();
    return file;
}

Expected<std::unique_ptr<QFile>> BeneathRoot::openFile(const QString& name)
{
    auto place = placeOf(m_descriptor, name, false);
    if (!place)
        return unexpected(place.error());
    // Non-blocking, so that a pipe in its place cannot hold the open.
    Descriptor fd(::openat(place->folder.get(), place->leaf.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        bool exists = false;
        const struct stat status = statusOf(*place, exists);
        if (exists && S_ISLNK(status.st_mode))
            return refused(name, QStringLiteral("a link stands where the file is"));
        if (exists && !S_ISREG(status.st_mode))
            return refused(name, QStringLiteral("it is not a file"));
        return refused(name, QStringLiteral("the file cannot be opened: %1").arg(systemReason(error)));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return refused(name, QStringLiteral("it is not a file"));
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>(m_path + QLatin1Char('/') + componentsOf(name).join(u'/'));
    if (!file->open(fd.get(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return refused(name, file->errorString());
    fd.release();
    return file;
}

Expected<void> BeneathRoot::writeFile(const QString& name, QByteArrayView bytes, mode_t mode)
{
    auto file = createFile(name, mode);
    if (!file)
        return unexpected(file.error());
    if ((*file)->write(bytes.data(), bytes.size()) != bytes.size() || !(*file)->flush())
        return refused(name, (*file)->errorString());
    return {};
}

Expected<void> BeneathRoot::makeLink(const QString& name, const QString& target)
{
    auto place = placeOf(m_descriptor, name, true);
    if (!place)
        return unexpected(place.error());
    if (target.isEmpty() || target.contains(QChar(u'\0')))
        return refused(name, QStringLiteral("a link to no target"));
    if (::symlinkat(QFile::encodeName(target).constData(), place->folder.get(), place->leaf.constData()) != 0) {
        if (errno == EEXIST)
            return refused(name, QStringLiteral("it exists already"));
        return refused(name, QStringLiteral("the link cannot be made: %1").arg(systemReason(errno)));
    }
    return {};
}

Expected<void> BeneathRoot::makeHardLink(const QString& name, const QString& existing)
{
    auto from = placeOf(m_descriptor, existing, false);
    if (!from)
        return refused(name, QStringLiteral("a hard link to %1, which is not beneath the folder").arg(existing));
    auto place = placeOf(m_descriptor, name, true);
    if (!place)
        return unexpected(place.error());
    // No AT_SYMLINK_FOLLOW: a link is linked as itself.
    if (::linkat(from->folder.get(), from->leaf.constData(), place->folder.get(), place->leaf.constData(), 0) != 0) {
        if (errno == EEXIST)
            return refused(name, QStringLiteral("it exists already"));
        return refused(name, QStringLiteral("the hard link to %1 cannot be made: %2").arg(existing, systemReason(errno)));
    }
    return {};
}

Expected<BeneathRoot> BeneathRoot::openFolder(const QString& name) const
{
    if (!name.startsWith(u'/') && componentsOf(name).isEmpty()) {
        Descriptor again(::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0));
        if (again.get() < 0)
            return refused(name, systemReason(errno));
        return BeneathRoot(again.release(), m_path);
    }
    auto place = placeOf(m_descriptor, name, false);
    if (!place)
        return unexpected(place.error());
    Descriptor folder(::openat(place->folder.get(), place->leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        const int error = errno;
        bool exists = false;
        const struct stat status = statusOf(*place, exists);
        if (exists && S_ISLNK(status.st_mode))
            return refused(name, QStringLiteral("a link stands where the folder is"));
        if (exists && !S_ISDIR(status.st_mode))
            return refused(name, QStringLiteral("it is not a folder"));
        return refused(name, systemReason(error));
    }
    return BeneathRoot(folder.release(), m_path + QLatin1Char('/') + componentsOf(name).join(u'/'));
}

BeneathRoot::Kind BeneathRoot::kindOf(const QString& name) const
{
    auto place = placeOf(m_descriptor, name, false);
    if (!place)
        return Kind::None;
    bool exists = false;
    const struct stat status = statusOf(*place, exists);
    if (!exists)
        return Kind::None;
    if (S_ISDIR(status.st_mode))
        return Kind::Folder;
    if (S_ISREG(status.st_mode))
        return Kind::File;
    if (S_ISLNK(status.st_mode))
        return Kind::Link;
    return Kind::Other;
}

Expected<void> BeneathRoot::setMode(const QString& name, mode_t mode)
{
    auto place = placeOf(m_descriptor, name, false);
    if (!place)
        return unexpected(place.error());
    // Held as itself, so what is changed is the entry that was looked at even
    // when something swaps a link in at the same name.
    Descriptor held(::openat(place->folder.get(), place->leaf.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (held.get() < 0 || ::fstat(held.get(), &status) != 0)
        return refused(name, systemReason(errno));
    if (S_ISLNK(status.st_mode))
        return {};
    const QByteArray handle = "/proc/self/fd/" + QByteArray::number(held.get());
    if (::chmod(handle.constData(), mode & kKeptModeBits) == 0)
        return {};
    if (errno == ENOENT && ::fchmodat(place->folder.get(), place->leaf.constData(), mode & kKeptModeBits, 0) == 0)
        return {};
    return refused(name, QStringLiteral("its permissions cannot be set: %1").arg(systemReason(errno)));
}

Expected<void> BeneathRoot::setModified(const QString& name, std::int64_t secondsSince1970)
{
    auto place = placeOf(m_descriptor, name, false);
    if (!place)
        return unexpected(place.error());
    const struct timespec times[2] = {{time_t(secondsSince1970), 0}, {time_t(secondsSince1970), 0}};
    if (::utimensat(place->folder.get(), place->leaf.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return refused(name, QStringLiteral("its date cannot be set: %1").arg(systemReason(errno)));
    return {};
}

Expected<void> BeneathRoot::move(const QString& from, const QString& to)
{
    auto source = placeOf(m_descriptor, from, false);
    if (!source)
        return unexpected(source.error());
    auto place = placeOf(m_descriptor, to, true);
    if (!place)
        return unexpected(place.error());
    if (::renameat2(source->folder.get(), source->leaf.constData(), place->folder.get(), place->leaf.constData(),
                    RENAME_NOREPLACE) == 0)
        return {};
    if (errno == EEXIST)
        return refused(to, QStringLiteral("it exists already"));
    return refused(from, QStringLiteral("it cannot be moved to %1: %2").arg(to, systemReason(errno)));
}

Expected<void> BeneathRoot::removeAll(const QString& name)
{
    bool missing = false;
    auto place = placeOf(m_descriptor, name, false, &missing);
    if (!place && missing)
        return {};
    if (!place)
        return unexpected(place.error());
    if (!removeEntry(place->folder.get(), place->leaf.constData()))
        return refused(name, QStringLiteral("it cannot be removed: %1").arg(systemReason(errno)));
    return {};
}

Expected<BeneathRoot> BeneathRoot::makeUniqueFolder(const QString& prefix)
{
    if (prefix.contains(u'/') || prefix == QLatin1String(".") || prefix == QLatin1String("..") || prefix.contains(QChar(u'\0')))
        return refused(prefix, QStringLiteral("a prefix that is not one plain name"));
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))]);
        const QByteArray leaf = QFile::encodeName(name);
        if (::mkdirat(m_descriptor, leaf.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return refused(name, QStringLiteral("the folder cannot be made: %1").arg(systemReason(errno)));
        }
        Descriptor folder(::openat(m_descriptor, leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0 || ::fchmod(folder.get(), 0700) != 0)
            return refused(name, systemReason(errno));
        return BeneathRoot(folder.release(), m_path + QLatin1Char('/') + name);
    }
    return refused(prefix, QStringLiteral("no unused name was found for a new folder"));
}

} // namespace kx
