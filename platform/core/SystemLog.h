// The system log of this machine: lines go to standard error, never standard
// output (the helper's standard output is a protocol the GUI reads). The text
// is written as given, never used as a format.
#pragma once

#include <QString>

#include <functional>

namespace kx::SystemLog {

void write(const QString& text);
// A line for the person who runs the program (what a start removed, or kept
// for them), not for its developers: on standard error even while a sink
// takes the diagnostic lines, and in the sink too.
void tell(const QString& text);

// Tests capture the lines instead; an empty sink puts standard error back.
void setSink(std::function<void(const QString&)> sink);

} // namespace kx::SystemLog
