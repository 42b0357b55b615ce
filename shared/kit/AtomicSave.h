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
// Test hook: the file layer's fault hook (kx::FileItem::setFaultHook) is asked
// for "create" with the destination's path before a temporary folder is made,
// and for "write" with the destination's path before the swap; a non-zero
// errno fails that step as the system would.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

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
bool atomicSaveReplace(const kx::FileItem& destination, const kx::FileItem& newItem, QString& error, bool removeFolder);

// The whole save of a file whose new content is in memory: staged, written
// (every byte, flushed to the disk) and swapped in. False with `error` set to
// the system's reason ("No space left on device", "Read-only file system",
// "Permission denied"); whatever the failed save made is removed, since the
// caller still holds the bytes, and the destination is as it was. The
// "write" fault is asked for the temporary file's path as well.
bool atomicSaveBytes(const kx::FileItem& destination, const QByteArray& bytes, QString& error);

// Removes a save that was abandoned before its swap: the partly written
// `temporary` item and the folder that held it (when empty). A partly written
// file holds nothing worth keeping.
void atomicSaveDiscard(const kx::FileItem& temporary);

} // namespace Tarnkit
