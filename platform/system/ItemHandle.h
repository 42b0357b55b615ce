// A hold on one file-system item that follows it while it is moved or renamed,
// as a file reference URL does on macOS.
//
// The hold is an O_PATH descriptor: it names the item itself, not a path, so
// the kernel tells where the item is now (the target of /proc/self/fd/N). That
// answer is trusted only when the path holds the very item (device and inode):
// once the name the descriptor came by is removed, the kernel keeps answering
// it with " (deleted)" after it, even while the item has other hard links,
// and real names may end that way too, so the identity decides, never the
// text. An item whose name was removed counts as lost, hard links or not.
//
// Two ways of saving give an item a new inode while it stays where it was:
// - our own atomic replace (replaceItem) swaps a new item into place; it
//   re-points every live handle of the item it replaces (HandleRepointing);
// - another program writes a new file and renames it over the old one; the
//   old item then has no links left, and the handle takes up what now stands
//   at the path it last answered.
// A move to another volume is a copy and a deletion: the item is lost, as on
// macOS.
//
// Handles are used from any thread: replaceItem runs on workers too. One lock
// guards every handle's descriptor.
#pragma once

#include <QString>

#include <memory>
#include <sys/types.h>

namespace kx::system {

// Which item a name or a hold leads to: its device and inode, the same under
// any name it is moved or renamed to.
struct ItemIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const ItemIdentity&) const = default;
};

class ItemHandle {
public:
    // A hold on what stands at `path` now (a symbolic link is held as itself);
    // nullptr when nothing does or it cannot be opened.
    static std::shared_ptr<ItemHandle> open(const QString& path);

    ~ItemHandle();
    ItemHandle(const ItemHandle&) = delete;
    ItemHandle& operator=(const ItemHandle&) = delete;

    // Where the item is now; empty when it has no name left and nothing
    // stands at the path it last answered.
    QString currentPath();
    // Whether the item is a folder; false when it is lost.
    bool isFolder();
    // The path last answered (where a lost item was last seen).
    QString lastPath() const;

    // The identity of the item held now: device and inode. It changes when
    // the handle takes up a replacement.
    dev_t device() const;
    ino_t inode() const;

private:
    ItemHandle(int descriptor, dev_t device, ino_t inode);
    friend class HandleRepointing;

    QString currentPathLocked();
    bool takeUp(int descriptor);

    int m_descriptor;
    dev_t m_device;
    ino_t m_inode;
    QString m_lastPath;
};

// The re-pointing done by an atomic replace. While one exists, handles wait,
// so no reader sees the replaced item at the temporary place it passes
// through; keep it for the rename alone.
class HandleRepointing {
public:
    HandleRepointing();
    ~HandleRepointing();
    HandleRepointing(const HandleRepointing&) = delete;
    HandleRepointing& operator=(const HandleRepointing&) = delete;

    // The item (device, inode) that stood at `destination` has been replaced
    // and now sits at `replacedAt`. Its handles, and those of items inside it
    // (a replaced folder), hold what stands in their place at `destination`.
    void replaced(dev_t device, ino_t inode, const QString& destination, const QString& replacedAt);
};

// How many handles are live (tests count them to see that none leaks).
int liveItemHandles();

} // namespace kx::system
