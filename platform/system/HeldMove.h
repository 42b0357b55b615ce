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
