/*
 * Works on the entries beneath one folder held open as a descriptor, so that a name from outside
 * cannot lead an operation elsewhere through "..", an absolute path or a link on its way. Most
 * methods hand their name to placeOf, which checks it with refusalOf, walks its folders one
 * descriptor at a time and returns the last folder with the last component; the method then makes
 * one *at call on that pair. What is done about a link in the last place is each method's own
 * decision. Failures come back as text led by the name concerned. Removal runs through
 * removeEntry, and replacing a file runs through replaceFileFilled, which fills a temporary file
 * and renames it into place.
 */
#include "platform/core/BeneathRoot.h"

#include "platform/core/CLocale.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/WriteFully.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kx {

namespace {

// The permission bits and the sticky bit; never set-user-ID or set-group-ID.
constexpr mode_t kKeptModeBits = 01777;

using Descriptor = kx::FileDescriptor;

QString systemReason(int error) { return kx::systemErrorText(error); }

Unexpected<QString> refused(const QString& name, const QString& reason)
{
    return unexpected(QStringLiteral("%1: %2").arg(name, reason));
}

// The components of a name that passed `refusalOf`.
QStringList componentsOf(const QString& name)
{
    // "a//./b/" gives [a, b]. A ".." is kept on purpose: refusalOf looks for it in this list to
    // refuse the name, and nameWithin resolves it itself.
    QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

// The folder that holds a name's last component, opened by descriptor from
// the root down, and that component.
struct Place {
    // Owned by the Place, so the folder stays open as long as the Place lives and the leaf is
    // looked up in that very folder even if its path changes meanwhile.
    Descriptor folder;
    QByteArray leaf;
};

// Walks all components but the last: for "a/./b/c" it opens a, then b within a, and returns b's
// descriptor with the leaf "c". The leaf is not looked at, so a Place says nothing of whether the
// entry exists or what it is. With makeMissing, absent folders on the way are made; folders made
// before a later failure stay.
Expected<Place> placeOf(int root, const QString& name, bool makeMissing, bool* missing = nullptr)
{
    if (const QString refusal = BeneathRoot::refusalOf(name); !refusal.isEmpty())
        return unexpected(refusal);
    const QStringList parts = componentsOf(name);
    // A duplicate, because the walk replaces this descriptor at each step and closes the one
    // before; the caller's root has to stay open.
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
            // EEXIST is no failure: another process may have made the folder since the open above.
            // The second open still refuses whatever stands there if it is not a real folder.
            if (::mkdirat(folder.get(), part.constData(), 0755) != 0 && errno != EEXIST)
                return refused(name, QStringLiteral("the folder %1 cannot be made: %2").arg(way, systemReason(errno)));
            next = ::openat(folder.get(), part.constData(), kFlags);
        }
        if (next < 0) {
            // Kept before the fstatat below, which can overwrite errno.
            const int error = errno;
            // Written only when a folder on the way fails to open, and untouched by the earlier
            // returns, so callers set it to false first. An absent leaf does not count as missing
            // here: placeOf succeeds and the caller finds out for itself.
            if (missing)
                *missing = error == ENOENT;
            // The error of the refused open does not tell a link from a plain file reliably, so
            // the entry is looked at again, as itself, only to word the message.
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

// Describes the entry itself, not what a link points at. `exists` turns false on any failure of
// the look-up, not just on absence, and the status is then all zero; callers that must tell the
// two apart call fstatat themselves.
struct stat leafStatus(const Place& place, bool& exists)
{
    struct stat status {};
    exists = ::fstatat(place.folder.get(), place.leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    return status;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A folder being emptied: its name in the folder above, its identity (to
// know it again when the walk comes back up through ".."), and the folders
// in it still to be emptied.
struct Emptying {
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
    QList<QByteArray> folders;
};

// The folder `name` of `above`, to be emptied. One its archive left without
// read rights for its owner (mode 0311 or 0000) cannot be opened for listing:
// it is given them back first, through a descriptor that needs none, so the
// change lands on that very folder and never through a link.
Descriptor openToEmpty(int above, const char* name)
{
    Descriptor folder(::openat(above, name, kFolderFlags));
    // Only a refusal for lack of rights is worth a second try. Any other result goes back as it
    // is, with errno still set for the caller, `enter`, which decides by it.
    if (folder.get() >= 0 || errno != EACCES)
        return folder;
    const Descriptor place(::openat(above, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (place.get() < 0)
        return folder;
    // A descriptor opened with O_PATH needs no read right on the folder, but fchmod does not take
    // one. chmod on its entry under /proc/self/fd reaches the folder it holds.
    char magic[32];
    std::snprintf(magic, sizeof magic, "/proc/self/fd/%d", place.get());
    if (::chmod(magic, 0700) != 0) {
        // Reports the refusal that started this, rather than the failure of the way round it, for
        // instance ENOENT where /proc is not mounted, which `enter` would take for a folder
        // already gone.
        errno = EACCES;
        return folder;
    }
    // Opened as "." of the held folder and not by its name again, so it is the folder whose rights
    // were just changed.
    return Descriptor(::openat(place.get(), ".", kFolderFlags));
}

// Removes the entry `leaf` of `folder` and, for a folder, everything in it,
// never through a link. The walk goes down one folder at a time and comes back
// up through "..", checked by device and inode, so it holds one descriptor
// whatever the depth. What cannot be removed is passed over; the first
// failure's error is kept in `error`.
bool removeEntry(int folder, const char* leaf, int& error)
{
    const auto failed = [&error](int code) {
        if (error == 0)
            error = code;
    };
    struct stat status {};
    if (::fstatat(folder, leaf, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry already gone counts as removed, here and at each later step, so removal can be
        // repeated or run beside another remover.
        if (errno == ENOENT)
            return true;
        failed(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        if (::unlinkat(folder, leaf, 0) == 0 || errno == ENOENT)
            return true;
        failed(errno);
        return false;
    }

    // While the loop runs, `current` is the open folder that levels.last() describes, and the
    // levels before it are its parents up to `leaf`. For leaf t holding a file f and a folder a,
    // entering t unlinks f and lists a; a is entered, found empty, taken off the stack and removed
    // from t; then t is removed from `folder`.
    QList<Emptying> levels;
    Descriptor current;
    // Opens the folder `name` of `above`, removes the entries in it that are
    // not folders and lists the folders; false when it cannot be opened.
    const auto enter = [&](int above, const QByteArray& name) {
        Descriptor inner = openToEmpty(above, name.constData());
        if (inner.get() < 0) {
            // Something else took the name meanwhile: remove it as it is.
            if (errno == ENOTDIR || errno == ELOOP) {
                if (::unlinkat(above, name.constData(), 0) != 0 && errno != ENOENT)
                    failed(errno);
            } else if (errno != ENOENT) {
                failed(errno);
            }
            return false;
        }
        // A folder an archive made read-only still has to be emptied.
        ::fchmod(inner.get(), 0700);
        struct stat own {};
        // A second descriptor for the listing, since closedir closes the one it reads from, while
        // `inner` must live on as `current`.
        Descriptor listed(::openat(inner.get(), ".", kFolderFlags));
        DIR* listing = listed.get() >= 0 && ::fstat(inner.get(), &own) == 0 ? ::fdopendir(listed.get()) : nullptr;
        if (!listing) {
            failed(errno);
            return false;
        }
        // From here the DIR owns the descriptor and closedir closes it; keeping it in `listed` too
        // would close it twice.
        listed.release();
        Emptying level{name, own.st_dev, own.st_ino, {}};
        while (const dirent* item = ::readdir(listing)) {
            if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
                continue;
            bool isFolder = item->d_type == DT_DIR;
            // Some file systems give no type in the listing, so the entry is asked for it. If that
            // look-up fails, the entry is treated as no folder and the unlink reports what is
            // wrong.
            if (item->d_type == DT_UNKNOWN) {
                struct stat child {};
                isFolder = ::fstatat(inner.get(), item->d_name, &child, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(child.st_mode);
            }
            if (isFolder)
                level.folders.append(QByteArray(item->d_name));
            else if (::unlinkat(inner.get(), item->d_name, 0) != 0 && errno != ENOENT)
                failed(errno);
        }
        ::closedir(listing);
        // Recorded only once the listing is complete, together with `current`; a return of false
        // leaves both as they were, so the walk goes on in the folder above.
        levels.append(std::move(level));
        current = std::move(inner);
        return true;
    };

    if (!enter(folder, QByteArray(leaf)))
        return false;
    while (!levels.isEmpty()) {
        if (!levels.last().folders.isEmpty()) {
            // Taken off the list before it is entered, so a folder that cannot be opened is tried
            // once and the loop still ends. Its parent's removal then fails as not empty, but
            // `error` keeps the earlier, more telling reason.
            const QByteArray next = levels.last().folders.takeLast();
            enter(current.get(), next);
            continue;
        }
        const QByteArray name = levels.takeLast().name;
        // The topmost folder has no level above it to return to. It is removed through the
        // caller's `folder`, without a look at its "..".
        if (levels.isEmpty()) {
            current = Descriptor();
            if (::unlinkat(folder, leaf, AT_REMOVEDIR) != 0 && errno != ENOENT)
                failed(errno);
            break;
        }
        // Going up through ".." saves one open descriptor per level, but the folder may have been
        // moved during the work, and ".." then leads to a different place. The device and inode
        // noted on the way down must match before anything is removed there.
        Descriptor above(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat aboveStatus {};
        if (above.get() < 0 || ::fstat(above.get(), &aboveStatus) != 0 || aboveStatus.st_dev != levels.last().device
            || aboveStatus.st_ino != levels.last().inode) {
            // Moved while it was emptied: the walk cannot know where it is.
            failed(above.get() < 0 ? errno : ESTALE);
            return false;
        }
        current = std::move(above);
        if (::unlinkat(current.get(), name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            failed(errno);
    }
    // The walk may reach its end and still have passed over something; the first error tells.
    return error == 0;
}

// A file's whole bytes, given as its one piece.
std::function<Expected<void>(const BeneathRoot::PieceWriter&)> allAtOnce(QByteArrayView bytes)
{
    // Captures the view, not the bytes, so the returned function may be called only while the
    // caller's buffer lives. Both users call it before they return.
    return [bytes](const BeneathRoot::PieceWriter& write) -> Expected<void> {
        write(bytes);
        return {};
    };
}

} // namespace

Expected<BeneathRoot> BeneathRoot::open(const QString& root)
{
    // Links are followed here, unlike beneath the root: the path to the root itself is taken as
    // given. After this the path no longer matters for reaching anything, as the methods start
    // from the descriptor.
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return unexpected(QStringLiteral("%1: the folder cannot be opened: %2").arg(root, systemReason(errno)));
    return BeneathRoot(fd, root);
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once, by its
// new owner.
BeneathRoot::BeneathRoot(BeneathRoot&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_path(std::move(other.m_path))
{
}

BeneathRoot& BeneathRoot::operator=(BeneathRoot&& other) noexcept
{
    // The old descriptor passes to `other` and is closed when that is destroyed, not at the moment
    // of the assignment.
    std::swap(m_descriptor, other.m_descriptor);
    std::swap(m_path, other.m_path);
    return *this;
}

BeneathRoot::~BeneathRoot()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// An empty text means the name is accepted. Any ".." component is refused, even in "a/../b", which
// would stay inside; a name such as "a..b" passes because whole components are compared. "", "."
// and "./" name no entry, so methods that allow the root itself test for them before calling
// placeOf.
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
    // Made with 0700 and given its real mode by the fchmod below, which the umask does not narrow.
    // An existing folder is accepted and gets the new mode as well.
    if (::mkdirat(place->folder.get(), place->leaf.constData(), 0700) != 0 && errno != EEXIST)
        return refused(name, QStringLiteral("the folder cannot be made: %1").arg(systemReason(errno)));
    Descriptor folder(::openat(place->folder.get(), place->leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        bool exists = false;
        const struct stat status = leafStatus(*place, exists);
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
    // O_EXCL makes the call fail on anything already at the name, a dangling link included, so no
    // existing file is ever written to. The file is private until the wanted mode is set; a mode
    // of 04755 becomes 0755 through kKeptModeBits.
    Descriptor fd(::openat(place->folder.get(), place->leaf.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        if (errno == EEXIST)
            return refused(name, QStringLiteral("it exists already"));
        return refused(name, QStringLiteral("the file cannot be made: %1").arg(systemReason(errno)));
    }
    if (::fchmod(fd.get(), mode & kKeptModeBits) != 0)
        return refused(name, QStringLiteral("its permissions cannot be set: %1").arg(systemReason(errno)));
    // The path only gives the QFile its name; the open below uses the descriptor, so the path is
    // not resolved again.
    auto file = std::make_unique<QFile>(m_path + QLatin1Char('/') + componentsOf(name).join(u'/'));
    if (!file->open(fd.get(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return refused(name, file->errorString());
    // With AutoCloseHandle the QFile closes the descriptor from now on. Before this point, on a
    // failed open, it is still `fd` that closes it.
    fd.release();
    return file;
}

Expected<std::unique_ptr<QFile>> BeneathRoot::openFile(const QString& name)
{
    return openExisting(name, false);
}

Expected<std::unique_ptr<QFile>> BeneathRoot::openFileToEdit(const QString& name)
{
    return openExisting(name, true);
}

// Neither O_CREAT nor O_TRUNC is passed: the file has to be there already, and opening it leaves
// its bytes alone. `reading` adds reading to writing, it does not replace it.
Expected<std::unique_ptr<QFile>> BeneathRoot::openExisting(const QString& name, bool reading)
{
    auto place = placeOf(m_descriptor, name, false);
    if (!place)
        return unexpected(place.error());
    // Non-blocking, so that a pipe in its place cannot hold the open.
    Descriptor fd(::openat(place->folder.get(), place->leaf.constData(),
                           (reading ? O_RDWR : O_WRONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        bool exists = false;
        const struct stat status = leafStatus(*place, exists);
        if (exists && S_ISLNK(status.st_mode))
            return refused(name, QStringLiteral("a link stands where the file is"));
        if (exists && !S_ISREG(status.st_mode))
            return refused(name, QStringLiteral("it is not a file"));
        return refused(name, QStringLiteral("the file cannot be opened: %1").arg(systemReason(error)));
    }
    // Asked of the open descriptor, so the answer holds for what was opened. A device, or a pipe
    // that has a reader, opens without error and is turned away here. For a file O_NONBLOCK is
    // then taken off again, as it was needed only for the open.
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return refused(name, QStringLiteral("it is not a file"));
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>(m_path + QLatin1Char('/') + componentsOf(name).join(u'/'));
    if (!file->open(fd.get(), reading ? QIODevice::ReadWrite : QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return refused(name, file->errorString());
    fd.release();
    return file;
}

Expected<void> BeneathRoot::writeFile(const QString& name, QByteArrayView bytes, mode_t mode)
{
    auto file = createFile(name, mode);
    if (!file)
        return unexpected(file.error());
    // Flushed here because a QFile buffers writes: an error such as a full disk may show only now,
    // and the destructor could not report it.
    if ((*file)->write(bytes.data(), bytes.size()) != bytes.size() || !(*file)->flush())
        return refused(name, (*file)->errorString());
    return {};
}

// Makes the file when it is absent but not the folders on its way. The mode counts only for a new
// file and is narrowed by the umask, unlike in createFile, which sets it with fchmod.
Expected<void> BeneathRoot::appendTo(const QString& name, QByteArrayView bytes, mode_t mode)
{
    auto place = placeOf(m_descriptor, name, false);
    if (!place)
        return unexpected(place.error());
    // Non-blocking, so that a pipe in its place cannot hold the open.
    Descriptor fd(::openat(place->folder.get(), place->leaf.constData(),
                           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode & kKeptModeBits));
    if (fd.get() < 0) {
        if (errno == ELOOP)
            return refused(name, QStringLiteral("a link stands where the file is"));
        return refused(name, QStringLiteral("the file cannot be opened: %1").arg(systemReason(errno)));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return refused(name, QStringLiteral("it is not a file"));
    // One write call for the whole piece: with O_APPEND the system puts it at the file's end as of
    // that moment. Fewer bytes than asked count as a failure, and as errno says nothing then, EIO
    // stands in for it.
    const ssize_t wrote = ::write(fd.get(), bytes.data(), size_t(bytes.size()));
    if (wrote != ssize_t(bytes.size()))
        return refused(name, systemReason(wrote < 0 ? errno : EIO));
    return {};
}

Expected<void> BeneathRoot::makeLink(const QString& name, const QString& target)
{
    auto place = placeOf(m_descriptor, name, true);
    if (!place)
        return unexpected(place.error());
    // A NUL would end the target early once it is passed as a C string. The target is stored as
    // given; where a link leads is worked out in nameWithin.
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
    // The existing entry's place is looked up first, so a refusal for it makes no folders on the
    // way to the new name.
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
        // A duplicated descriptor shares its open file description with this object, so both also
        // share a lock taken with tryLock.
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
        const struct stat status = leafStatus(*place, exists);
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
    // Every failure reads as Kind::None here, a link on the way and a refused name included.
    // statusOf is the one that tells absence from an error.
    auto place = placeOf(m_descriptor, name, false);
    if (!place)
        return Kind::None;
    bool exists = false;
    const struct stat status = leafStatus(*place, exists);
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

Expected<BeneathRoot::Status> BeneathRoot::statusOf(const QString& name) const
{
    bool missing = false;
    auto place = placeOf(m_descriptor, name, false, &missing);
    // A missing folder on the way means the entry is absent too. That is answered with a default
    // Status, not with an error, just as for a missing leaf.
    if (!place && missing)
        return Status{};
    if (!place)
        return unexpected(place.error());
    struct stat status {};
    if (::fstatat(place->folder.get(), place->leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Status{};
        return refused(name, systemReason(errno));
    }
    Status found;
    found.kind = S_ISDIR(status.st_mode) ? Kind::Folder
        : S_ISREG(status.st_mode)        ? Kind::File
        : S_ISLNK(status.st_mode)        ? Kind::Link
                                         : Kind::Other;
    // All twelve bits are reported, set-user-ID and set-group-ID included, although the methods
    // here that set a mode drop those two.
    found.mode = status.st_mode & 07777;
    found.modified = std::int64_t(status.st_mtim.tv_sec);
    found.modifiedNanoseconds = status.st_mtim.tv_nsec;
    found.owner = status.st_uid;
    return found;
}

// Gives the way to the first link among the folders before the last component: "a/b" for "a/b/c"
// when b is a link. The last component is not looked at. Empty stands for no link found, and also
// for a refused name or a folder that is missing or does not open.
QString BeneathRoot::linkOnTheWay(const QString& name) const
{
    if (!refusalOf(name).isEmpty())
        return {};
    const QStringList parts = componentsOf(name);
    Descriptor folder(::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0));
    QString way;
    for (qsizetype i = 0; folder.get() >= 0 && i + 1 < parts.size(); ++i) {
        if (!way.isEmpty())
            way += u'/';
        way += parts[i];
        const QByteArray part = QFile::encodeName(parts[i]);
        const int next = ::openat(folder.get(), part.constData(), kFolderFlags);
        if (next < 0) {
            struct stat status {};
            if (::fstatat(folder.get(), part.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
                return way;
            return {};
        }
        folder = Descriptor(next);
    }
    return {};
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
    // A link is left as it is and counts as success, since chmod on its handle could not change
    // the link's own rights.
    if (S_ISLNK(status.st_mode))
        return {};
    const QByteArray handle = "/proc/self/fd/" + QByteArray::number(held.get());
    if (::chmod(handle.constData(), mode & kKeptModeBits) == 0)
        return {};
    // `held` keeps the entry itself, so ENOENT for its handle speaks of /proc not being there. The
    // mode is then set by folder and name instead.
    if (errno == ENOENT && ::fchmodat(place->folder.get(), place->leaf.constData(), mode & kKeptModeBits, 0) == 0)
        return {};
    return refused(name, QStringLiteral("its permissions cannot be set: %1").arg(systemReason(errno)));
}

Expected<void> BeneathRoot::setModified(const QString& name, std::int64_t secondsSince1970, long nanoseconds)
{
    auto place = placeOf(m_descriptor, name, false);
    if (!place)
        return unexpected(place.error());
    // The two entries are the times of last access and of last change; both get the same value. A
    // link has its own date set, not its target's.
    const struct timespec times[2] = {{time_t(secondsSince1970), nanoseconds}, {time_t(secondsSince1970), nanoseconds}};
    if (::utimensat(place->folder.get(), place->leaf.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return refused(name, QStringLiteral("its date cannot be set: %1").arg(systemReason(errno)));
    return {};
}

Expected<void> BeneathRoot::move(const QString& from, const QString& to)
{
    return moveTo(from, *this, to);
}

Expected<void> BeneathRoot::moveTo(const QString& from, const BeneathRoot& target, const QString& to) const
{
    // The source's folders are checked before the target's missing folders are made. The entry
    // itself is not: a move of an absent entry fails at the rename, after those folders exist.
    auto source = placeOf(m_descriptor, from, false);
    if (!source)
        return unexpected(source.error());
    auto place = placeOf(target.m_descriptor, to, true);
    if (!place)
        return unexpected(place.error());
    // RENAME_NOREPLACE makes the test for an existing target and the move one step, so nothing
    // that appears at the target in between is overwritten. As a rename it works within one file
    // system only; between two it fails and nothing is copied.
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
    int error = 0;
    if (!removeEntry(place->folder.get(), place->leaf.constData(), error))
        return refused(name, QStringLiteral("it cannot be removed: %1").arg(systemReason(error)));
    return {};
}

BeneathRoot::Identity BeneathRoot::identity() const
{
    struct stat status {};
    if (::fstat(m_descriptor, &status) != 0)
        return {};
    return {status.st_dev, status.st_ino};
}

Expected<BeneathRoot::Identity> BeneathRoot::identityOf(const QString& name) const
{
    bool missing = false;
    auto place = placeOf(m_descriptor, name, false, &missing);
    if (!place && missing)
        return Identity{};
    if (!place)
        return unexpected(place.error());
    struct stat status {};
    // This look-up sees a link as itself, so the identity is the link's own and not that of its
    // target.
    if (::fstatat(place->folder.get(), place->leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Identity{};
        return refused(name, systemReason(errno));
    }
    return Identity{status.st_dev, status.st_ino};
}

Expected<QStringList> BeneathRoot::entryNames() const
{
    // Opened anew instead of duplicated: a duplicate shares the read position, so a second listing
    // would start where the first ended. closedir also closes what it read from, and that must not
    // be m_descriptor.
    Descriptor listed(::openat(m_descriptor, ".", kFolderFlags));
    DIR* listing = listed.get() >= 0 ? ::fdopendir(listed.get()) : nullptr;
    if (!listing)
        return refused(m_path, systemReason(errno));
    listed.release();
    QStringList names;
    while (const dirent* item = ::readdir(listing)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            names << QFile::decodeName(item->d_name);
    }
    ::closedir(listing);
    return names;
}

Expected<void> BeneathRoot::removeContents()
{
    auto names = entryNames();
    if (!names)
        return unexpected(names.error());
    int error = 0;
    // The result is ignored so that one stubborn entry does not keep the others from being
    // removed; `error` carries the first failure across all calls. The names were all read
    // beforehand, and one that vanished since counts as removed.
    for (const QString& name : std::as_const(*names))
        removeEntry(m_descriptor, QFile::encodeName(name).constData(), error);
    if (error != 0)
        return refused(m_path, QStringLiteral("what it holds cannot be removed: %1").arg(systemReason(error)));
    return {};
}

Expected<void> BeneathRoot::removeFolderIfItIs(const QString& name, const Identity& expected)
{
    auto place = placeOf(m_descriptor, name, false);
    if (!place)
        return unexpected(place.error());
    bool exists = false;
    const struct stat status = leafStatus(*place, exists);
    if (!exists)
        return {};
    // The caller noted the identity earlier, from identity or identityOf. A folder that took the
    // same name since has another device and inode pair and is left alone.
    if (!S_ISDIR(status.st_mode) || status.st_dev != expected.device || status.st_ino != expected.inode)
        return refused(name, QStringLiteral("another folder stands in its place"));
    // Removes only an empty folder; one with entries makes the call fail and keeps them. An absent
    // one is success, as above.
    if (::unlinkat(place->folder.get(), place->leaf.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return refused(name, QStringLiteral("it cannot be removed: %1").arg(systemReason(errno)));
    return {};
}

bool BeneathRoot::tryLock() const
{
    // The lock belongs to the open file description: it lasts until the last duplicate of this
    // descriptor is closed, and another open of the same folder competes for it. LOCK_NB makes the
    // call return false at once instead of waiting.
    return ::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0;
}

QString BeneathRoot::heldPath() const
{
    // Names the held folder wherever it has been moved to, but only inside this process and only
    // while this object keeps the descriptor open.
    return QStringLiteral("/proc/self/fd/%1").arg(m_descriptor);
}

// Goes up through the folder's own "..", not through m_path, and accepts the result only when it
// is the folder the caller expects. The new m_path is merely the text before the last slash:
// "/srv/a/b" gives "/srv/a".
Expected<BeneathRoot> BeneathRoot::openParent(const Identity& expected) const
{
    const QString above = m_path.left(std::max<qsizetype>(m_path.lastIndexOf(u'/'), 0));
    Descriptor parent(::openat(m_descriptor, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (parent.get() < 0 || ::fstat(parent.get(), &status) != 0)
        return refused(above, systemReason(errno));
    if (status.st_dev != expected.device || status.st_ino != expected.inode)
        return refused(m_path, QStringLiteral("the folder was moved while it was worked in"));
    return BeneathRoot(parent.release(), above);
}

Expected<BeneathRoot> BeneathRoot::makeUniqueFolder(const QString& prefix)
{
    if (prefix.contains(u'/') || prefix == QLatin1String(".") || prefix == QLatin1String("..") || prefix.contains(QChar(u'\0')))
        return refused(prefix, QStringLiteral("a prefix that is not one plain name"));
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        // The array holds 62 letters and digits plus a closing NUL; the "- 1" below keeps the NUL
        // out, so an index runs from 0 to 61.
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))]);
        const QByteArray leaf = QFile::encodeName(name);
        if (::mkdirat(m_descriptor, leaf.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return refused(name, QStringLiteral("the folder cannot be made: %1").arg(systemReason(errno)));
        }
        Descriptor folder(::openat(m_descriptor, leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // The umask can take bits away from the mode given to mkdirat, so 0700 is set again on the
        // opened folder.
        if (folder.get() < 0 || ::fchmod(folder.get(), 0700) != 0)
            return refused(name, systemReason(errno));
        return BeneathRoot(folder.release(), m_path + QLatin1Char('/') + name);
    }
    return refused(prefix, QStringLiteral("no unused name was found for a new folder"));
}

// Resolves links by hand and returns a name without them, ready for the methods that refuse links.
// `pending` holds the components still to be looked at, `done` those resolved. With a link a ->
// "d/e", the name "a/f" starts with pending [a, f]; reading a makes it [d, e, f], and the answer
// is "d/e/f". followLast false leaves a link in the last place as itself.
Expected<QString> BeneathRoot::nameWithin(const QString& name, bool followLast) const
{
    if (name.contains(QChar(u'\0')) || name.startsWith(u'/'))
        return unexpected(refusalOf(name));
    // The root's own path as given and as it is now, for absolute targets
    // that name a place beneath it; looked up at the first such target only.
    QStringList rootPaths;
    const auto rootsOnce = [&]() -> const QStringList& {
        if (rootPaths.isEmpty()) {
            rootPaths << QDir::cleanPath(m_path);
            // The kernel's present path of the held folder. It differs from m_path when that runs
            // through a link or the folder was moved: with "/srv/now" linked to "/srv/v2", a
            // target beneath either one counts as inside.
            if (const QString current = QFileInfo(heldPath()).symLinkTarget(); !current.isEmpty() && current != rootPaths.first())
                rootPaths << QDir::cleanPath(current);
        }
        return rootPaths;
    };

    // Counts links over the whole name. Two links that point at each other would otherwise refill
    // `pending` for ever.
    constexpr int kMostLinks = 40;
    QStringList pending = componentsOf(name);
    QStringList done;
    int links = 0;
    // The folder the way so far reaches, opened one step further each time
    // the way grows by a plain name, and again from the root only when the
    // way is cut back (a "..", an absolute link): a name is looked at with
    // one open and one readlink per component, not one walk from the root
    // per component. -1 once a step does not open; `reached` is how many of
    // `done` it stands for.
    Descriptor folder;
    qsizetype reached = -1;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == QLatin1String("..")) {
            // Nothing is left to cut back, so the ".." would step above the root. Because links
            // are already replaced in `done`, a ".." that follows one leaves the link's target, as
            // it does in the system's own look-up.
            if (done.isEmpty())
                return refused(name, QStringLiteral("a path that climbs out of the folder"));
            done.removeLast();
            reached = -1;
            continue;
        }
        if (pending.isEmpty() && !followLast) {
            done << part;
            break;
        }
        // The way so far holds no link: each of its folders was looked at
        // already.
        if (reached < 0) {
            folder = Descriptor(::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0));
            reached = 0;
        }
        // Opens just the folders added since the last step. After a reset `reached` is 0 and all
        // of `done` is opened from the root again; the loop stops at the first folder that does
        // not open.
        for (; reached < done.size() && folder.get() >= 0; ++reached)
            folder = Descriptor(::openat(folder.get(), QFile::encodeName(done.at(reached)).constData(), kFolderFlags));
        QByteArray target(4096, '\0');
        const ssize_t length = folder.get() < 0 ? -1
                                                : ::readlinkat(folder.get(), QFile::encodeName(part).constData(),
                                                               target.data(), size_t(target.size()));
        if (length < 0) {
            // Not a link, or nothing there: the way goes on as given.
            done << part;
            if (folder.get() < 0) {
                done += pending;
                break;
            }
            continue;
        }
        const QString way = (done + QStringList{part}).join(u'/');
        if (++links > kMostLinks)
            return refused(name, QStringLiteral("too many links on its way (%1)").arg(way));
        const QString destination = QFile::decodeName(target.left(length));
        if (destination.startsWith(u'/')) {
            const QString cleaned = QDir::cleanPath(destination);
            const QStringList& roots = rootsOnce();
            const auto beneath = std::find_if(roots.cbegin(), roots.cend(), [&](const QString& root) {
                // The added slash keeps a sibling out: for the root "/srv/a", the target
                // "/srv/ab/x" begins with the same letters but is not beneath it.
                return cleaned == root || cleaned.startsWith(root + u'/');
            });
            if (beneath == roots.cend())
                return refused(name, QStringLiteral("the link %1 leads out of the folder, to %2").arg(way, destination));
            done.clear();
            reached = -1;
            // The part after the root starts again from the root, which is why `done` was cleared:
            // with the root "/srv/a", a target of "/srv/a/x/y" puts x and y before the components
            // still pending.
            pending = componentsOf(cleaned.mid(beneath->size())) + pending;
            continue;
        }
        const QStringList steps = componentsOf(destination);
        // Counts the leading ".." steps, so that a link that climbs out is named in the message.
        // With `done` at [a, b], "../../x" climbs 2 and is allowed, "../../../x" climbs 3 and is
        // refused. A ".." further along in the target is handled by the loop's own check.
        qsizetype climbs = 0;
        for (const QString& step : steps) {
            if (step != QLatin1String(".."))
                break;
            ++climbs;
        }
        if (climbs > done.size())
            return refused(name, QStringLiteral("the link %1 leads out of the folder, to %2").arg(way, destination));
        // A relative target starts from the folder that holds the link. That is what `done` stands
        // for, so `done` and the open folder stay as they are.
        pending = steps + pending;
    }
    // The name came back to the root itself. "." is the form that makeFolder and openFolder accept
    // for it.
    if (done.isEmpty())
        return QStringLiteral(".");
    return done.join(u'/');
}

Expected<void> BeneathRoot::replaceFile(const QString& name, QByteArrayView bytes, mode_t mode, bool sync)
{
    return replaceFileWith(name, allAtOnce(bytes), mode, sync);
}

Expected<void> BeneathRoot::replaceFileWith(const QString& name, const std::function<Expected<void>(const PieceWriter&)>& fill,
                                            mode_t mode, bool sync)
{
    auto place = placeOf(m_descriptor, name, false);
    if (!place)
        return unexpected(place.error());
    bool exists = false;
    const struct stat status = leafStatus(*place, exists);
    if (exists && S_ISDIR(status.st_mode))
        return refused(name, QStringLiteral("a folder stands where the file is"));
    // A replaced file keeps its permissions over the caller's mode: with 0640 on the old file and
    // 0644 given, the new one gets 0640. The caller's mode serves for a new file, and for a link,
    // which is replaced itself without its target being touched.
    if (exists && S_ISREG(status.st_mode))
        mode = status.st_mode;
    bool filled = true;
    // The name is put before errors of the replacing. When `fill` itself failed, its own message
    // goes back unchanged.
    if (auto replaced = replaceFileFilled(place->folder.get(), QFile::decodeName(place->leaf), fill, mode, sync, filled); !replaced)
        return filled ? refused(name, replaced.error()) : replaced;
    return {};
}

Expected<void> BeneathRoot::replaceFileIn(int folder, const QString& name, QByteArrayView bytes, mode_t mode, bool sync)
{
    bool filled = true;
    return replaceFileFilled(folder, name, allAtOnce(bytes), mode, sync, filled);
}

// The new content is complete before it gets the name, so a reader finds the old file or the whole
// new one. Further attempts follow only when a temporary name is taken, before `fill` has run, so
// `fill` is called at most once. `filled` turns false only when `fill` reports a failure; the
// caller sets it to true beforehand.
Expected<void> BeneathRoot::replaceFileFilled(int folder, const QString& name,
                                              const std::function<Expected<void>(const PieceWriter&)>& fill, mode_t mode,
                                              bool sync, bool& filled)
{
    const QByteArray leaf = QFile::encodeName(name);
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Placed in the same folder as the target, since a rename cannot cross file systems.
        // "notes" becomes ".notes." followed by six random characters.
        QByteArray temporary = '.' + leaf + '.';
        for (int i = 0; i < 6; ++i)
            temporary += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        Descriptor fd(::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            if (errno == EEXIST)
                continue;
            return unexpected(QStringLiteral("the new file cannot be made: %1").arg(systemReason(errno)));
        }
        // Takes the error as an argument so that errno is read before the unlink can change it.
        const auto discard = [&](int error) -> Unexpected<QString> {
            ::unlinkat(folder, temporary.constData(), 0);
            return unexpected(systemReason(error));
        };
        // The first failed piece's reason; the pieces after it are not written.
        int writeError = 0;
        // The writer returns nothing, so `fill` does not learn of a failed write and may go on
        // giving pieces; they are dropped, and the error is looked at once `fill` has returned.
        auto given = fill([&](QByteArrayView piece) {
            if (writeError == 0)
                writeError = kx::writeFully(fd.get(), piece);
        });
        if (!given) {
            ::unlinkat(folder, temporary.constData(), 0);
            filled = false;
            return given;
        }
        if (writeError != 0)
            return discard(writeError);
        // Both come before the rename: the file appears under its name with its final rights
        // rather than 0600, and with `sync` its bytes are on disk before the name points at them.
        if (::fchmod(fd.get(), mode & kKeptModeBits) != 0 || (sync && ::fsync(fd.get()) != 0))
            return discard(errno);
        // Replaces a file or a link at the name in one step. On failure the old entry is still in
        // place and only the temporary file is removed.
        if (::renameat(folder, temporary.constData(), folder, leaf.constData()) != 0)
            return discard(errno);
        return {};
    }
    return unexpected(QStringLiteral("no unused name was found for the new file"));
}

} // namespace kx
