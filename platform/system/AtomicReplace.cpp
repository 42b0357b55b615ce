#include "platform/system/AtomicReplace.h"
#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/system/ExclusiveRename.h"

#include "platform/system/ItemHandle.h"
#include "platform/system/PrivateFiles.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/UniformTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kx::system {

namespace {

QString replaceSystemError(int error)
{
    return kx::systemErrorText(error);
}

// The device of the nearest existing folder at or above `path`.
std::optional<dev_t> deviceOf(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (;;) {
        struct stat item {};
        if (::stat(current.toUtf8().constData(), &item) == 0)
            return item.st_dev;
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            return std::nullopt;
        current = parent;
    }
}

const QByteArray kStagingPrefix = "(A Document Being Saved)-";
constexpr int kStagingRandomLetters = 6;   // mkdtemp's XXXXXX
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The locked descriptors of the staging folders this process made. One whose
// folder is gone has done its work and is let go at the next look.
std::mutex gHeldMutex;
std::vector<int> gHeld;

void letGoOfRemovedFolders()
{
    std::lock_guard lock(gHeldMutex);
    std::erase_if(gHeld, [](int fd) {
        struct stat item {};
        if (::fstat(fd, &item) == 0 && item.st_nlink > 0)
            return false;
        ::close(fd);
        return true;
    });
}

enum class Hold { Held, Lost };

// Locks the new folder at `path` for as long as this process lives. Lost: a
// clean-up in another process took it between its making and this lock (it
// removes it); the caller makes another. A file system without locks cannot
// tell either side, so the folder is used unlocked and no clean-up removes it.
Hold holdFolder(const QByteArray& path)
{
    const int fd = ::open(path.constData(), kFolderFlags);
    if (fd < 0)
        return Hold::Lost;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK || error == EINTR ? Hold::Lost : Hold::Held;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0 || ::lstat(path.constData(), &named) != 0
        || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        ::close(fd);
        return Hold::Lost;
    }
    std::lock_guard lock(gHeldMutex);
    gHeld.push_back(fd);
    return Hold::Held;
}

// A new staging folder in `parent`, on `device` when one is given. A parent
// that `privateParent` asks for must be this user's own and closed to
// everyone else (made so when it is missing or merely open): anyone who could
// write into it could rename the staging folder away while it is filled, and
// read or swap what it holds. One that is not, or cannot be made so, is
// passed over; the caller tries its next place.
std::optional<QString> makeFolderIn(const QString& parent, const std::optional<dev_t>& device, bool privateParent)
{
    if (parent.isEmpty())
        return std::nullopt;
    int held = -1;
    if (privateParent) {
        if (!preparePrivateFolder(parent))
            return std::nullopt;
        const Expected<int> opened = openPrivateFolder(parent, false);
        if (!opened)
            return std::nullopt;
        held = *opened;
    } else if (!QDir().mkpath(parent)) {
        return std::nullopt;
    }
    const auto closeHeld = qScopeGuard([held] {
        if (held >= 0)
            ::close(held);
    });
    letGoOfRemovedFolders();
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray pattern = QFile::encodeName(QDir(parent).absolutePath() + u'/') + kStagingPrefix
                             + QByteArray(kStagingRandomLetters, 'X');
        if (!::mkdtemp(pattern.data()))
            return std::nullopt;
        const QString folder = QFile::decodeName(pattern);
        struct stat item {};
        if (device && (::stat(pattern.constData(), &item) != 0 || item.st_dev != *device)) {
            ::rmdir(pattern.constData());
            return std::nullopt;
        }
        // The name made is in the very folder that was checked.
        if (held >= 0) {
            struct stat named {};
            const QByteArray leaf = pattern.mid(pattern.lastIndexOf('/') + 1);
            if (::lstat(pattern.constData(), &item) != 0 || ::fstatat(held, leaf.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
                || named.st_dev != item.st_dev || named.st_ino != item.st_ino)
                return std::nullopt;
        }
        if (holdFolder(pattern) == Hold::Held)
            return folder;
    }
    return std::nullopt;
}

// Where this user's staging folders were made outside the temporary folder,
// one a line, kept in a private folder of the user's caches so that the
// clean-up after killed runs finds them.
QString stagingCaches() { return folders::caches() + QStringLiteral("/TemporaryItems"); }
QString stagingPlacesFile() { return stagingCaches() + QStringLiteral("/places"); }

// The recorded places, read (and rewritten by `update`) under a lock on the
// file, so that runs side by side lose no line. Nothing is made where
// nothing was recorded yet unless `make` holds.
QStringList withStagingPlaces(const std::function<QStringList(QStringList)>& update, bool make)
{
    const QByteArray path = QFile::encodeName(stagingPlacesFile());
    if (!make && ::access(path.constData(), F_OK) != 0)
        return {};
    if (!preparePrivateFolder(stagingCaches()))
        return {};
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    QStringList places;
    if (::flock(fd, LOCK_EX) == 0) {
        QFile file;
        if (file.open(fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
            places = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            const QStringList kept = update(places);
            if (kept != places) {
                file.resize(0);
                file.seek(0);
                file.write(kept.isEmpty() ? QByteArray() : (kept.join(u'\n') + u'\n').toUtf8());
                file.flush();
            }
        }
    }
    ::close(fd);
    return places;
}

void recordStagingPlace(const QString& parent)
{
    const QString place = QDir(parent).absolutePath();
    withStagingPlaces(
        [&place](QStringList places) {
            if (!places.contains(place))
                places << place;
            return places;
        },
        true);
}

// The nearest existing folder at or above `path` that lies inside no bundle
// or package: a staging folder made beside an item in a document package
// would be inside the document, and copied with it.
QString besideOutsidePackages(const QString& path)
{
    QString beside = QFileInfo(path).path();
    while (!QFileInfo::exists(beside))
        beside = QFileInfo(beside).path();
    const QStringList parts = beside.split(u'/', Qt::SkipEmptyParts);
    QString outside = QStringLiteral("/");
    for (const QString& part : parts) {
        const QString extension = QFileInfo(part).suffix();
        if (!extension.isEmpty()) {
            const QString type = uti::identifierForExtension(extension);
            if (uti::conformsTo(type, QStringLiteral("com.apple.package")) || uti::conformsTo(type, QStringLiteral("com.apple.bundle")))
                return outside;
        }
        outside = QDir::cleanPath(outside + u'/' + part);
    }
    return beside;
}

bool isStagingName(const QByteArray& name)
{
    if (name.size() != kStagingPrefix.size() + kStagingRandomLetters || !name.startsWith(kStagingPrefix))
        return false;
    return std::all_of(name.begin() + kStagingPrefix.size(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The entries of a tree, found by nftw: everything but folders, and the
// folders themselves with each one after everything inside it.
struct TreeEntries {
    std::vector<std::string> leaves;
    std::vector<std::string> folders;
    bool complete = true;
};

TreeEntries* gCollecting = nullptr;   // nftw takes no context; guarded by gCollectingMutex
std::mutex gCollectingMutex;

int collectEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    switch (type) {
    case FTW_DP:
        gCollecting->folders.emplace_back(path);
        break;
    case FTW_DNR:
    case FTW_NS:
        gCollecting->complete = false;
        break;
    default:   // files, links (FTW_PHYS never follows one) and anything else
        gCollecting->leaves.emplace_back(path);
        break;
    }
    return 0;
}

} // namespace

bool removeTree(const QString& path)
{
    const QByteArray root = QFile::encodeName(path);
    struct stat item {};
    if (::lstat(root.constData(), &item) != 0)
        return false;
    if (!S_ISDIR(item.st_mode))
        return ::unlink(root.constData()) == 0;

    TreeEntries entries;
    {
        std::lock_guard lock(gCollectingMutex);
        gCollecting = &entries;
        const int walked = ::nftw(root.constData(), collectEntry, 64, FTW_DEPTH | FTW_PHYS);
        gCollecting = nullptr;
        if (walked != 0)
            entries.complete = false;
    }

    // Freeing the blocks of a file that has reached the disk makes its unlink
    // wait on the volume (a fraction of a millisecond each, far more on a
    // volume that discards freed blocks at once), and one removal after
    // another adds those waits up: about 20 s for a tree of 10,000 files.
    // Several removers overlap the waits. Folders go afterwards, inner first.
    std::atomic<bool> allRemoved = entries.complete;
    std::atomic<size_t> next = 0;
    const auto remover = [&] {
        for (size_t i = next++; i < entries.leaves.size(); i = next++)
            if (::unlink(entries.leaves[i].c_str()) != 0 && errno != ENOENT)
                allRemoved = false;
    };
    constexpr size_t kLeavesPerRemover = 64;
    const size_t removers = std::clamp<size_t>(entries.leaves.size() / kLeavesPerRemover, 1, 8);
    std::vector<std::thread> threads;
    for (size_t i = 1; i < removers; ++i)
        threads.emplace_back(remover);
    remover();
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& folder : entries.folders)
        if (::rmdir(folder.c_str()) != 0)
            allRemoved = false;
    return allRemoved;
}

Expected<void> syncVolumeOf(const QString& path)
{
    // The folder holding the item: it is on the item's volume, and opening it
    // works for any kind of item, a link included.
    const QString folder = QFileInfo(QFileInfo(path).absoluteFilePath()).path();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return unexpected(QStringLiteral("\"%1\": %2").arg(folder, replaceSystemError(errno)));
    const int synced = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        return unexpected(QStringLiteral("\"%1\" could not be written to disk: %2").arg(path, replaceSystemError(error)));
    return {};
}

QString backupNameFor(const QString& name)
{
    const int dot = name.lastIndexOf('.');
    if (dot < 0)
        return name + "(backup).";
    return name.left(dot) + "(backup)." + name.mid(dot + 1);
}

Expected<QString> itemReplacementFolder(const QString& destination)
{
    const QString absolute = QFileInfo(destination).absoluteFilePath();
    const auto device = deviceOf(absolute);
    if (!device)
        return unexpected(QStringLiteral("No volume holds \"%1\"").arg(destination));

    // The mount point of the destination's volume: climb while the device stays.
    QString top = QFileInfo(absolute).path();
    while (!QFileInfo::exists(top))
        top = QFileInfo(top).path();
    for (;;) {
        const QString parent = QFileInfo(top).path();
        struct stat item {};
        if (parent == top || ::stat(parent.toUtf8().constData(), &item) != 0 || item.st_dev != *device)
            break;
        top = parent;
    }
    struct Candidate {
        QString parent;
        bool isPrivate;
        bool recorded;   // outside the temporary folder: the clean-up is told of it
    };
    const QString volumeItems = (top == QLatin1String("/") ? QString() : top) + QStringLiteral("/.TemporaryItems");
    const QList<Candidate> candidates = {
        {QDir::tempPath(), false, false},
        {volumeItems + QStringLiteral("/folders.") + QString::number(::geteuid()), true, true},
        {stagingCaches(), true, false},
        {besideOutsidePackages(absolute), false, true},
    };
    for (const Candidate& candidate : candidates) {
        // Shared by every user of the volume as the temporary folder is: open
        // to all and sticky, each user's own folder in it safe from the others.
        if (candidate.parent.startsWith(volumeItems + u'/') && QDir().mkdir(volumeItems))
            ::chmod(QFile::encodeName(volumeItems).constData(), 01777);
        // Told before the folder is made, so that a run killed at once
        // leaves nothing the clean-up does not know of.
        if (candidate.recorded)
            recordStagingPlace(candidate.parent);
        if (auto folder = makeFolderIn(candidate.parent, device, candidate.isPrivate))
            return *folder;
    }
    return unexpected(QStringLiteral("You don't have permission to save a temporary item on the volume of \"%1\"")
                          .arg(destination));
}

Expected<QString> temporaryStagingFolder()
{
    if (auto folder = makeFolderIn(QDir::tempPath(), std::nullopt, false))
        return *folder;
    return unexpected(QStringLiteral("You don't have permission to save a temporary item in \"%1\"").arg(QDir::tempPath()));
}

namespace {

// Removes the abandoned staging folders in `place`; how many.
int removeAbandonedStagingFoldersIn(const QString& place)
{
    const int folder = ::open(QFile::encodeName(place).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    std::vector<QByteArray> names;
    if (const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0); listed >= 0) {
        if (DIR* listing = ::fdopendir(listed)) {
            while (const dirent* entry = ::readdir(listing))
                if (isStagingName(QByteArray(entry->d_name)))
                    names.emplace_back(entry->d_name);
            ::closedir(listing);
        } else {
            ::close(listed);
        }
    }
    // Removed beneath the very folder listed, by descriptor and never through
    // a link, read-only folders of a copied bundle included.
    auto beneath = kx::BeneathRoot::open(QStringLiteral("/proc/self/fd/%1").arg(folder));
    int removed = 0;
    for (const QByteArray& name : names) {
        const int fd = ::openat(folder, name.constData(), kFolderFlags);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // Ours, and nobody holds it (this process's own live folders included:
        // a lock taken through another descriptor is refused here too). The
        // lock is kept while it goes, so no one can take the folder meanwhile.
        if (beneath && ::fstat(fd, &held) == 0 && S_ISDIR(held.st_mode) && held.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino && beneath->removeAll(QFile::decodeName(name)))
            ++removed;
        ::close(fd);
    }
    ::close(folder);
    return removed;
}

// Whether `place` holds a staging folder of this user's still (a live run's).
bool holdsStagingFolders(const QString& place)
{
    const QDir folder(place);
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        struct stat item {};
        const QByteArray native = QFile::encodeName(name);
        if (isStagingName(native) && ::lstat(QFile::encodeName(folder.filePath(name)).constData(), &item) == 0
            && item.st_uid == ::geteuid())
            return true;
    }
    return false;
}

} // namespace

int removeAbandonedStagingFolders()
{
    letGoOfRemovedFolders();
    int removed = removeAbandonedStagingFoldersIn(QDir::tempPath());
    removed += removeAbandonedStagingFoldersIn(stagingCaches());
    // The places recorded beside destinations and on other volumes: each
    // swept (the record is not held meanwhile, so saves go on), then
    // forgotten once nothing of this user's is left there.
    const QStringList places = withStagingPlaces([](const QStringList& recorded) { return recorded; }, false);
    for (const QString& place : places)
        removed += removeAbandonedStagingFoldersIn(place);
    if (!places.isEmpty()) {
        withStagingPlaces(
            [&places](const QStringList& recorded) {
                QStringList kept;
                for (const QString& place : recorded)
                    if (!places.contains(place) || holdsStagingFolders(place))
                        kept << place;
                return kept;
            },
            false);
    }
    return removed;
}

namespace {

// replaceItem, with the replaced item either removed or left where the new
// one was.
Expected<void> putInPlace(const QString& destination, const QString& newItem, const QString& backupName,
                          bool keepReplaced)
{
    const QByteArray from = newItem.toUtf8();
    const QByteArray to = destination.toUtf8();
    struct stat item {};
    if (::lstat(from.constData(), &item) != 0)
        return unexpected(QStringLiteral("\"%1\": %2").arg(newItem, replaceSystemError(errno)));
    // The new file's data reaches the disk before its name replaces the old
    // one: a crash right after the swap must not leave an empty or partial
    // file where a whole one stood. (A new folder's files are the caller's
    // to flush, all at once: syncVolumeOf.)
    if (S_ISREG(item.st_mode)) {
        const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const int synced = fd < 0 ? -1 : ::fsync(fd);
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (synced != 0)
            return unexpected(QStringLiteral("\"%1\" could not be written to disk: %2").arg(newItem, replaceSystemError(error)));
    }

    if (::lstat(to.constData(), &item) != 0) {
        if (errno != ENOENT)
            return unexpected(replaceSystemError(errno));
        // Nothing to replace; refuse to clobber an item that appeared meanwhile.
        if (const int failed = renameWithoutReplacing(newItem, destination))
            return unexpected(replaceSystemError(failed));
        return {};
    }

    // Whoever holds the old item holds the new one from now on: a save must
    // not lose the file it saved.
    const dev_t replacedDevice = item.st_dev;
    const ino_t replacedInode = item.st_ino;
    int exchangeError = 0;
    {
        HandleRepointing repointing;
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
            repointing.replaced(replacedDevice, replacedInode, destination, newItem);
        else
            exchangeError = errno;
    }
    if (exchangeError == 0) {
        // The old item now sits where the new one was.
        if (!keepReplaced)
            removeTree(newItem);
        return {};
    }
    if (exchangeError != EINVAL && exchangeError != ENOSYS)
        return unexpected(replaceSystemError(exchangeError));

    // No exchange on this file system: rename aside, rename in, drop the backup.
    const QFileInfo target(destination);
    const QString backup = target.path() + '/' + (backupName.isEmpty() ? backupNameFor(target.fileName()) : backupName);
    const QByteArray aside = backup.toUtf8();
    {
        HandleRepointing repointing;
        if (::rename(to.constData(), aside.constData()) != 0)
            return unexpected(replaceSystemError(errno));
        if (::rename(from.constData(), to.constData()) != 0) {
            const int error = errno;
            ::rename(aside.constData(), to.constData());
            return unexpected(replaceSystemError(error));
        }
        repointing.replaced(replacedDevice, replacedInode, destination, backup);
    }
    // Kept: the backup moves to the name the new item left free.
    if (!keepReplaced || ::rename(aside.constData(), from.constData()) != 0)
        removeTree(backup);
    return {};
}

} // namespace

Expected<void> replaceItem(const QString& destination, const QString& newItem, const QString& backupName)
{
    return putInPlace(destination, newItem, backupName, false);
}

Expected<void> swapItemIn(const QString& destination, const QString& newItem)
{
    return putInPlace(destination, newItem, {}, true);
}

} // namespace kx::system
