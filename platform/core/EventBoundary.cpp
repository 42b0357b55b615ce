#include "platform/core/EventBoundary.h"

namespace kx {

namespace {

EventBoundary& installed()
{
    static EventBoundary boundary;
    return boundary;
}

} // namespace

void setEventBoundary(EventBoundary boundary)
{
    installed() = std::move(boundary);
}

void atEventBoundary(const std::function<void()>& call)
{
    // A copy: the call may install another boundary while it runs.
    const EventBoundary boundary = installed();
    if (boundary)
        boundary(call);
    else
        call();
}

} // namespace kx
