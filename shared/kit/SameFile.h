// Whether two items are the same file on disk: the same device and file
// number, links followed, so a link and its target count as one. When either
// cannot be looked at (missing, no permission) the native paths must match
// exactly.
#pragma once

#include "platform/core/FileItem.h"

namespace Tarnkit {

bool sameFile(const kx::FileItem& a, const kx::FileItem& b);

} // namespace Tarnkit
