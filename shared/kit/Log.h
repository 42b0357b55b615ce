// Diagnostic lines of the program, and the captured log file.
//
// By convention a diagnostic line begins with the module or class and method
// that writes it ("Tarnkit.atomicSaveLocation …"). While capture is on, callers
// also append lines to a file the user chose, each stamped with the local
// date and time ("YYYY-MM-DD HH:MM:SS", two spaces, the text).
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

namespace Tarnkit {

// One line to the system log (stderr here: the helper's stdout is a protocol).
// The text is written as it is; it is never used as a format.
void log(const QString& text);

// Starts capture to `file` (true), or stops it: no file gives false and
// "log file is nil"; a file that cannot be written (or, when missing, made in
// its folder) gives false and "Unable to write to log data to "<name>".".
// `reason` is written only on failure.
bool log_setFile(const kx::FileItem& file, QString& reason);
bool log_shouldCaptureToFile();
// Appends one stamped line to the capture file, opening and closing it, so
// the line is on disk when the call returns. A write failure is logged and
// the line lost; capture stays on. Raises NilObjectException without a file.
void log_writeDirectlyToLogFile(const QString& text);

// Module state behind the calls above (changed only by log_setFile).
extern kx::FileItem logmCaptureToFile;
extern bool logmCaptureToFileShould;

} // namespace Tarnkit
