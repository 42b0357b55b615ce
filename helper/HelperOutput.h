// The one writer of the helper's standard output. The GUI reads that output
// line by line as a protocol: tagged lines ("!p+f", "!p:s", "!p:p", "!p-f",
// "!E:", "!KXEO") carry structure, everything else is log text. Every stdout
// line goes through writeLine, so no two writers interleave inside a line.
//
// Values inside non-JSON lines are escaped (backslash, CR, LF, TAB as "\\",
// "\r", "\n", "\t"), so a file name holding a line break or a TAB can neither
// start a line of its own nor split one. JSON lines are written unchanged:
// JSON already escapes control characters. The line forms are the protocol's
// (shared/protocol), which the GUI reads with the same library.
#pragma once

#include "shared/protocol/HelperLineFormat.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kxhelper {

using helperline::escapeLineValue;
// The escaped values joined by TAB: the shape of a tagged line.
using helperline::taggedLine;

// Writes the line and a line feed to standard output and flushes, so the GUI
// sees it while the run goes on. The line must already be escaped.
void writeLine(const QString& line);

// Writes the line and a line feed to standard error: what a build script that
// does not follow the protocol (no -v) is told of a run's errors.
void writeErrorLine(const QString& line);

// Where lines go instead of standard output (tests); empty puts stdout back.
using LineSink = std::function<void(const QString& line)>;
void setLineSink(LineSink sink);

} // namespace kxhelper
