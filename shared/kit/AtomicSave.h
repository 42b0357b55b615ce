// Saving a file or folder so that no reader ever sees it half written: the
// caller holds the folder the item goes into (SavePlace: the folder's
// descriptor, taken where the place was chosen, and the name), asks for a
// fresh staging folder on that folder's volume, builds the complete new item
// in it under the place's name, and swaps it into place in one rename
// between the two descriptors, so a link or folder someone put at the
// folder's name after it was held is never written through.
//
//     QString error;
//     const auto place = Tarnkit::SavePlace::of(destination);   // when chosen
//     const auto staging = place ? Tarnkit::atomicSaveLocation(*place, error) : nullptr;
//     if (staging) { write staging's place.name …;
//                    Tarnkit::atomicSaveReplace(*place, *staging, error, true); }
//
// After a failed swap the temporary folder and the new item are left where
// they are, so the complete new content is not lost; callers that show it to
// the user rely on that.
//
// A save over an existing file keeps what the person did not change: the new
// file takes the old one's mode, group, extended attributes and (where this
// user may give it, as root may) owner when it is swapped in, as a save on
// the system does. A file with other names (hard links) that the person
// opened is written into in place, so every name sees the new content.
//
// Test hook: the file layer's fault hook (kx::FileItem::setFaultHook) is asked
// for "create" with the destination's path before a temporary folder is made,
// and for "write" with the destination's path before the swap; a non-zero
// errno fails that step as the system would.
#pragma once

#include "platform/core/Expected.h"
#include "platform/core/FileItem.h"
#include "platform/system/HeldFolder.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Tarnkit {

// Where a save puts its item: the folder that holds it, held by descriptor
// since the place was chosen (a save panel's answer, a document opened, the
// release folder's hold, a folder of the program's own), and the item's name
// in it.
struct SavePlace {
    std::shared_ptr<const kx::system::HeldFolder> folder;
    QString name;

    // The place of `file`, its folder held now: for a file just chosen, held
    // from then to its save. Its folder's refusal otherwise.
    static kx::Expected<SavePlace> of(const kx::FileItem& file);
    // The name in a folder already held.
    static SavePlace in(std::shared_ptr<const kx::system::HeldFolder> folder, const QString& name);
    // The item's path, for messages and tools that take one; never written by.
    kx::FileItem item() const;
};

// A new, empty staging folder on the volume of the place's held folder, held
// too; none with `error` set ("Destination: …" or "Temp: …"; "Destination: "
// with the system's reason when the held folder refuses new names, as a
// read-only volume or folder does). Its child `place.name` is where the new
// item is built.
std::shared_ptr<kx::system::HeldFolder> atomicSaveLocation(const SavePlace& place, QString& error);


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

// Puts `place.name` from the held staging folder `staging` at the place
// (made when missing, replaced when present), by one rename between the two
// descriptors. With `removeFolder` the staging folder is removed afterwards
// when it is empty. False with `error` set when the swap fails: the place is
// then unchanged and the new item stays where it was. `error` is untouched
// on success. With `notKept` given, it says after a save what the saved file
// lacks of the old one's, in words ("its group \"staff\"", "its set-id
// permissions"), and is empty when it kept it all: a file this user may not
// write (another user's; the window asked before Overwrite) is replaced by a
// file of this user's, which cannot be given another's owner or group.
bool atomicSaveReplace(const SavePlace& place, const kx::system::HeldFolder& staging, QString& error, bool removeFolder,
                       OtherNames otherNames = OtherNames::Break, QStringList* notKept = nullptr);

// The whole save of a file whose new content is in memory: staged, written
// (every byte, flushed to the disk) and swapped in. False with `error` set to
// the system's reason ("No space left on device", "Read-only file system",
// "Permission denied"); whatever the failed save made is removed, since the
// caller still holds the bytes, and the place is as it was. The "write"
// fault is asked for the temporary file's path as well.
bool atomicSaveBytes(const SavePlace& place, const QByteArray& bytes, QString& error,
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

// Writes `bytes` as the new item `name` in the held staging folder: made
// there (never through a link at the name), written whole and flushed. The
// "write" fault is asked for its path first. Raises kx::IOException
// ("<reason>: <path>" with the errno) as the file streams do.
void atomicSaveWrite(const kx::system::HeldFolder& staging, const QString& name, const QByteArray& bytes);

// Removes a save that was abandoned before its swap: the partly written
// item `name` in the held staging folder and the folder itself (when empty).
// A partly written file holds nothing worth keeping.
void atomicSaveDiscard(const kx::system::HeldFolder& staging, const QString& name);

} // namespace Tarnkit
