// The helper's own builds of kit operations: those that exist only in the
// console program (tilde expansion, deleting with options), and the
// property-list save that prints its failures. The start-up that registers
// the console forms of the shared ones is in HelperStartup.h.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

namespace Tarnkit {

// A leading "~" (alone or with a user name) expanded to the home folder;
// other texts come back unchanged.
QString expandTildeInPath(const QString& path);

// Option bits of deleteFolderitem.
inline constexpr quint64 kDeleteEvenWhenLocked = 1;
inline constexpr quint64 kDeleteTrashWhenRemoveFails = 2;
inline constexpr quint64 kDeleteToTrash = 4;

// Removes the item, or with kDeleteToTrash moves it to the Trash; false with
// the reason in `error` ("Locked", "access denied", "in use", the system's
// description).
bool deleteFolderitem(const kx::FileItem& item, QString& error, quint64 options);

} // namespace Tarnkit

namespace kxhelper {

// The printing save behind NSDictionary::writeToFile.
void installDictionaryWriter();

} // namespace kxhelper
