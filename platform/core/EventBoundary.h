// The point where a call from the event loop (a timer, a deferred call, a
// thread's update, a shell's completion) enters program code. The GUI installs
// a wrapper that catches what the program code throws and hands it to the
// application's handler, so nothing is thrown through Qt; without one (the
// helper, plain tests) the call runs directly.
#pragma once

#include <functional>

namespace kx {

using EventBoundary = std::function<void(const std::function<void()>& call)>;

// nullptr puts the direct call back.
void setEventBoundary(EventBoundary boundary);
// Runs the call through the installed boundary.
void atEventBoundary(const std::function<void()>& call);

} // namespace kx
