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
// Trash.
#pragma once

#include "platform/core/Expected.h"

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

    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };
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

// Moves `name` from the held folder `from` into the held folder `to` under
// the same name: one rename between the two descriptors. What stood there is
// exchanged out in the same step (renameat2 RENAME_EXCHANGE; a file system
// without it gets a rename aside first, to "<name>(backup)" in `from`) and
// goes to the Trash from `from`: `trashed` gets its place there, or
// `trashError` why it could not go (the move itself stands); then it is kept
// beside the new item in `to` as "<name> (replaced)<extension>" (or the next
// free number), which `trashed` gives, and stays in `from` only when even
// that fails (`trashed` empty). It reaches the Trash under its own name. A
// move that replaces an item is journaled in the run's staging record first,
// so that a start after a kill part-way finishes it (MoveJournal.h); a run
// that keeps no record replaces by the exchange only, or else keeps the
// earlier item beside as "<name> (replaced)<extension>" before the new one
// goes in, so a kill between the two renames leaves it in sight. On failure both
// folders are as they were, save that an item replaced without exchange may
// be left at "<name>(backup)" in `from`.
Expected<void> moveInto(const HeldFolder& from, const QString& name, const HeldFolder& to, QString* trashed = nullptr,
                        QString* trashError = nullptr);

// Moves `name` in the held folder `folder` to the Trash (never following a
// link at that name); `shownPath` is where the Trash's record says it came
// from, and `trashedAs` the name it takes there (empty: its own). Its place
// in the Trash.
Expected<QString> trashFrom(const HeldFolder& folder, const QString& name, const QString& shownPath,
                            const QString& trashedAs = {});

// Renews the release sub-folder `release` of `above` before a new release
// waiting in `waiting` moves in: the folder goes to the Trash as one item and
// is made again, empty, by this call (one someone else put at its name
// meanwhile is refused); when `waiting` lies inside it (no other place on the
// volume was private) its other items go one by one instead. `release` is
// then the folder to move into; on failure `stayed` names what stayed.
// What the Trash cannot take (a Trash that is a link, another user's or open
// to others) is kept beside as "<name> (replaced)<extension>" instead, each
// such place in `keptBeside`.
Expected<void> renewReleaseFolder(const HeldFolder& above, HeldFolder& release, const HeldFolder& waiting, QString& stayed,
                                  QStringList* keptBeside = nullptr);

// Makes everything written so far on the held folder's volume durable
// (syncfs on its descriptor), as syncVolumeOf does for a path.
Expected<void> syncVolumeOf(const HeldFolder& folder);

// A test's look at each step of a run between the check of its places and
// the move into place ("destination-opened" between the two opens of the
// chosen folder, "checked", "before-move", and "release-trashed"
// between the earlier release folder's going and its making again), and
// inside a move that replaces an item ("moved-aside": the old item aside
// where the file system cannot exchange, the new one not yet in; "moved-in":
// the new item in place, the old one not yet in the Trash); none in a real
// run.
void setHeldPlaceHook(std::function<void(const char* step)> hook);
void heldPlaceStep(const char* step);

} // namespace kx::system
