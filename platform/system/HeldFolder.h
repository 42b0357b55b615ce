// The one way to a file, written out at the top of platform/core/BeneathRoot.h,
// holds here too: the held folders below and the operations beneath a held
// folder there are the only ways the programs write, rename or remove.
//
// The places a run works in — the source, the copy, its staging folder, the
// release folder — are opened once, as directory descriptors, checked there
// (owner, who else may write, a link where none belongs, identity), and from
// then on used only beneath those descriptors: every rename and removal
// names its item relative to a held folder, so a link or a folder that
// someone put in a place's name after the check is never written through.
// The move into place is a rename between two held folders, made only after
// the destination's identity was checked again; what it replaces goes to the
// Trash (HeldMove.h).
#pragma once

#include "platform/core/Expected.h"
#include "platform/system/ItemHandle.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace kx::system {

class StateRoot;

class HeldFolder {
public:
    // The folder at `path`, reached as the caller names it (links on the way
    // and at its end are the caller's choice), with the folder above it. A
    // link on the way that stands in a folder someone else may write is no
    // choice of the caller's (anyone who may write there could have put it
    // there): it is refused, naming the link and that folder.
    static Expected<HeldFolder> open(const QString& path);
    // Why a link on the way to `path` (each part as written) may be no
    // choice of the user's: it stands in a folder someone else may write
    // (another user's, or open to others' writes), so any of them could have
    // put it there; the text names the link and that folder. In a sticky
    // folder of the user's or root's, a link of the user's own can have been
    // neither put there nor replaced by anyone else. Empty when no such link.
    static QString linkPutByOthers(const QString& path);
    // The sub-folder `name` of `parent`, reached without following a link
    // (a link there is refused); made (mode 0755) when missing and `make`
    // holds, which `made` then tells.
    static Expected<HeldFolder> openSubFolder(const HeldFolder& parent, const QString& name, bool make = false,
                                              bool* made = nullptr);
    // A new sub-folder of `parent` that nothing held before, as mkdtemp
    // makes one: mode 0700, named `prefix` and six random letters or digits.
    static Expected<HeldFolder> makeUniqueSubFolder(const HeldFolder& parent, const QString& prefix);
    // The folder at `path`, made first when missing, with the folders missing
    // on its way (0755): the deepest one that stands is held as open() holds
    // it, and each one below it is made and held beneath the one above
    // (openSubFolder), so a link put at a name on the way after the walk
    // began is refused, never followed. For a folder a command line names.
    static Expected<HeldFolder> makeAndOpen(const QString& path);

    HeldFolder() = default;
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder();

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    int parentDescriptor() const { return m_parentFd; }
    // The path it was opened by (for messages and records, never to act on).
    const QString& path() const { return m_path; }
    QString name() const;

    using Identity = ItemIdentity;
    Identity identity() const { return m_identity; }

    // Why someone else could change what the folder holds: it is not this
    // user's own (root's own counts only for root), or others may write in it
    // and it is not sticky; empty when neither.
    QString whyOthersCouldChangeIt() const;

    // The folder still stands where it was checked: at its name in the held
    // folder above (without a link), and, for a folder named by the caller,
    // at the path it was opened by. The reason otherwise.
    Expected<void> stillInPlace() const;

    Expected<QStringList> entryNames() const;
    // Removes the folder itself from the folder above, when it still stands
    // at its name there and is empty (a folder that someone put at the name
    // meanwhile stays); the reason otherwise.
    Expected<void> removeIfEmpty() const;
    // The same after everything in it is removed through its own descriptor
    // (links as links, read-only folders in it opened for their owner), so
    // a folder on the way swapped for a link is never removed through. The
    // caller of one that was a staging folder lets it go after
    // (letGoOfRemovedStagingFolders, AtomicReplace.h).
    Expected<void> removeWithContents() const;
    // The kind of what stands at `name` (links not followed): 0 when nothing.
    mode_t kindOf(const QString& name) const;

private:
    friend class StateRoot; // hands out the state places it checked
    int m_fd = -1;
    int m_parentFd = -1;
    QString m_path;
    QString m_name;          // the name in the folder above
    bool m_named = false;    // opened by path: the path is checked again too
    Identity m_identity;
};

// Makes everything written so far on the held folder's volume durable
// (syncfs on its descriptor), as syncVolumeOf does for a path.
Expected<void> syncVolumeOf(const HeldFolder& folder);

// A test's look at each step of a run between the check of its places and
// the move into place ("destination-opened" between the two opens of the
// chosen folder, "checked", "before-move", and "release-trashed"
// between the earlier release folder's going and its making again), and
// inside a move that replaces an item ("moved-aside": the old item aside
// where the file system cannot exchange, the new one not yet in; "moved-in":
// the new item in place, the old one not yet in the Trash), and inside the
// open of a folder by path ("folder-looked-at" between the look for a link
// put there by others and the open, "folder-opened" between the open and the
// second look); none in a real run.
void setHeldPlaceHook(std::function<void(const char* step)> hook);
void heldPlaceStep(const char* step);

} // namespace kx::system
