/*
 * Turns three ending signals into a stored number that the work can poll, and later ends the
 * process by that same signal.
 */
#include "platform/tools/common/Interruption.h"

#include <signal.h>

#include <cstdlib>

namespace kx::tools {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void noteInterruption(int signal) { gInterrupted = signal; }

} // namespace

const volatile std::sig_atomic_t* noteInterruptions()
{
    struct sigaction action {};
    action.sa_handler = noteInterruption;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return &gInterrupted;
}

[[noreturn]] void endByInterruption()
{
    const int signal = int(gInterrupted);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    // Reached only if raise() returns, for example while the signal is blocked; a noted SIGINT (2)
    // then gives status 130.
    std::_Exit(128 + signal);
}

} // namespace kx::tools
