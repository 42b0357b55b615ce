/*
 * Keeps one shared input service behind a mutex.
 */
#include "shared/kit/UserInput.h"

#include <mutex>

namespace Tarnkit {

namespace {

std::mutex gMutex;
std::shared_ptr<UserInput>& slot()
{
    static std::shared_ptr<UserInput> input;
    return input;
}

} // namespace

// Registering null restores the do-nothing default at the next userInput().
void registerUserInput(std::shared_ptr<UserInput> input)
{
    std::lock_guard lock(gMutex);
    slot() = std::move(input);
}

UserInput& userInput()
{
    // The lock covers the lookup, not calls on the returned object.
    std::lock_guard lock(gMutex);
    if (!slot())
        slot() = std::make_shared<UserInput>();
    return *slot();
}

} // namespace Tarnkit
