// Facts about one file for the GUI's file well, the job records' failure
// texts and other texts: whether it is executable, its size, and a short
// status text. Files only, no widgets.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

namespace Tarnkit {

// True only when the system counts the item as executable. A none item raises
// kx::NilObjectException, as in every operation here.
bool isExecutable(const kx::FileItem& item);

// The size in bytes from the file's own size values; a refused value is logged
// and the next source tried. A folder has no such value: it is 0 unless `walk`
// is set, when every item below it is counted once, links and aliases as
// themselves, never followed.
quint64 totalFileSize(const kx::FileItem& item, bool walk);

// Letters "F" folder, "L" alias, "E" exists, "R" readable, "W" writable,
// "X" executable, each only when it holds, then a blank and the item's type.
QString statusMessage(const kx::FileItem& item);

} // namespace Tarnkit
