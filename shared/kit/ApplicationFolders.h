// The folders that belong to the running program: the bundle's Resources and
// Helpers folders, and its own folders in the user's Application Support and
// Caches, named after its bundle identifier and made when missing.
#pragma once

#include "platform/system/StateRoot.h"
#include "shared/kit/ApplicationInfo.h"

#include "platform/core/FileItem.h"

namespace Tarnkit {

// Remembered for the run once found (Resources and Helpers are not checked).
kx::FileItem folderResources(const ApplicationObject& app = application());
kx::FileItem folderHelpers(const ApplicationObject& app = application());
// Made (one level, closed) when missing and checked again on each call
// beneath the held state root; none (logged) when it cannot be used or
// without a bundle identifier. For messages and for tools that take a path:
// what the program writes there goes beneath `heldAppSupport`.
kx::FileItem folderAppSupport(const ApplicationObject& app = application());
// The same folder held (StateRoot.h), to act beneath its descriptor.
kx::Expected<kx::system::HeldFolder, kx::system::StateRoot::Fault> heldAppSupport(const ApplicationObject& app = application());
// Worked out afresh each call, made with its parents when missing; none with
// `errorText` set when it cannot be.
kx::FileItem folderCaches(QString& errorText, const ApplicationObject& app = application());
// The same folder held, to act beneath its descriptor.
kx::Expected<kx::system::HeldFolder, kx::system::StateRoot::Fault> heldCaches(const ApplicationObject& app = application());

extern kx::FileItem mResourcesFolder;
extern kx::FileItem mfolderHelpers;

} // namespace Tarnkit
