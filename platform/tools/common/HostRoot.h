// Whether the emulated Mac's "/" is this machine's own root. The stand-ins
// put the system folders of the Mac they emulate under KX_ROOT; with it unset
// (or naming "/" by any path) "/Volumes", "/Applications" and the like are the
// host's own, and a stand-in that writes there would change this machine
// rather than an emulated one.
#pragma once

#include <QString>

namespace kx::tools {

// True when KX_ROOT is unset or empty, or names the host's root folder
// (compared by device and inode, so "/.", "//" or a link to "/" count too).
bool emulatedRootIsHostRoot();

// The refusal a stand-in prints then, one line without its end:
// "<tool>: KX_ROOT is not set to an emulated Mac's root folder, so <place>
// would be this machine's own <place>; nothing was changed."
QString hostRootRefusal(const QString& tool, const QString& place);

} // namespace kx::tools
