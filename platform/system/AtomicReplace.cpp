#include "platform/system/AtomicReplace.h"
#include "platform/system/AtomicReplaceParts.h"
#include "platform/system/ExclusiveRename.h"
#include "platform/system/ItemHandle.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kx::system {

using namespace staging;

namespace {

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
    letGoOfRemovedStagingFolders();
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
namespace {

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

    // A save keeps what the person did not change: a file replacing a file
    // takes its mode, group, owner and extended attributes, as the system's
    // own replace does.
    if (S_ISREG(item.st_mode))
        if (const Kept kept = keepWhatWasThere(destination, newItem); !kept.failure.isEmpty())
            return unexpected(kept.failure);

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
