// The folders that belong to the running program: the bundle's Resources and
// Helpers folders, and its own folders in the user's Application Support and
// Caches, named after its bundle identifier and made when missing.
#pragma once

#include "shared/kit/ApplicationInfo.h"

#include "platform/core/FileItem.h"

namespace Tarnkit {

// Remembered for the run once found (Resources and Helpers are not checked).
kx::FileItem folderResources(const ApplicationObject& app = application());
kx::FileItem folderHelpers(const ApplicationObject& app = application());
// Made (one level) when missing; remembered even when it could not be made,
// which is logged. None (logged) without a bundle identifier.
kx::FileItem folderAppSupport(const ApplicationObject& app = application());
// Worked out afresh each call, made with its parents when missing; none with
// `errorText` set when it cannot be.
kx::FileItem folderCaches(QString& errorText, const ApplicationObject& app = application());

extern kx::FileItem mResourcesFolder;
extern kx::FileItem mfolderHelpers;

} // namespace Tarnkit
