// Makes the active (main) window opaque while the desktop picture would tint
// its materials: the window background and the toolbar area take fixed greys
// when the program-wide preference is on and the system's own switch
// ("AppleReduceDesktopTinting") is off, or when the window forces it.
//
// Placed once on a window (as TWWC), it follows the window's main and key
// changes through an observer of a class made at run time
// ("TWWallpaperConcealerObserver") on the default notification centre, and
// appearance changes through the bus. Every update posts
// "TWWallpaperConcealer.changedStateForWindow" (the blocking state, the
// window as sender) and raises updated.
//
// This title bar has no private title-bar views: the search for the title
// bar's effect view finds the window's toolbar band, and the opaque box lies
// in the band under its items. A window without a toolbar gets no box (and a
// log line at each update).
#pragma once

#include "app/core/appkit/NSObjectToRadoMap.h"

#include "shared/kit/NotificationBus.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/kernel/Event.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

class TWWallpaperConcealer : public kx::ui::NonVisualControl, public twNotificationListener {
public:
    TWWallpaperConcealer();
    ~TWWallpaperConcealer() override;

    // The preference; False until the first concealer was made.
    static bool concealmentActive();
    static void concealmentActive(bool value);
    static NSObjectToRadoMap* forwardingMap();

    bool forceForThisWindow() const { return mForceWallpaperConcealment; }
    void forceForThisWindow(bool value);
    bool disable = false;
    bool isBlockingWallpaperTinting = false;
    // The grey the toolbar area should have while blocking; nil otherwise.
    std::int64_t preferredToolbarNSColor = 0;

    // The box's fill colour, nil without a box; a colour fixes it, nil returns to the computed one.
    virtual std::int64_t toolbarBackgroundNSColor() const;
    virtual void toolbarBackgroundNSColor(std::int64_t colour);

    virtual void update();
    // update once, 1 ms later (macOS 11 and later).
    virtual void updateInABit();
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    kx::ui::Event<void(TWWallpaperConcealer&)> updated{this, "updated"};

    void Event_Open() override;
    void Event_Close() override;

    static QVariant NSNotificationObserverReceivedMessage(kx::ns::Handle receiver, const QByteArray& selector, const QVariantList& arguments);

    // The box; makeIt makes it when missing. Nil when it cannot be made.
    std::int64_t toolbarBackground(bool makeIt);

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWWallpaperConcealer>(); }

private:
    kx::ns::Handle hostHandle() const;

    std::int64_t liveBox() const;

    mutable std::int64_t mToolbarBackgroundView = 0;
    QPointer<QWidget> mToolbarBackgroundWidget;
    bool mOverrideColor = false;
    bool mForceWallpaperConcealment = false;
    mutable kx::ns::Ref<kx::ns::Object> mReadColour;
};
