// Ctrl-C, SIGTERM and a closed terminal, for a tool whose work stops where it
// stands when one comes: the handler only notes the signal, the work looks at
// the note between steps and tidies up, and the run then ends by that signal
// so a caller sees the interruption rather than an ordinary failure.
#pragma once

#include <csignal>

namespace kx::tools {

// From this call on SIGINT, SIGTERM and SIGHUP are noted instead of ending
// the run. The note is the signal that came, 0 while none has.
const volatile std::sig_atomic_t* noteInterruptions();

// Ends the run by the signal noted (its default action restored first).
[[noreturn]] void endByInterruption();

} // namespace kx::tools
