// Deferred calls on the main thread: the action runs after at least the given
// delay, never inside the call that asked for it, even with a delay of 0.
// Any thread may ask; the action always runs on the main thread. Under a
// ManualClock the calls wait on that clock.
#pragma once

#include <functional>

namespace kx {

// Returns an id for cancelCallLater (never 0).
int callLater(int milliseconds, std::function<void()> action);

// Drops a call that has not run yet; unknown ids are ignored.
void cancelCallLater(int id);

} // namespace kx
