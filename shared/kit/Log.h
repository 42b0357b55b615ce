// Diagnostic lines of the program. By convention a line begins with the module
// or class and method that writes it ("Tarnkit.folderAppSupport …").
#pragma once

#include <QString>

namespace Tarnkit {

// One line to the system log (stderr here: the helper's stdout is a protocol).
// The text is written as it is; it is never used as a format.
void log(const QString& text);

} // namespace Tarnkit
