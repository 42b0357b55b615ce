// The document window's answers to the native window's and the sharing
// service's delegate messages: the fit to a new screen, the window a share
// sheet sits on, and the proposals the window takes as they come (sheet
// place, full-screen options, no new window for a tab). The window registers
// it for its native window and for sharing when it opens (a test may put a
// recording one in its place before that). The window owns one for its life.
// Main thread only.
#pragma once

#include "app/core/appkit/NSSharingServiceDelegates.h"
#include "app/core/appkit/NSWindowDelegates.h"

#include <cstdint>

namespace kx::ui {
class Window;
}

class documentNativeDelegates : public NSWindowDelegates::NSWindowDelegate,
                                public NSSharingServiceDelegates::NSSharingServiceDelegate {
public:
    // `window`: the framework window the answers are about.
    explicit documentNativeDelegates(kx::ui::Window& window) : m_window(window) {}
    documentNativeDelegates(const documentNativeDelegates&) = delete;
    documentNativeDelegates& operator=(const documentNativeDelegates&) = delete;

    // ---- NSWindowDelegate ----
    void NSWindow_didChangeOcclusionState(std::int64_t window) override;
    // Keeps the window usable on the screen it moved to.
    void NSWindow_didChangeScreen(std::int64_t window) override;
    void NSWindow_willEnterFullScreen(std::int64_t window) override;
    void NSWindow_willExitFullScreen(std::int64_t window) override;
    void NSWindow_willMove(std::int64_t window) override;
    void NSWindow_willStartLiveResize(std::int64_t window) override;
    void NSWindow_willPositionSheetUsingRect(std::int64_t window, std::int64_t sheet, Foundation::NSRect& rect) override;
    void NSWindow_willUseFullScreenPresentationOptions(std::int64_t window, std::uint64_t& options) override;
    void NSWindow_newWindowForTab(std::int64_t window) override;

    // ---- NSSharingServiceDelegate ----
    void NSSharingService_didShare(std::int64_t delegate, std::int64_t service, const QVariant& items) override;
    void NSSharingService_failedToShare(std::int64_t delegate, std::int64_t service, const QVariant& items,
                                        const QVariant& error) override;
    kx::ui::Window* NSSharingService_windowForItems(std::int64_t delegate, std::int64_t service, const QVariant& items,
                                                    std::int64_t scope) override;

private:
    kx::ui::Window& m_window;
};
