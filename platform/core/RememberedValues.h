// Values a program works out once and keeps for the run although they come
// from the emulated machine (the home folder, folders below it, the standard
// defaults domain). Each holder says here how to forget its value. A program
// never forgets; a test that gives the process another emulated machine does,
// so a value of one machine never reaches the next whatever order tests run in.
#pragma once

#include <functional>

namespace kx::remembered {

// Adds a way to forget one held value; called once per holder.
void onForget(std::function<void()> forget);

// Calls every registered forget function, in registration order.
void forgetAll();

} // namespace kx::remembered
