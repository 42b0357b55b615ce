// The program's diagnostic lines (Tarnkit::log: the class and method that
// logs, then what happened) are for its developers, not for the person at
// the terminal it may have been started from: they go to the program's own
// log file, "Logs/Kestrix.log" in its Application Support folder, where the
// log window shows it. With detailed logging on (the launch debug options)
// they go to standard error too.
#pragma once

#include <QString>

namespace ProgramLog {

// Opens the log file (this user's own file, never through a link; a file
// grown past a few megabytes starts afresh) and sends the lines there from
// now on. Where no file can be had, the lines stay on standard error and
// the reason is said there once.
void start();

// Where the lines go, for messages and tests.
QString filePath();

// Lines to standard error again (tests).
void stop();

} // namespace ProgramLog
