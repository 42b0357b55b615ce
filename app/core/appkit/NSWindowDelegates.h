// Window messages for the program's windows: occlusion and screen changes,
// full screen, moves, live resizing, sheet placement, full-screen
// presentation options and the tab bar's request for a new window. The
// framework's own window and window-controller classes get methods of this
// module in place of theirs; each finds the program window registered for the
// native window and calls the matching operation of NSWindowDelegate on it.
//
// A window registers itself (as delegate and window) when it opens and
// unregisters when it closes; a callback for a window without a live
// registration does nothing and answers what it was proposed.
#pragma once

#include "app/core/appkit/NSObjectToRadoMap.h"

#include "shared/bridge/FoundationStructures.h"

#include <cstdint>
#include <memory>

namespace kx::ui {
class Window;
}

namespace NSWindowDelegates {

class NSWindowDelegate {
public:
    virtual ~NSWindowDelegate() = default;
    virtual void NSWindow_didChangeOcclusionState(std::int64_t window) = 0;
    virtual void NSWindow_didChangeScreen(std::int64_t window) = 0;
    virtual void NSWindow_willEnterFullScreen(std::int64_t window) = 0;
    virtual void NSWindow_willExitFullScreen(std::int64_t window) = 0;
    virtual void NSWindow_willMove(std::int64_t window) = 0;
    virtual void NSWindow_willStartLiveResize(std::int64_t window) = 0;
    virtual void NSWindow_willPositionSheetUsingRect(std::int64_t window, std::int64_t sheet, Foundation::NSRect& rect) = 0;
    virtual void NSWindow_willUseFullScreenPresentationOptions(std::int64_t window, std::uint64_t& options) = 0;
    virtual void NSWindow_newWindowForTab(std::int64_t window) = 0;
};

// Installs the methods once per run and makes the map.
void init();
// Registers the window's native handle for the delegate (held weakly); runs
// init() first when it has not run.
void registerDelegateForWindow(const std::weak_ptr<NSWindowDelegate>& delegate, const kx::ui::Window& window);
void unregisterWindow(const kx::ui::Window& window);

// Module state: nil until init(); set once the methods are installed.
NSObjectToRadoMap* forwardingMap();
bool hacked();

} // namespace NSWindowDelegates
