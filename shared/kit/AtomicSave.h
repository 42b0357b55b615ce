// Saving a file or folder so that no reader ever sees it half written: the
// caller asks for a fresh temporary folder on the destination's volume, builds
// the complete new item in it under the destination's name, and swaps it into
// place in one step.
//
//     QString error;
//     const kx::FileItem folder = Tarnkit::atomicSaveLocation(destination, true, error);
//     if (folder) { write folder.child(destination.name()) …;
//                   Tarnkit::atomicSaveReplace(destination, folder.child(destination.name()), error, true); }
//
// After a failed swap the temporary folder and the new item are left where
// they are, so the complete new content is not lost; callers that show it to
// the user rely on that.
//
// A save over an existing file keeps what the person did not change: the new
// file takes the old one's mode, group, extended attributes and (where this
// user may give it, as root may) owner when it is swapped in
// (kx::system::replaceItem), as a save on the system does. A file with other names (hard links) that the person
// opened is written into in place, so every name sees the new content.
//
// Test hook: the file layer's fault hook (kx::FileItem::setFaultHook) is asked
// for "create" with the destination's path before a temporary folder is made,
// and for "write" with the destination's path before the swap; a non-zero
// errno fails that step as the system would.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>
#include <QStringList>

namespace Tarnkit {

// A new, empty folder on the volume of `destination` (which need not exist),
// or none with `error` set ("Destination: …" or "Temp: …"; "Destination: "
// with the system's reason when the destination's existing folder refuses
// new names, as a read-only volume or folder does). Without a
// destination the folder is for the volume of the user's Desktop. The folder
// is always made: the platform has no way to reserve one without making it,
// so `create` changes nothing (every caller passes true).
kx::FileItem atomicSaveLocation(const kx::FileItem& destination, bool create, QString& error);

// Puts `newItem` at `destination` (made when missing, replaced when present).
// With `removeFolder` the folder that held `newItem` is removed afterwards
// when it is empty. False with `error` set when the swap fails: the
// destination is then unchanged and `newItem` stays where it was. A none
// item raises kx::NilObjectException. `error` is untouched on success.
// What a save does with a destination file that has other names.
enum class OtherNames {
    // A new file takes the name; the other names keep the old content. For
    // the program's own files: nothing is ever written through one of them.
    Break,
    // The file itself is written, after a whole copy of its old content is
    // made aside (and put back should the write fail), so its other names see
    // the change. For a file the person opened and saves. So is a file whose
    // owner, group, set-id bits or an attribute a new file could not take
    // (a group this user is not in, another user's file others may write);
    // only one this user may not write is replaced, as the window asked.
    Keep,
};

// With `notKept` given, it says after a save what the saved file lacks of
// the old one's, in words ("its group \"staff\"", "its set-id permissions"),
// and is empty when it kept it all: a file this user may not write (another
// user's; the window asked before Overwrite) is replaced by a file of this
// user's, which cannot be given another's owner or group.
bool atomicSaveReplace(const kx::FileItem& destination, const kx::FileItem& newItem, QString& error, bool removeFolder,
                       OtherNames otherNames = OtherNames::Break, QStringList* notKept = nullptr);

// The whole save of a file whose new content is in memory: staged, written
// (every byte, flushed to the disk) and swapped in. False with `error` set to
// the system's reason ("No space left on device", "Read-only file system",
// "Permission denied"); whatever the failed save made is removed, since the
// caller still holds the bytes, and the destination is as it was. The
// "write" fault is asked for the temporary file's path as well.
bool atomicSaveBytes(const kx::FileItem& destination, const QByteArray& bytes, QString& error,
                     OtherNames otherNames = OtherNames::Break, QStringList* notKept = nullptr);

// Whether this user may change `file` where it is, as its mode bits, owner
// and group grant it and neither a lock (Finder's) nor a read-only volume
// forbids it; a file not there yet may be made. A window shows a file it may
// not as " - Locked" and asks before a save replaces it. Root is judged by
// the same bits: the kernel lets root write anything, but a read-only file or
// another user's is one the person keeps from changes, whoever they are now.
bool mayChangeInPlace(const kx::FileItem& file);

// The reason atomicSaveLocation gives, in the person's words: its
// "Destination: " and "Temp: " say which step failed, for logs only.
QString saveLocationReason(const QString& error);

// Removes a save that was abandoned before its swap: the partly written
// `temporary` item and the folder that held it (when empty). A partly written
// file holds nothing worth keeping.
void atomicSaveDiscard(const kx::FileItem& temporary);

} // namespace Tarnkit
