#include "platform/core/EventBoundary.h"

namespace kx {

namespace {

EventBoundary& installedBoundary()
{
    static EventBoundary boundary;
    return boundary;
}

} // namespace

void setEventBoundary(EventBoundary boundary)
{
    installedBoundary() = std::move(boundary);
}

void atEventBoundary(const std::function<void()>& call)
{
    // A copy: the call may install another boundary while it runs.
    const EventBoundary boundary = installedBoundary();
    if (boundary)
        boundary(call);
    else
        call();
}

} // namespace kx
