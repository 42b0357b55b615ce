// Atomic save and replace of files and folders.
//
// `itemReplacementFolder` hands out a new, empty folder on the volume of a
// destination, where the caller builds the complete new item under the
// destination's name. `replaceItem` then swaps it into place in one step: the
// kernel exchanges the two names (renameat2 with RENAME_EXCHANGE), so a reader
// of the destination sees the old item or the new one and never a gap, and the
// old item is removed afterwards. File systems that cannot exchange get the old
// way: the old item is renamed aside under a backup name, the new one renamed
// in, and the backup removed — with a short moment in which the destination is
// missing.
//
// A staging folder lives as long as its process may still use it: the process
// holds a lock (flock) on the folder's own descriptor until the folder is
// gone or the process ends, however it ends, and records the folder (its
// device, inode and a random token written into it) in a record of its own in
// the user's private caches, sealed line by line and locked as long as it
// lives. A folder that a dead
// process recorded and nobody holds is what a process killed part-way left
// behind, and a later run removes it (`removeAbandonedStagingFolders`); a
// lock, unlike a process id, cannot be taken over by an unrelated process
// that reuses the number.
//
// Recovery acts only on what a run of this user recorded, and only while it
// is still what the run left: a folder is never taken for a staging folder
// on its name, owner, mode or free lock, which another user who may write a
// place can give one of the user's own folders. What cannot be proven is left
// where it is.
#pragma once

#include "platform/core/Expected.h"

#include <QString>
#include <QStringList>

namespace kx::system {

// A new empty folder on the same volume as `destination` (which need not
// exist; its nearest existing folder decides the volume). Tried in order: the
// temporary folder (TMPDIR) when it is on that volume, this user's own
// "<volume>/.TemporaryItems/folders.<uid>", the private
// "~/Library/Caches/TemporaryItems", then the nearest folder beside the
// destination that lies inside no bundle or package (never inside a
// document). A folders.<uid> or cache folder that is not this user's own and
// closed to everyone else is passed over: anyone who could write into it
// could take the staging folder away while it is filled. So is a volume's
// ".TemporaryItems" that is not root's or this user's own folder of mode
// 01777: whoever else made it could rename folders.<uid> away.
Expected<QString> itemReplacementFolder(const QString& destination);

// A new empty staging folder in the temporary folder (TMPDIR), held as those
// of itemReplacementFolder are.
Expected<QString> temporaryStagingFolder();

// Whether the folder open at `fd` is a staging folder this process made and
// still holds.
bool isHeldStagingFolder(int fd);

// The staging folder `folder` (one this process made and holds) given over
// to the user under `keptName` beside it: renamed without replacing anything
// (when someone else took that name first, "<keptName>-XXXXXX", a name made
// exclusively), and no longer taken for an abandoned staging folder, so no
// later clean-up removes it. Where neither works, it keeps its own name,
// still no staging folder for the clean-up. The folder's path now.
QString keepStagingFolder(const QString& folder, const QString& keptName);

// The copies earlier runs kept for the user in the temporary folder
// ("… (kept by Kestrix)-…", this user's own): named at a start, never removed
// unasked.
QStringList keptCopies();
// One line naming them, or empty when there are none. Those in `goingOn`
// (held by a run this start resumes, which renews its release from them)
// are left out: they are not left to the user.
QString keptCopiesLine(const QStringList& goingOn = {});

// Removes the staging folders that dead runs of this user recorded and that
// no live process holds, with everything in them: what runs killed part-way
// left, wherever itemReplacementFolder made them. Each is removed only while
// it is the very folder recorded (device, inode and the token written into
// it), in a place reached without a link that nobody else may rename
// anything into or away; a folder nobody recorded is never touched, whatever
// its name. A record acts only while the seal of each of its lines holds
// under this user's key (RecordSeal); one that fails is left as it is and
// named in one line on stderr. A move into place the dead run journaled and
// did not settle is finished first (MoveJournal.h), each in one line on
// stderr: a release found in its folders goes back in place or to the
// Trash, and a folder still holding one is not removed. How many were
// removed.
int removeAbandonedStagingFolders();

// Appends `line` (no newline; its first word says what it records) to this
// process's staging record, sealed as its other lines are, and makes it
// durable before returning: a step that a later start must be able to
// finish or undo when this process is killed part-way (MoveJournal).
// NoRecord: this process keeps no record (the user has no private caches or
// no key), so no later start removes what it made either.
enum class StagingJournal { Recorded, NoRecord, Failed };
StagingJournal journalStagingStep(const QByteArray& line);

// Puts `newItem` at `destination`. A missing destination is created; an existing
// one (file or folder, of either kind) is replaced and removed; live item
// handles of the replaced item hold the new one afterwards. `backupName` is
// the name used beside the destination by the fallback; empty gives
// "<name>(backup).<extension>". On failure the destination is as it was and
// `newItem` is still where it was. A new file is flushed to disk (fsync)
// before it takes the destination's place. A file that replaces a file first
// takes its mode, group, extended attributes (those it does not set itself)
// and, where this user may give it (root), its owner, as a save must keep
// what the person did not change; an attribute of the user's own that cannot
// be kept fails the replace.
Expected<void> replaceItem(const QString& destination, const QString& newItem, const QString& backupName = {});

// Gives the new file at `staged` what the file at `destination` has besides
// its content, as replaceItem does before its swap: its extended attributes,
// owner and group where this user may give them, its mode. What the new
// file could not be given, in words ("its group \"staff\"", "its set-id
// permissions"); empty when it has it all. A save that must keep everything
// writes the old file in place instead where this is not empty.
QStringList giveWhatWasThere(const QString& destination, const QString& staged);

// As replaceItem, except that the replaced item is not removed: it is left at
// `newItem`'s former path (when there was one), for the caller to trash only
// once the new item is in place. Should that last rename fail on a file
// system without exchange, the replaced item is removed as replaceItem does.
Expected<void> swapItemIn(const QString& destination, const QString& newItem);

// Makes everything written so far on the volume holding `path` durable
// (syncfs): one call for a whole tree of new files, made before the rename
// that publishes them, so a crash cannot leave the published tree with files
// whose data never reached the disk.
Expected<void> syncVolumeOf(const QString& path);

// Removes a file, link or whole folder tree; a link is removed, never
// followed. False when anything stayed. Staging folders it removed are let go.
bool removeTree(const QString& path);

// Closes the held descriptor of every staging folder that has been removed,
// whoever removed it: an open descriptor keeps the folder's volume busy (it
// cannot be unmounted or ejected) until the process ends. Whatever removes a
// staging folder other than through removeTree calls this after it.
void letGoOfRemovedStagingFolders();

// The backup name for an item name: "settings.plist" → "settings(backup).plist",
// "README" → "README(backup).", ".config" → "(backup).config".
QString backupNameFor(const QString& name);

} // namespace kx::system
