// The destination sub-folder that holds the last release: it is renewed only
// once its successor is complete. Both programs renew it: the helper after a
// wrap that goes no further, the GUI once a run that packs and submits has
// passed every step.
#pragma once

#include "platform/core/FileItem.h"

namespace Tarnkit {

// Whether `path` lies inside `folder`.
bool liesInside(const QString& path, const QString& folder);

// The earlier result in `folder` goes to the Trash, as one folder that is
// made again; when `keep` (the folder holding the new release, made on the
// same volume) lies inside it because no other place there was writable, its
// other items go one by one. False with the item that stayed in `stayed`.
bool renewReleaseFolder(const kx::FileItem& folder, const kx::FileItem& keep, kx::FileItem& stayed);

} // namespace Tarnkit
