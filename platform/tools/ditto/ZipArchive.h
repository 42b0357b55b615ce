// ditto's PKZip archives (-c -k and -x -k), through libzip. Archives keep
// folders, modes, times and symbolic links (as Unix entries, the way ditto
// writes them). Extended attributes are not carried: ditto keeps them in
// AppleDouble entries ("__MACOSX/…/._name"), which are neither written here nor
// applied on extraction (such entries are passed over).
//
// Extraction writes only inside the destination: entries with absolute paths or
// ".." are refused, and nothing is written through a symbolic link that the
// archive (or anyone) placed there.
#pragma once

#include "platform/tools/ditto/DittoOptions.h"

namespace kx::tools {

bool createZip(const QString& source, const QString& archive, const DittoOptions& options);
bool extractZip(const QString& archive, const QString& destination, const DittoOptions& options);

} // namespace kx::tools
