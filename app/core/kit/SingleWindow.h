// The program's one-of-a-kind windows (the preferences, the about box, the
// social media window): made and opened without showing on first use, made
// again once the last one has closed.
#pragma once

#include <memory>

namespace Tarnkit {

template <class W>
std::weak_ptr<W>& singleWindowSlot()
{
    static std::weak_ptr<W> window;
    return window;
}

// The open window of the class, made now when there is none.
template <class W>
std::shared_ptr<W> sharedSingleWindow()
{
    if (std::shared_ptr<W> window = singleWindowSlot<W>().lock(); window && !window->isClosed())
        return window;
    auto window = std::make_shared<W>();
    singleWindowSlot<W>() = window;
    window->openWithoutShowing();
    return window;
}

// The open window of the class; none when it is not open.
template <class W>
W* openSingleWindow()
{
    std::shared_ptr<W> window = singleWindowSlot<W>().lock();
    return window && !window->isClosed() ? window.get() : nullptr;
}

} // namespace Tarnkit
