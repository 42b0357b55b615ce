// file: describes each named item the way the platform's tool does.
//
//   file [-bhLN0] [--] <file>...
//
// Each item gives "<name>: <description>"; a universal file adds one line per
// slice, "<name> (for architecture <arch>):", a TAB and the slice's
// description. With -0 the name is written raw and followed by a NUL byte
// before the ":" (also on slice lines), so a reader can take names that hold
// ":" or line breaks; without it, control characters in names are written as
// "\ooo", as the platform's tool does. Descriptions never hold a line break.
//
// Plain text is told apart here; other items that the bundle scan does not
// tell apart are described by this machine's magic database, in this process.
// Items are described on several threads and written in the order named.
//
// The tool's work, shared by its program and by programs that run it in
// process (platform/core/InProcessTools.h).
#pragma once

#include <QStringList>

namespace kx::tools {

// The tool's main: `arguments` without the program name; its exit status.
int fileTool(const QStringList& arguments);

} // namespace kx::tools
