#include "platform/system/HeldFolder.h"

#include "platform/core/CLocale.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/ItemHandle.h"
#include "platform/system/MoveJournal.h"
#include "platform/system/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>
#include <mutex>

namespace kx::system {

namespace {

constexpr int kHeldFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

QString inQuotes(const QString& path)
{
    return u'"' + path + u'"';
}

QString failure(const QString& path, int error)
{
    return inQuotes(path) + QStringLiteral(": ") + kx::systemErrorText(error);
}

HeldFolder::Identity identityOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino};
}

std::mutex gHookMutex;
std::function<void(const char*)> gHook;

} // namespace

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

Expected<HeldFolder> HeldFolder::open(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    HeldFolder held;
    held.m_path = absolute;
    held.m_named = true;
    if (const QString link = linkPutByOthers(absolute); !link.isEmpty())
        return unexpected(link);
    held.m_fd = ::open(QFile::encodeName(absolute).constData(), kHeldFolderFlags);
    if (held.m_fd < 0)
        return unexpected(failure(absolute, errno));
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
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/'))
        return unexpected(inQuotes(path) + QStringLiteral(" is no name of a folder in ") + inQuotes(parent.m_path));
    const QByteArray leaf = QFile::encodeName(name);
    if (made)
        *made = false;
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
        const int error = errno;
        struct stat status {};
        if ((error == ELOOP || error == ENOTDIR) && ::fstatat(parent.m_fd, leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(status.st_mode))
            return unexpected(inQuotes(path) + QStringLiteral(" is a link, and a run writes only into a folder it reaches "
                                                            "without one."));
        return unexpected(failure(path, error));
    }
    held.m_parentFd = ::fcntl(parent.m_fd, F_DUPFD_CLOEXEC, 0);
    struct stat status {};
    if (held.m_parentFd < 0 || ::fstat(held.m_fd, &status) != 0)
        return unexpected(failure(path, errno));
    held.m_identity = identityOf(status);
    return held;
}

QString HeldFolder::whyOthersCouldChangeIt() const
{
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        return failure(m_path, errno);
    if (status.st_uid != ::geteuid())
        return inQuotes(m_path) + QStringLiteral(" is not your own folder (its owner is user %1).").arg(status.st_uid);
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
        return inQuotes(m_path) + QStringLiteral(" may be written by other users (mode %1), who could change what it holds.")
                                    .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

Expected<void> HeldFolder::stillInPlace() const
{
    const QString moved = QStringLiteral(" was moved or replaced since it was checked.");
    struct stat status {};
    if (::fstatat(m_parentFd, QFile::encodeName(m_name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISDIR(status.st_mode) || identityOf(status) != m_identity)
        return unexpected(inQuotes(m_path) + moved);
    if (m_named) {
        // The path may lead through links (the caller's choice); it must still
        // lead to this folder.
        if (::stat(QFile::encodeName(m_path).constData(), &status) != 0 || identityOf(status) != m_identity)
            return unexpected(inQuotes(m_path) + moved);
    }
    return {};
}

Expected<QStringList> HeldFolder::entryNames() const
{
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

mode_t HeldFolder::kindOf(const QString& name) const
{
    struct stat status {};
    if (::fstatat(m_fd, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return status.st_mode & S_IFMT;
}

Expected<QString> trashFrom(const HeldFolder& folder, const QString& name, const QString& shownPath,
                            const QString& trashedAs)
{
    // The Trash of the volume the held folder is on now, wherever its name is.
    char where[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folder.descriptor());
    const ssize_t length = ::readlink(link.constData(), where, sizeof where - 1);
    if (length <= 0) {
        // Without /proc the kernel cannot tell where the folder is now: the
        // fault is the system's, not the item's.
        const int error = errno;
        if (::access("/proc/self/fd", F_OK) != 0)
            return unexpected(QStringLiteral("Cannot move %1 to the Trash: /proc is not mounted, so where its folder is now "
                                             "cannot be told.")
                                  .arg(inQuotes(shownPath)));
        return unexpected(failure(shownPath, error));
    }
    const QString place = QFile::decodeName(QByteArray(where, int(length)));
    return Trash::moveToTrashAt(folder.descriptor(), name, place + u'/' + name, shownPath, trashedAs);
}

namespace {

// The move is journaled before its first rename, so that a start after a
// kill finishes it (MoveJournal): without the line, the clean-up would take
// the earlier release for part of the run's staging folder.
Expected<JournaledMove> journalMove(const HeldFolder& from, const QString& name, const HeldFolder& to,
                                    const struct stat& replaced, const QString& aside, bool& recorded)
{
    JournaledMove move;
    quint32 words[2];
    QRandomGenerator::system()->fillRange(words);
    move.id = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    move.fromPath = from.path();
    move.toPath = to.path();
    move.from = from.identity();
    move.to = to.identity();
    move.earlier = identityOf(replaced);
    struct stat replacement {};
    if (::fstatat(from.descriptor(), QFile::encodeName(name).constData(), &replacement, AT_SYMLINK_NOFOLLOW) != 0)
        return unexpected(failure(from.path() + u'/' + name, errno));
    move.replacement = identityOf(replacement);
    move.name = name;
    move.aside = aside;
    const StagingJournal journal = journalStagingStep(move.line());
    if (journal == StagingJournal::Failed)
        return unexpected(inQuotes(to.path() + u'/' + name)
                          + QStringLiteral(" is not replaced: the move could not be recorded in the run's staging record, "
                                           "so a start after a kill could not finish it."));
    recorded = journal == StagingJournal::Recorded;
    return move;
}

void settle(const JournaledMove& move)
{
    journalStagingStep(JournaledMove::settledLine(move.id));
}

// A rename to a name where nothing stands: 0, or the error. A file system
// without the exclusive form gets a plain rename after a look.
int renameFresh(int fromFd, const QByteArray& fromName, int toFd, const QByteArray& toName)
{
    if (::renameat2(fromFd, fromName.constData(), toFd, toName.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat status {};
    if (::fstatat(toFd, toName.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFd, fromName.constData(), toFd, toName.constData()) == 0 ? 0 : errno;
}

} // namespace

namespace {

// Removes `name` in the folder open at `folder`, with everything in it when
// it is a folder, never through a link (a link goes itself): 0, or the errno
// of what stayed.
int removeTreeAt(int folder, const QByteArray& name)
{
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(status.st_mode))
        return ::unlinkat(folder, name.constData(), 0) == 0 ? 0 : errno;
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    std::vector<QByteArray> names;
    if (const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); listed >= 0) {
        if (DIR* listing = ::fdopendir(listed)) {
            while (const dirent* entry = ::readdir(listing))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.emplace_back(entry->d_name);
            ::closedir(listing);
        } else {
            ::close(listed);
        }
    }
    int failed = 0;
    for (const QByteArray& child : names)
        if (const int error = removeTreeAt(fd, child))
            failed = error;
    ::close(fd);
    if (failed)
        return failed;
    return ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// `name` in `from` renamed into `to` as "<base> (replaced)<extension>". One
// replaced item is kept: what an earlier run kept there is exchanged out and
// removed, so they do not pile up. A file system without the exchange gets
// the first free "(replaced 2)", … instead; never over anything.
Expected<QString> keepBeside(const HeldFolder& from, const QString& item, const HeldFolder& to, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QByteArray leaf = QFile::encodeName(item);
    for (int number = 1; number < 100; ++number) {
        const QString kept = base + (number == 1 ? QStringLiteral(" (replaced)") : QStringLiteral(" (replaced %1)").arg(number)) + extension;
        const QByteArray keptLeaf = QFile::encodeName(kept);
        if (::renameat2(from.descriptor(), leaf.constData(), to.descriptor(), keptLeaf.constData(), RENAME_NOREPLACE) == 0)
            return to.path() + u'/' + kept;
        if (errno != EEXIST)
            return unexpected(failure(to.path() + u'/' + kept, errno));
        if (number == 1
            && ::renameat2(from.descriptor(), leaf.constData(), to.descriptor(), keptLeaf.constData(), RENAME_EXCHANGE) == 0) {
            // The earlier kept item now stands at `item` in `from`.
            removeTreeAt(from.descriptor(), leaf);
            return to.path() + u'/' + kept;
        }
    }
    return unexpected(inQuotes(to.path()) + QStringLiteral(": no free name to keep the replaced item by"));
}

// The move of moveInto where the file system cannot exchange and the run
// keeps no record a later start could finish it from: the earlier item is
// first kept beside in `to` under a name of its own, in sight, so a kill
// before the new one is in leaves it there rather than hidden in the run's
// staging folder. Then it goes to the Trash under its own name, or stays
// beside, as moveInto says.
Expected<void> moveInBesideTheEarlier(const HeldFolder& from, const QString& name, const HeldFolder& to,
                                      const struct stat& replaced, QString* trashed, QString* trashError)
{
    const QByteArray leaf = QFile::encodeName(name);
    const QString target = to.path() + u'/' + name;
    const Expected<QString> kept = keepBeside(to, name, to, name);
    if (!kept)
        return unexpected(kept.error());
    const QString keptName = QFileInfo(*kept).fileName();
    const QByteArray keptLeaf = QFile::encodeName(keptName);
    {
        HandleRepointing repointing;
        heldPlaceStep("moved-aside");
        if (const int error = renameFresh(from.descriptor(), leaf, to.descriptor(), leaf)) {
            renameFresh(to.descriptor(), keptLeaf, to.descriptor(), leaf);
            return unexpected(failure(target, error));
        }
        repointing.replaced(replaced.st_dev, replaced.st_ino, target, *kept);
    }
    heldPlaceStep("moved-in");
    const Expected<QString> binned = trashFrom(to, keptName, target, name);
    if (binned) {
        if (trashed)
            *trashed = *binned;
        return {};
    }
    if (trashError)
        *trashError = binned.error()
                      + QStringLiteral(" What the new release replaced stays beside it, at %1.").arg(inQuotes(*kept));
    if (trashed)
        *trashed = *kept;
    return {};
}

} // namespace

Expected<void> moveInto(const HeldFolder& from, const QString& name, const HeldFolder& to, QString* trashed,
                        QString* trashError)
{
    const QByteArray leaf = QFile::encodeName(name);
    const QString target = to.path() + u'/' + name;
    struct stat replaced {};
    if (::fstatat(to.descriptor(), leaf.constData(), &replaced, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return unexpected(failure(target, errno));
        if (::renameat2(from.descriptor(), leaf.constData(), to.descriptor(), leaf.constData(), RENAME_NOREPLACE) == 0)
            return {};
        if (errno != EINVAL && errno != ENOSYS)
            return unexpected(failure(target, errno));
        // Without the exclusive form: the test above leaves only a small race.
        if (::renameat(from.descriptor(), leaf.constData(), to.descriptor(), leaf.constData()) != 0)
            return unexpected(failure(target, errno));
        return {};
    }

    QString replacedName = name;
    const QString aside = name + QStringLiteral("(backup)");
    bool recorded = false;
    const Expected<JournaledMove> journaled = journalMove(from, name, to, replaced, aside, recorded);
    if (!journaled)
        return unexpected(journaled.error());
    const QString newPlace = from.path() + u'/' + name;
    int exchangeError = 0;
    {
        HandleRepointing repointing;
        if (::renameat2(from.descriptor(), leaf.constData(), to.descriptor(), leaf.constData(), RENAME_EXCHANGE) == 0)
            repointing.replaced(replaced.st_dev, replaced.st_ino, target, newPlace);
        else
            exchangeError = errno;
    }
    if ((exchangeError == EINVAL || exchangeError == ENOSYS) && !recorded)
        return moveInBesideTheEarlier(from, name, to, replaced, trashed, trashError);
    if (exchangeError == EINVAL || exchangeError == ENOSYS) {
        // No exchange here: the old item goes aside into `from` first, and
        // the new one in where nothing stands now.
        replacedName = aside;
        const QByteArray asideLeaf = QFile::encodeName(replacedName);
        HandleRepointing repointing;
        if (const int error = renameFresh(to.descriptor(), leaf, from.descriptor(), asideLeaf)) {
            settle(*journaled);
            return unexpected(failure(target, error));
        }
        heldPlaceStep("moved-aside");
        if (const int error = renameFresh(from.descriptor(), leaf, to.descriptor(), leaf)) {
            if (renameFresh(from.descriptor(), asideLeaf, to.descriptor(), leaf) == 0)
                settle(*journaled);
            return unexpected(failure(target, error));
        }
        repointing.replaced(replaced.st_dev, replaced.st_ino, target, from.path() + u'/' + replacedName);
    } else if (exchangeError != 0) {
        settle(*journaled);
        return unexpected(failure(target, exchangeError));
    }
    heldPlaceStep("moved-in");
    // The new item is in place; what it replaced stands in `from` now.
    const Expected<QString> binned = trashFrom(from, replacedName, target, name);
    QString keptBeside;
    if (!binned) {
        // A Trash that cannot be used (a link, another user's, open to
        // others): what was replaced stays beside its successor under a
        // name of its own, not in a staging folder a later start clears.
        const Expected<QString> kept = keepBeside(from, replacedName, to, name);
        if (kept)
            keptBeside = *kept;
    }
    settle(*journaled);
    if (binned && trashed)
        *trashed = *binned;
    if (!binned && trashError)
        *trashError = binned.error()
                      + (keptBeside.isEmpty() ? QString()
                                              : QStringLiteral(" What the new release replaced stays beside it, at %1.").arg(inQuotes(keptBeside)));
    if (!binned && trashed)
        *trashed = keptBeside.isEmpty() ? QString() : keptBeside;
    return {};
}

Expected<void> renewReleaseFolder(const HeldFolder& above, HeldFolder& release, const HeldFolder& waiting, QString& stayed,
                                  QStringList* keptBeside)
{
    // What the Trash cannot take stays beside under a name of its own.
    const auto binOrKeep = [keptBeside](const HeldFolder& folder, const QString& name, const QString& path) -> Expected<void> {
        const Expected<QString> binned = trashFrom(folder, name, path);
        if (binned)
            return {};
        const Expected<QString> kept = keepBeside(folder, name, folder, name);
        if (!kept)
            return unexpected(binned.error());
        if (keptBeside)
            keptBeside->append(*kept);
        return {};
    };
    struct stat holder {};
    if (::fstat(waiting.parentDescriptor(), &holder) == 0 && identityOf(holder) == release.identity()) {
        const Expected<QStringList> names = release.entryNames();
        if (!names) {
            stayed = release.path();
            return unexpected(names.error());
        }
        for (const QString& name : *names) {
            if (name == waiting.name())
                continue;
            const QString path = release.path() + u'/' + name;
            if (name.contains(QStringLiteral(" (replaced")))
                continue; // kept beside by an earlier run whose Trash could not be used
            if (const Expected<void> gone = binOrKeep(release, name, path); !gone) {
                stayed = path;
                return unexpected(gone.error());
            }
        }
        return {};
    }
    const QString name = release.name();
    if (const Expected<void> gone = binOrKeep(above, name, release.path()); !gone) {
        stayed = release.path();
        return unexpected(gone.error());
    }
    heldPlaceStep("release-trashed");
    bool made = false;
    Expected<HeldFolder> renewed = HeldFolder::openSubFolder(above, name, true, &made);
    if (renewed && !made)
        renewed = unexpected(inQuotes(release.path()) + QStringLiteral(" was put in place by someone else after the earlier one went."));
    if (!renewed) {
        stayed = release.path();
        return unexpected(renewed.error());
    }
    release = std::move(*renewed);
    return {};
}

Expected<void> syncVolumeOf(const HeldFolder& folder)
{
    if (::syncfs(folder.descriptor()) != 0)
        return unexpected(inQuotes(folder.path()) + QStringLiteral(" could not be written to disk: ") + kx::systemErrorText(errno));
    return {};
}

void setHeldPlaceHook(std::function<void(const char* step)> hook)
{
    std::lock_guard lock(gHookMutex);
    gHook = std::move(hook);
}

void heldPlaceStep(const char* step)
{
    std::function<void(const char*)> hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gHook;
    }
    if (hook)
        hook(step);
}

} // namespace kx::system
