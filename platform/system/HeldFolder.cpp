/*
 * Opens folders as directory descriptors and remembers each one's device and inode, so that a
 * later step can tell whether a name still leads to the same folder. A held folder owns two
 * descriptors, its own and that of the folder above; sub-folders are opened relative to the first,
 * and the folder itself is looked up and removed relative to the second. Removals check the
 * identity first and go ahead only if it still matches. The step hook at the end lets a test act
 * between a check and the action that relies on it.
 */
#include "platform/system/HeldFolder.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace kx::system {

namespace {

// O_NOFOLLOW is left out because a path given by the caller may end in a link; openSubFolder adds
// it for names beneath a held folder.
constexpr int kHeldFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

QString inQuotes(const QString& path)
{
    return u'"' + path + u'"';
}

QString failure(const QString& path, int error)
{
    return inQuotes(path) + QStringLiteral(": ") + kx::systemErrorText(error);
}

// Both numbers are needed: an inode number is unique only within its device.
HeldFolder::Identity identityOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino};
}

std::mutex gHookMutex;
std::function<void(const char*)> gHook;

} // namespace

// The members start at their defaults, so the assignment finds both descriptors at -1 and closes
// nothing.
HeldFolder::HeldFolder(HeldFolder&& other) noexcept
{
    *this = std::move(other);
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_parentFd >= 0)
            ::close(m_parentFd);
        // Leaving -1 behind keeps the other object's destructor from closing descriptors that now
        // belong here.
        m_fd = std::exchange(other.m_fd, -1);
        m_parentFd = std::exchange(other.m_parentFd, -1);
        m_path = std::move(other.m_path);
        m_name = std::move(other.m_name);
        m_named = other.m_named;
        m_identity = other.m_identity;
    }
    return *this;
}

HeldFolder::~HeldFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_parentFd >= 0)
        ::close(m_parentFd);
}

QString HeldFolder::name() const
{
    return m_name;
}

// Walks the path as written: for "/a/b/c" it looks at "/a" in "/", then "/a/b" in "/a", then
// "/a/b/c" in "/a/b". The item is read without following it, while its folder is followed, so the
// owner and mode tested are those of the real folder holding the link. A part that does not exist
// is passed over.
QString HeldFolder::linkPutByOthers(const QString& path)
{
    const QString whole = QDir::cleanPath(path);
    QString folder = QStringLiteral("/");
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        const QString item = (folder == QLatin1String("/") ? QString() : folder) + u'/' + part;
        struct stat link {};
        struct stat holder {};
        if (::lstat(QFile::encodeName(item).constData(), &link) == 0 && S_ISLNK(link.st_mode)
            && ::stat(QFile::encodeName(folder).constData(), &holder) == 0) {
            const bool othersFolder = holder.st_uid != ::geteuid() && holder.st_uid != 0;
            // In a sticky folder only the item's owner, the folder's owner or root may rename or
            // remove an item. In a root-owned folder of mode 1777, this user's own link passes and
            // a link of another user is refused.
            const bool keptBySticky = (holder.st_mode & S_ISVTX) && link.st_uid == ::geteuid();
            const bool openToOthers = (holder.st_mode & (S_IWGRP | S_IWOTH)) && !keptBySticky;
            if (othersFolder || openToOthers) {
                const QString which = othersFolder
                    ? QStringLiteral("is not your own folder (its owner is user %1)").arg(holder.st_uid)
                    : QStringLiteral("other users may write (mode %1)").arg(holder.st_mode & 07777, 4, 8, QLatin1Char('0'));
                const QString where = item == whole ? inQuotes(item) + QStringLiteral(" is a link")
                                                   : inQuotes(whole) + QStringLiteral(" is reached through ") + inQuotes(item)
                                                         + QStringLiteral(", a link");
                return where + QStringLiteral(" in ") + inQuotes(folder) + QStringLiteral(", which ") + which
                       + QStringLiteral(": someone else could have put it there, so a run does not follow it.");
            }
        }
        folder = item;
    }
    return {};
}

// Looks for foreign links both before and after the open, and takes the folder above, the identity
// and the name from the descriptor rather than from the path. An early return closes what was
// opened so far, through the destructor of the local object.
Expected<HeldFolder> HeldFolder::open(const QString& path)
{
    // Made absolute now, so that the later check of the path in stillInPlace does not depend on
    // the current directory.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    HeldFolder held;
    held.m_path = absolute;
    held.m_named = true;
    if (const QString link = linkPutByOthers(absolute); !link.isEmpty())
        return unexpected(link);
    heldPlaceStep("folder-looked-at");
    held.m_fd = ::open(QFile::encodeName(absolute).constData(), kHeldFolderFlags);
    if (held.m_fd < 0)
        return unexpected(failure(absolute, errno));
    heldPlaceStep("folder-opened");
    // The folder above as the kernel sees it now, whatever name led here.
    held.m_parentFd = ::openat(held.m_fd, "..", kHeldFolderFlags);
    if (held.m_parentFd < 0)
        return unexpected(failure(absolute, errno));
    struct stat status {};
    if (::fstat(held.m_fd, &status) != 0)
        return unexpected(failure(absolute, errno));
    held.m_identity = identityOf(status);
    // Its name in the folder above: the path may end in a link to it.
    char where[4096];
    // If "/home/out" is a link to "/data/release", the descriptor above is that of "/data", so the
    // name must be "release" and not "out". The path's own last part serves only when the link
    // cannot be read.
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(held.m_fd);
    const ssize_t length = ::readlink(link.constData(), where, sizeof where - 1);
    const QString real = length > 0 ? QFile::decodeName(QByteArray(where, int(length))) : absolute;
    held.m_name = QFileInfo(real).fileName();
    // Checked again once the folder is open: a link put in after this check
    // is caught when the path no longer leads to the folder held
    // (stillInPlace).
    if (const QString link = linkPutByOthers(absolute); !link.isEmpty())
        return unexpected(link);
    return held;
}

Expected<HeldFolder> HeldFolder::openSubFolder(const HeldFolder& parent, const QString& name, bool make, bool* made)
{
    const QString path = parent.m_path + u'/' + name;
    // The name must be a single part: a slash or ".." would let the calls below leave the held
    // parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/'))
        return unexpected(inQuotes(path) + QStringLiteral(" is no name of a folder in ") + inQuotes(parent.m_path));
    const QByteArray leaf = QFile::encodeName(name);
    if (made)
        *made = false;
    // Something already at the name is not an error here: the open below decides whether it is a
    // folder that may be used.
    if (make && ::mkdirat(parent.m_fd, leaf.constData(), 0755) == 0) {
        if (made)
            *made = true;
    } else if (make && errno != EEXIST) {
        return unexpected(failure(path, errno));
    }
    HeldFolder held;
    held.m_path = path;
    held.m_name = name;
    held.m_fd = ::openat(parent.m_fd, leaf.constData(), kHeldFolderFlags | O_NOFOLLOW);
    if (held.m_fd < 0) {
        // Saved because the fstatat below may overwrite errno. That call only picks the clearer
        // message when a link stands at the name.
        const int error = errno;
        struct stat status {};
        if ((error == ELOOP || error == ENOTDIR) && ::fstatat(parent.m_fd, leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(status.st_mode))
            return unexpected(inQuotes(path) + QStringLiteral(" is a link, and a run writes only into a folder it reaches "
                                                            "without one."));
        return unexpected(failure(path, error));
    }
    // A duplicate of its own lets the sub-folder outlive the parent object, which makeAndOpen
    // relies on.
    held.m_parentFd = ::fcntl(parent.m_fd, F_DUPFD_CLOEXEC, 0);
    struct stat status {};
    if (held.m_parentFd < 0 || ::fstat(held.m_fd, &status) != 0)
        return unexpected(failure(path, errno));
    held.m_identity = identityOf(status);
    return held;
}

Expected<HeldFolder> HeldFolder::makeUniqueSubFolder(const HeldFolder& parent, const QString& prefix)
{
    // Going through the descriptor's entry in /proc reaches the held folder even if its path now
    // leads elsewhere. Error texts then begin with this handle, so its length is cut off and the
    // readable path put in front.
    const QString handle = QStringLiteral("/proc/self/fd/%1").arg(parent.m_fd);
    auto above = BeneathRoot::open(handle);
    if (!above)
        return unexpected(inQuotes(parent.m_path) + above.error().mid(handle.size()));
    const auto made = above->makeUniqueFolder(prefix);
    if (!made)
        return unexpected(parent.m_path + u'/' + made.error());
    // Held by its name only while it is the folder just made.
    const QString name = made->path().section(u'/', -1);
    // The name is opened anew here, so comparing identities catches another folder put there
    // between the making and this open.
    auto held = openSubFolder(parent, name);
    if (held && (held->identity().device != made->identity().device || held->identity().inode != made->identity().inode))
        return unexpected(inQuotes(held->path()) + QStringLiteral(" was replaced as it was made."));
    return held;
}

Expected<HeldFolder> HeldFolder::makeAndOpen(const QString& path)
{
    // The names below the deepest folder that stands, deepest last.
    QString standing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    // With only "/a/b" standing, "/a/b/c/d" gives the standing folder "/a/b" and the missing names
    // "c", "d". A plain file or dangling link on the way counts as missing too, and openSubFolder
    // then refuses it.
    while (!QFileInfo(standing).isDir() && standing != QLatin1String("/")) {
        missing.prepend(QFileInfo(standing).fileName());
        standing = QFileInfo(standing).path();
    }
    Expected<HeldFolder> held = open(standing);
    for (const QString& name : std::as_const(missing)) {
        if (!held)
            break;
        // The new folder is opened while the old one is still held; the assignment then closes the
        // old descriptors, and the new folder keeps its duplicate of the one above.
        held = openSubFolder(*held, name, true);
    }
    return held;
}

QString HeldFolder::whyOthersCouldChangeIt() const
{
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        return failure(m_path, errno);
    if (status.st_uid != ::geteuid())
        return inQuotes(m_path) + QStringLiteral(" is not your own folder (its owner is user %1).").arg(status.st_uid);
    // A sticky folder passes because others may add items to it but cannot rename or remove this
    // user's.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
        return inQuotes(m_path) + QStringLiteral(" may be written by other users (mode %1), who could change what it holds.")
                                    .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

Expected<void> HeldFolder::stillInPlace() const
{
    const QString moved = QStringLiteral(" was moved or replaced since it was checked.");
    struct stat status {};
    // Not following the name means that a link leading to the very same folder also counts as
    // moved.
    if (::fstatat(m_parentFd, QFile::encodeName(m_name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISDIR(status.st_mode) || identityOf(status) != m_identity)
        return unexpected(inQuotes(m_path) + moved);
    // Sub-folders skip this test, as they were reached through their parent's descriptor and their
    // path serves only for messages.
    if (m_named) {
        // The path may lead through links (the caller's choice); it must still
        // lead to this folder.
        if (::stat(QFile::encodeName(m_path).constData(), &status) != 0 || identityOf(status) != m_identity)
            return unexpected(inQuotes(m_path) + moved);
    }
    return {};
}

Expected<void> HeldFolder::removeIfEmpty() const
{
    if (auto there = stillInPlace(); !there)
        return there;
    // AT_REMOVEDIR makes the system refuse a folder that still holds something, so nothing inside
    // is lost.
    if (::unlinkat(m_parentFd, QFile::encodeName(m_name).constData(), AT_REMOVEDIR) != 0)
        return unexpected(failure(m_path, errno));
    return {};
}

Expected<void> HeldFolder::removeWithContents() const
{
    if (auto there = stillInPlace(); !there)
        return there;
    const QString handle = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
    auto inside = BeneathRoot::open(handle);
    // Its reasons name the folder by the handle: the caller reads its path.
    if (!inside)
        return unexpected(inQuotes(m_path) + inside.error().mid(handle.size()));
    if (auto emptied = inside->removeContents(); !emptied)
        return unexpected(inQuotes(m_path) + emptied.error().mid(handle.size()));
    // Emptying can take a while, so the place is checked once more there before the name is
    // removed.
    return removeIfEmpty();
}

Expected<QStringList> HeldFolder::entryNames() const
{
    // Opening "." gives the listing a read position of its own, so each call starts at the first
    // entry; a duplicate of the held descriptor would share its position. The listing owns this
    // descriptor, and closedir closes it while the held one stays open.
    const int listed = ::openat(m_fd, ".", kHeldFolderFlags);
    if (listed < 0)
        return unexpected(failure(m_path, errno));
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return unexpected(failure(m_path, errno));
    }
    QStringList names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(QFile::decodeName(name));
    }
    ::closedir(listing);
    return names;
}

// The result compares with S_IFDIR, S_IFREG or S_IFLNK. A lookup that fails for another reason
// than a missing item gives 0 as well.
mode_t HeldFolder::kindOf(const QString& name) const
{
    struct stat status {};
    if (::fstatat(m_fd, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return status.st_mode & S_IFMT;
}

Expected<void> syncVolumeOf(const HeldFolder& folder)
{
    // Covers the whole file system the folder is on, including files written through other
    // descriptors.
    if (::syncfs(folder.descriptor()) != 0)
        return unexpected(inQuotes(folder.path()) + QStringLiteral(" could not be written to disk: ") + kx::systemErrorText(errno));
    return {};
}

// An empty function turns the hook off again.
void setHeldPlaceHook(std::function<void(const char* step)> hook)
{
    std::lock_guard lock(gHookMutex);
    gHook = std::move(hook);
}

void heldPlaceStep(const char* step)
{
    // The hook is copied under the lock and called after it is released, so it may itself set
    // another hook without a deadlock.
    std::function<void(const char*)> hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gHook;
    }
    if (hook)
        hook(step);
}

} // namespace kx::system
