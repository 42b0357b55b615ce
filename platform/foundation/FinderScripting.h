// The one Finder script this program sends: replace an application in
// /Applications and open it there. Its source is six lines joined by line
// feeds:
//     tell application "Finder"
//     set d to POSIX file "<target>"
//     if d exists then move d to trash
//     move POSIX file "<source>" to POSIX file "<folder>"
//     open POSIX file "<target>"
//     end tell
// with the paths as string literals. Here the "Finder" is our own: the old
// item goes to the Trash, the source is renamed into the folder and the
// target is opened through the workspace. Paths under "/Applications" are the
// emulated machine's (KX_ROOT). A script of another shape is not answered.
//
// A user who has denied this program control of the Finder (the automation
// answers of platform/system) gets error number -1743, as on the platform.
#pragma once

#include "platform/foundation/AppleScript.h"

#include <optional>

namespace kx::ns::finder {

inline constexpr std::int64_t kNotPermittedError = -1743;
inline const QString kFinderBundleIdentifier = QStringLiteral("com.apple.finder");

// What the handler answers for a source (nothing for other shapes).
std::optional<AppleScript::Outcome> run(const QString& source);

// Registers the handler with AppleScript once; later calls do nothing.
void install();

} // namespace kx::ns::finder
