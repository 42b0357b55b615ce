// Renaming an item without ever replacing what is at the destination: an item
// there makes the rename fail with EEXIST instead of being overwritten. File
// systems without the kernel's exclusive form are served by a test and then a
// plain rename, which leaves only a small race.
#pragma once

#include <QByteArray>
#include <QString>

namespace kx::system {

// 0 when `from` now stands at `to`; else the errno (EEXIST: something is there).
int renameWithoutReplacing(const QString& from, const QString& to);

// The same, for `from` in the folder open at `fromFolder` to `to` in the folder
// open at `toFolder` (AT_FDCWD for paths), no link at either name followed.
int renameWithoutReplacingAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to);

} // namespace kx::system
