// The moves between held folders that replace what stands in place: a new
// release into its folder, and the renewal of the release folder itself. They
// stand above the held folders, the Trash and the move journal, and use all
// three: what a move replaces goes to the Trash or stays beside, and a move
// that replaces an item is journaled first, so a start after a kill finishes
// it (MoveJournal.h).
#pragma once

#include "platform/core/Expected.h"
#include "platform/system/HeldFolder.h"

#include <QString>
#include <QStringList>

namespace kx::system {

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

// Puts `name` from the held folder `from` in place of the item of that name
// in the held folder `to` (made there when none stands), for a copy the run
// changed of an item the person keeps there (a release stapled after it was
// made): one exchange between the two descriptors where the file system can
// make it, so the place holds the old item or the new one, never neither;
// elsewhere the old item goes aside into `from` first. A file that replaces
// a file first takes its mode, group and extended attributes, as a save
// keeps them. What it replaced is then removed beneath `from`, since the new
// item is the same with only the change added, not sent to the Trash. On
// failure both folders are as they were.
Expected<void> swapIntoPlace(const HeldFolder& from, const QString& name, const HeldFolder& to);

// The moves of a save (shared/kit/AtomicSave.h) into a held folder: the new
// item is built in a staging folder made for the save on the held folder's
// volume, and goes in by one rename between the two descriptors, so a link
// or a folder someone put at the destination folder's name after it was held
// is never written through.

// A new staging folder for a save of `name` into the held folder `into`,
// made where itemReplacementFolder makes one, held (this process made it and
// holds it locked) and on the held folder's own volume. The reason
// otherwise; a staging folder made on another volume (the path of `into`
// leads elsewhere now) is removed again.
Expected<HeldFolder> heldReplacementFolder(const HeldFolder& into, const QString& name);

// Puts `name` from the held folder `from` at `name` in the held folder `to`,
// as replaceItem does by path: made there when nothing stands (never over an
// item that appeared meanwhile), else exchanged in one step (aside into
// `from` and in, where the file system cannot exchange) and the replaced
// item removed beneath `from`. A new file is flushed to disk first; a file
// that replaces a file first takes its mode, group, extended attributes and,
// where this user may give it, its owner, and an attribute of the user's own
// that cannot be kept fails the replace. On failure `to` is as it was and the
// new item is still in `from`.
// `newName` names the new item in `from` when it is not `name`.
Expected<void> replaceBeneath(const HeldFolder& from, const QString& name, const HeldFolder& to, const QString& newName = {});

// The number of names of the plain file `name` in `folder` (not followed
// through a link); 0 when it is none.
unsigned long namesOfFileIn(const HeldFolder& folder, const QString& name);

// What `name` in `to` has besides its content given to `name` in `from`, as
// giveWhatWasThere does by path: what could not be given, in words.
QStringList giveWhatWasThereBeneath(const HeldFolder& to, const HeldFolder& from, const QString& name,
                                    const QString& newName = {});

// Whether this user may write the file `name` in `folder` itself.
bool mayWriteFileIn(const HeldFolder& folder, const QString& name);

// The content of `name` in `from` written into the file `name` in `to`
// itself (opened without following a link, a plain file), for a file whose
// other names must see it: its old content is first copied whole into
// `from` and put back should the write fail; should that fail too, `from` is
// given to the person beside its place and the error says where. Set-id bits
// the write took are given back; what could not be goes to `notKept`.
Expected<void> writeIntoBeneath(const HeldFolder& from, const QString& name, const HeldFolder& to, QStringList* notKept,
                                const QString& newName = {});

// `name` beneath the held staging folder `folder` removed (links as links),
// with `removeFolder` the folder itself too when it is empty then (beneath
// the folder above it, while it is that very folder).
void discardBeneath(const HeldFolder& folder, const QString& name, bool removeFolder);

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

} // namespace kx::system
