// The destination sub-folder that holds the last release: it is renewed only
// once its successor is complete, beneath the folders the run holds
// (kx::system::renewReleaseFolder, platform/system/HeldMove.h).
#pragma once

#include "platform/core/FileItem.h"

namespace Tarnkit {

// Whether `path` lies inside `folder`.
bool liesInside(const QString& path, const QString& folder);

} // namespace Tarnkit
