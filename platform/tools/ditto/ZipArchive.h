// ditto's PKZip archives (-c -k and -x -k), through libzip. Archives keep
// folders, modes, times and symbolic links (as Unix entries, the way ditto
// writes them). Extended attributes are not carried: ditto keeps them in
// AppleDouble entries ("__MACOSX/…/._name"), which are neither written here nor
// applied on extraction (such entries are passed over).
//
// Extraction writes every entry strictly beneath a private folder inside the
// destination (no link on the way, no "..", no absolute name) and moves the
// result in only when the whole archive was accepted: a refused archive,
// named by its first refused entry, leaves the destination as it was, and one
// that would write through a link the destination holds is refused too.
// Folders the destination has are merged into; the archive's files replace
// files of their names. Pipes, devices and sockets in an archive are passed
// over. No entry is written past the size it states, and an archive whose
// entries state more than DittoOptions::mostExtracted is refused whole.
//
// Entries are read as other readers read them where nothing of the
// destination is at stake: a central Unicode path field stands only where the
// local header confirms it, and an MS-DOS folder attribute makes a folder (a
// file that carries it gives way to a folder a later entry needs; any other
// file an entry made refuses that entry). An entry that holds fewer bytes
// than it states is refused, a stated size that wrapped past 4 GiB too. A
// method the zip library cannot expand is named.
#pragma once

#include "platform/tools/ditto/DittoOptions.h"

namespace kx::tools {

bool createZip(const QString& source, const QString& archive, const DittoOptions& options);
bool extractZip(const QString& archive, const QString& destination, const DittoOptions& options);

} // namespace kx::tools
