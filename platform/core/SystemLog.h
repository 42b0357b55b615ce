// The system log of this machine: lines go to standard error, never standard
// output (the helper's standard output is a protocol the GUI reads). The text
// is written as given, never used as a format.
#pragma once

#include <QString>

#include <functional>

namespace kx::SystemLog {

void write(const QString& text);

// Tests capture the lines instead; an empty sink puts standard error back.
void setSink(std::function<void(const QString&)> sink);

} // namespace kx::SystemLog
