// Holds back Ctrl-C, SIGTERM and a closed terminal on this thread for as long
// as it lives, so a step that must end whole (a commit or merge, in place or
// put back) is not cut off halfway; a signal that came meanwhile acts once
// the previous mask is back.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace kx::archive {

class InterruptionsHeld {
public:
    InterruptionsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &held, &m_before);
    }
    ~InterruptionsHeld() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

private:
    sigset_t m_before;
};

} // namespace kx::archive
