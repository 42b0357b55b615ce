// What every run-time method of the bridge does around the program code it
// forwards to: an exception thrown there stops here and goes to the
// application's handling of uncaught errors, and the method returns its
// default answer, so nothing is thrown back into the framework that sent it.
#pragma once

#include "platform/ui/kernel/Application.h"

#include <exception>

namespace kx::appkit {

template <typename Call>
bool forwardGuarded(Call&& call)
{
    try {
        call();
        return true;
    } catch (...) {
        kx::ui::Application::handleException(std::current_exception());
        return false;
    }
}

} // namespace kx::appkit
