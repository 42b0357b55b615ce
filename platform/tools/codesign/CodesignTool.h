// The codesign stand-in's work, shared by its program and by programs that run
// it in process (platform/core/InProcessTools.h).
#pragma once

#include <QStringList>

namespace kx::tools {

// The tool's main: `arguments` without the program name; its exit status.
int codesignTool(const QStringList& arguments);

} // namespace kx::tools
