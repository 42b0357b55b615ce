#include "app/document/window/documentNativeDelegates.h"

#include "app/core/kit/DocumentWindows.h"

#include "platform/ui/windows/Screens.h"
#include "platform/ui/windows/Window.h"

#include <QRectF>

void documentNativeDelegates::NSWindow_didChangeOcclusionState(std::int64_t) {}

// Keeps the window usable on the screen it moved to: no larger than the
// screen's visible area, its top inside it and at least 200 points of it
// left of the visible right edge. Worked in the platform's coordinates
// (origin bottom left), as the system gives screens and frames.
void documentNativeDelegates::NSWindow_didChangeScreen(std::int64_t)
{
    kx::ui::Window& w = m_window;
    const QRectF onScreen = w.frameRect();
    const QRectF visible = kx::ui::Screens::toPlatformRect(
        QRectF(kx::ui::Screens::at(kx::ui::Screens::indexFor(onScreen.toRect())).availableFrame));
    const double chrome = Tarnkit::NSWIndow_chromeHeight(w.handle());
    if (w.height() + chrome > visible.height())
        w.setHeight(visible.height() - chrome);
    if (w.width() > visible.width())
        w.setWidth(visible.width());

    QRectF frame = kx::ui::Screens::toPlatformRect(w.frameRect());
    bool moved = false;
    if (frame.y() + frame.height() > visible.y() + visible.height()) {
        frame.moveTop(visible.y() + visible.height() - frame.height());
        moved = true;
    }
    if (frame.x() < visible.x()) {
        frame.moveLeft(visible.x());
        moved = true;
    } else if (frame.x() + 200 > visible.x() + visible.width()) {
        frame.moveLeft(visible.x() + visible.width() - 200);
        moved = true;
    }
    if (moved)
        w.setFrameRect(kx::ui::Screens::fromPlatformRect(frame), false);
}

void documentNativeDelegates::NSWindow_willEnterFullScreen(std::int64_t) {}
void documentNativeDelegates::NSWindow_willExitFullScreen(std::int64_t) {}
void documentNativeDelegates::NSWindow_willMove(std::int64_t) {}
void documentNativeDelegates::NSWindow_willStartLiveResize(std::int64_t) {}
void documentNativeDelegates::NSWindow_willPositionSheetUsingRect(std::int64_t, std::int64_t, Foundation::NSRect&) {}
void documentNativeDelegates::NSWindow_willUseFullScreenPresentationOptions(std::int64_t, std::uint64_t&) {}
void documentNativeDelegates::NSWindow_newWindowForTab(std::int64_t) {}
void documentNativeDelegates::NSSharingService_didShare(std::int64_t, std::int64_t, const QVariant&) {}
void documentNativeDelegates::NSSharingService_failedToShare(std::int64_t, std::int64_t, const QVariant&, const QVariant&) {}
kx::ui::Window* documentNativeDelegates::NSSharingService_windowForItems(std::int64_t, std::int64_t, const QVariant&, std::int64_t)
{
    return &m_window;
}
