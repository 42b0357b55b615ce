// Removing an item at once, moving it to the Trash, finding its volume, and
// copying or zipping it with ditto. Failures come back as false or a none item
// with a readable reason in `error`; a none item raises kx::NilObjectException
// before anything is touched. Tools run with argument lists, never a shell.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <optional>

namespace kx::system {
class HeldFolder;
}

namespace Tarnkit {

// The file manager's removal of a path and everything below it, stopping at
// the first entry that cannot go: the failing entry's errno and the system's
// description of it. Nothing when the item is gone.
struct RemovalFailure {
    int errorNumber = 0;
    QString description;
};
std::optional<RemovalFailure> removeItemAtPath(const QString& path);
// The same for `name` (one component) beneath the held folder `folder`.
std::optional<RemovalFailure> removeItemIn(const kx::system::HeldFolder& folder, const QString& name);

// Removes the item at once, a folder with everything in it, without the Trash.
bool deleteViaNSWorkspace(const kx::FileItem& item, QString& error);

// Moves the item to the Trash and gives it at its new place there, under the
// name the Trash gave it (an alias comes back as the alias file itself). When
// the file manager refuses, the Finder is asked by script through
// appleScriptExecute, which runs on the main thread only.
kx::FileItem moveToTrash(const kx::FileItem& item, QString& error);

// The root folder of the volume that holds the item ("/" for the start-up volume).
kx::FileItem volume(const kx::FileItem& item, QString& error);

// ditto with the words of `options` (split at blanks), then the source and the
// destination. On failure `error` is ditto's output.
bool copyFolderitemTo(const kx::FileItem& source, const kx::FileItem& destination, const QString& options,
                      QString& error);

// A zip archive of the source by ditto (a folder is kept as itself inside the
// archive). `error` receives ditto's output either way. A non-empty password is
// refused: nothing runs and the result is false.
bool zipTo(const kx::FileItem& source, const kx::FileItem& zipFile, QString& error, const QString& password = {});

} // namespace Tarnkit
