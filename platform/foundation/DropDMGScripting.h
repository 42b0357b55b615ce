// The one script this program sends to the disk-image builder DropDMG: the
// names of its configurations. Its source is three lines joined by line
// feeds, the second indented by three blanks:
//     tell application "DropDMG"
//        get name of every configuration
//     end tell
// Here DropDMG is our own: it counts as installed when an application with
// its bundle identifier lies in the emulated Applications folders, and it
// keeps its configuration names in its own defaults domain, under
// "configurationNames" (an array of texts; absent: no configuration). A
// single text stored there is answered as text, not as a list, as a
// scripting answer of one item may come back.
//
// A user who has denied this program control of DropDMG (the automation
// answers of platform/system) gets error number -1743, as on the platform;
// without DropDMG the answer is error -1728 ("Can't get application"). A
// script of another shape is not answered.
#pragma once

#include "platform/foundation/AppleScript.h"

#include <optional>

namespace kx::ns::dropdmg {

inline constexpr std::int64_t kNotPermittedError = -1743;
inline constexpr std::int64_t kNotFoundError = -1728;
inline const QString kBundleIdentifier = QStringLiteral("com.c-command.DropDMG");
inline const QString kNamesKey = QStringLiteral("configurationNames");
inline const QString kConfigurationNamesSource =
    QStringLiteral("tell application \"DropDMG\"\n   get name of every configuration\nend tell");

// What the handler answers for a source (nothing for other shapes).
std::optional<AppleScript::Outcome> run(const QString& source);

// Registers the handler with AppleScript once; later calls do nothing.
void install();

} // namespace kx::ns::dropdmg
