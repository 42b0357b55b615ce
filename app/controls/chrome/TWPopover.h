// A window whose content is shown in a native popover pointing at a control,
// a rectangle of it or a native view; the window itself is never shown. The
// native popover and its delegate are instances of classes made at run time
// ("TWPopover", "TWPopoverDelegate"); their key and close callbacks find this
// object through the class-wide forwarding map.
//
// From construction until the popover has closed, closing the hidden window
// from code is refused unless the application quits; after the close notice
// the window closes itself 16 ms later (macOS 10.14 and later). A popover
// object is used for one showing: a show after the close does nothing.
#pragma once

#include "app/core/appkit/NSObjectToRadoMap.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/kernel/Event.h"
#include "platform/ui/windows/Window.h"

#include <QString>

#include <cstdint>

class TWPopover : public kx::ui::Window {
public:
    enum displaySideValue { minXEdge = 0, minYEdge = 1, maxXEdge = 2, maxYEdge = 3 };
    enum autoCloseValue { applicationDefined = 0, transient = 1, semitransient = 2 };

    TWPopover();
    ~TWPopover() override;

    static NSObjectToRadoMap* forwardingMap();

    std::int64_t NSPopoverHandle = 0;
    std::int64_t NSPopoverDelegateHandle = 0;
    std::int64_t NSPopoverViewController = 0;
    std::int64_t maWindowContentViewInstance = 0;
    std::int64_t originalView = 0;
    std::int64_t originalSuper = 0;
    bool forceVibrancy = false;

    // The native popover's behaviour and fading; 0 and false without one.
    int autoClose() const;
    void autoClose(int value);
    bool animates() const;
    void animates(bool value);

    // A rectangle of the control, top-left origin; a width or height of 0 or
    // less stands for the control's.
    virtual void showPopover(kx::ui::Control& control, int side, double x, double y, double width, double height);
    virtual void closePopover();
    virtual void showForControl(kx::ui::Control& control, int side);
    virtual void showForControl(kx::ui::ContainerControl& control, int side);
    virtual void showForView(std::int64_t view, int side);

    kx::ui::Event<bool(TWPopover&, const QString& key)> keyDown{this, "keyDown"};
    // True keeps the popover (and the hidden window) open.
    kx::ui::Event<bool(TWPopover&, bool appQuitting)> cancelClose{this, "cancelClose"};
    kx::ui::Event<void(TWPopover&)> shown{this, "shown"};

    bool Event_KeyDown(const QString& key) override;
    bool Event_CancelClose(bool appQuitting) override;

    // The native callbacks (receiver, selector, arguments).
    static QVariant forwardKeyDown(kx::ns::Handle receiver, const QByteArray& selector, const QVariantList& arguments);
    static QVariant forwardPopoverShouldClose(kx::ns::Handle receiver, const QByteArray& selector, const QVariantList& arguments);
    static QVariant forwardPopoverDidClose(kx::ns::Handle receiver, const QByteArray& selector, const QVariantList& arguments);

protected:
    void prepareToDisplay();
    // Opens the hidden window once, so that its close is asked from now on.
    void openHidden();
    // Sends the show and raises shown.
    void showRelativeTo(const QRectF& rect, kx::ns::Handle view, int side, bool raiseShown);
    // Right before the popover is sent its show.
    virtual void aboutToShow() {}
    // The control's frame in its superview's coordinates.
    static QRectF frameInSuperview(kx::ns::Handle view, kx::ns::Handle& superview);

    virtual bool raiseCancelClose(bool appQuitting);

private:
    static TWPopover* resolve(kx::ns::Handle receiver);
    void handleKeyDown(const QString& key);
    bool handleShouldClose();
    void handleDidClose();

    // The native popover for the object's whole life (NSPopoverHandle reads 0 after the close).
    kx::ns::Handle mNativePopover = 0;
};
