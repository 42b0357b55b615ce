// The folders that belong to the running program's bundle: its Resources and
// Helpers folders. Its own folders in the user's Application Support and
// Caches are state places (StatePlace::ProgramSupport, ProgramCaches), held
// through the state root.
#pragma once

#include "shared/kit/ApplicationInfo.h"

#include "platform/core/FileItem.h"

namespace Tarnkit {

// Remembered for the run once found (Resources and Helpers are not checked).
kx::FileItem folderResources(const ApplicationObject& app = application());
kx::FileItem folderHelpers(const ApplicationObject& app = application());
extern kx::FileItem mResourcesFolder;
extern kx::FileItem mfolderHelpers;

} // namespace Tarnkit
