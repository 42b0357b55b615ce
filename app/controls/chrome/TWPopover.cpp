/*
 * Ties a hidden window to an NSPopover that borrows the window's content view. The constructor
 * makes the popover, its view controller and its delegate, and enters popover and delegate in a
 * shared map; a show opens the window, hands over the content view and sends the native show.
 * Native callbacks run the other way: resolve finds the object for the receiver, and a handle
 * method raises the event. NSPopoverHandle doubles as the state: handleDidClose sets it to 0,
 * which ends the refusal to close the window, while mNativePopover keeps the address for the
 * destructor.
 */
#include "app/controls/chrome/TWPopover.h"

#include "app/core/appkit/BridgeCallbacks.h"

#include "shared/kit/KitStartup.h"

#include "platform/core/CallLater.h"
#include "platform/ui/appkit/Availability.h"

namespace {

using kx::ns::Class;
using kx::ns::Handle;

// Shared by all popovers and created by the first constructor; the map is null until then, which
// resolve allows for.
NSObjectToRadoMap* gPopoverForwardingMap = nullptr;
const Class* gPopoverClass = nullptr;
const Class* gPopoverDelegateClass = nullptr;

} // namespace

TWPopover::TWPopover()
{
    KeyDown.seal();
    CancelClose.seal();
    // Done once per run, because Objective-C class names are unique in a process and a second pair
    // of the same name could not be allocated.
    if (!gPopoverClass) {
        gPopoverClass = Class::allocateClassPair(kx::ui::appkit::NSClassFromString(QStringLiteral("NSPopover")), QStringLiteral("TWPopover"));
        Class::registerClassPair(gPopoverClass);
        // Methods may still be added to a registered class. The encoding says: returns nothing,
        // takes the receiver, the selector and one object.
        gPopoverClass->addMethod("keyDown:", &TWPopover::forwardKeyDown, "v@:@");
    }
    if (!gPopoverForwardingMap)
        gPopoverForwardingMap = new NSObjectToRadoMap(); // kept for the run
    mNativePopover = kx::ns::handleFromValue(kx::ns::sendMessage(gPopoverClass, "alloc"));
    NSPopoverHandle = std::int64_t(mNativePopover);
    kx::ns::sendMessage(Handle(NSPopoverHandle), "init");
    // The entry is a weak reference, so the map does not keep the popover alive.
    gPopoverForwardingMap->register_(NSPopoverHandle, RadoWeakRef::to(guard()));

    const Class* controllerClass = kx::ui::appkit::NSClassFromString(QStringLiteral("NSViewController"));
    NSPopoverViewController = std::int64_t(kx::ns::handleFromValue(kx::ns::sendMessage(controllerClass, "alloc")));
    kx::ns::sendMessage(Handle(NSPopoverViewController), "init");
    kx::ns::sendMessage(Handle(NSPopoverHandle), "setContentViewController:", {kx::ns::handleValue(Handle(NSPopoverViewController))});

    if (!gPopoverDelegateClass) {
        gPopoverDelegateClass = Class::allocateClassPair(Class::NSObject(), QStringLiteral("TWPopoverDelegate"));
        Class::registerClassPair(gPopoverDelegateClass);
        gPopoverDelegateClass->addProtocol(QStringLiteral("NSPopoverDelegate"));
        gPopoverDelegateClass->addMethod("popoverShouldClose:", &TWPopover::forwardPopoverShouldClose, "B@:@");
        gPopoverDelegateClass->addMethod("popoverDidClose:", &TWPopover::forwardPopoverDidClose, "v@:@");
    }
    // NSPopover does not retain its delegate, so this object owns it and releases it once: in
    // handleDidClose, or in the destructor if the popover never closed.
    NSPopoverDelegateHandle = std::int64_t(kx::ns::handleFromValue(kx::ns::sendMessage(gPopoverDelegateClass, "alloc")));
    kx::ns::sendMessage(Handle(NSPopoverDelegateHandle), "init");
    // The delegate needs an entry of its own, because close callbacks arrive with it as the
    // receiver and key callbacks with the popover.
    gPopoverForwardingMap->register_(NSPopoverDelegateHandle, RadoWeakRef::to(guard()));
    kx::ns::sendMessage(Handle(NSPopoverHandle), "setDelegate:", {kx::ns::handleValue(Handle(NSPopoverDelegateHandle))});
}

TWPopover::~TWPopover()
{
    // The native popover and its view controller go with the object; the
    // delegate was released at the close (or goes now when it never closed).
    // Their map entries go too: a native object made later at the same
    // address must not find this popover's dead entry first.
    if (NSPopoverDelegateHandle) {
        gPopoverForwardingMap->unregister(NSPopoverDelegateHandle);
        // Detached before the release, so the popover cannot message a delegate that is gone.
        kx::ns::sendMessage(mNativePopover, "setDelegate:", {QVariant()});
        kx::ns::sendMessage(Handle(NSPopoverDelegateHandle), "release");
    }
    // Uses mNativePopover, since NSPopoverHandle is already 0 when the popover has closed.
    gPopoverForwardingMap->unregister(std::int64_t(mNativePopover));
    kx::ns::sendMessage(mNativePopover, "release");
    kx::ns::sendMessage(Handle(NSPopoverViewController), "release");
}

NSObjectToRadoMap* TWPopover::forwardingMap()
{
    return gPopoverForwardingMap;
}

// After the close this answers 0, the same number as applicationDefined, so the result does not
// tell the two apart.
int TWPopover::autoClose() const
{
    return NSPopoverHandle ? kx::ns::sendMessage(Handle(NSPopoverHandle), "behavior").toInt() : 0;
}

void TWPopover::autoClose(int value)
{
    if (NSPopoverHandle)
        kx::ns::sendMessage(Handle(NSPopoverHandle), "setBehavior:", {value});
}

bool TWPopover::animates() const
{
    return NSPopoverHandle && kx::ns::sendMessage(Handle(NSPopoverHandle), "animates").toBool();
}

void TWPopover::animates(bool value)
{
    if (NSPopoverHandle)
        kx::ns::sendMessage(Handle(NSPopoverHandle), "setAnimates:", {value});
}

void TWPopover::openHidden()
{
    openWithoutShowing();
}

// The window must be open before its content view can be asked for. The view is handed over on the
// first call only, so later calls return early and a forceVibrancy set after that has no effect.
void TWPopover::prepareToDisplay()
{
    openHidden();
    if (maWindowContentViewInstance)
        return;
    maWindowContentViewInstance = std::int64_t(kx::ns::handleFromValue(kx::ns::sendMessage(handle(), "contentView")));
    // A window never shown has not been laid out yet: the content takes the window's size.
    kx::ns::sendMessage(Handle(maWindowContentViewInstance), "setFrameSize:", {QSizeF(width(), height())});
    if (forceVibrancy)
        kx::ns::sendMessage(Handle(maWindowContentViewInstance), "setAllowsVibrancy:", {true});
    kx::ns::sendMessage(Handle(NSPopoverViewController), "setView:", {kx::ns::handleValue(Handle(maWindowContentViewInstance))});
}

// Callers run prepareToDisplay first. The shown event follows directly on the message and does not
// wait for a fade to end.
void TWPopover::showRelativeTo(const QRectF& rect, Handle view, int side, bool raiseShown)
{
    aboutToShow();
    kx::ns::sendMessage(Handle(NSPopoverHandle), "showRelativeToRect:ofView:preferredEdge:", {rect, kx::ns::handleValue(view), side});
    if (raiseShown)
        shown.raise(*this);
}

// A view of 80 by 20 at (10, 30) gives that same rectangle. The superview is handed back because
// the rectangle is valid only in its coordinates and must be shown relative to it.
QRectF TWPopover::frameInSuperview(Handle view, Handle& superview)
{
    superview = kx::ns::handleFromValue(kx::ns::sendMessage(view, "superview"));
    const QRectF bounds = kx::ns::sendMessage(view, "bounds").toRectF();
    return kx::ns::sendMessage(view, "convertRect:toView:", {bounds, kx::ns::handleValue(superview)}).toRectF();
}

void TWPopover::showPopover(kx::ui::Control& control, int side, double x, double y, double width, double height)
{
    if (width <= 0)
        width = control.width();
    if (height <= 0)
        height = control.height();
    prepareToDisplay();
    // Bottom-up in the control's view, as the platform's views count.
    const QRectF anchor(x, control.height() - (y + height), width, height);
    showRelativeTo(anchor, control.handle(), side, true);
}

void TWPopover::showForControl(kx::ui::Control& control, int side)
{
    prepareToDisplay();
    Handle superview = 0;
    const QRectF anchor = frameInSuperview(control.handle(), superview);
    showRelativeTo(anchor, superview, side, true);
}

void TWPopover::showForControl(kx::ui::ContainerControl& control, int side)
{
    // The cast selects the other overload; without it the call would pick this one again and
    // recurse without end. An override of the Control version thereby serves containers too.
    showForControl(static_cast<kx::ui::Control&>(control), side);
}

void TWPopover::showForView(std::int64_t view, int side)
{
    prepareToDisplay();
    Handle superview = 0;
    const QRectF anchor = frameInSuperview(Handle(view), superview);
    showRelativeTo(anchor, superview, side, true);
}

// NSPopover's close does not consult the delegate, so cancelClose is not asked on this path; the
// close notice still leads to handleDidClose.
void TWPopover::closePopover()
{
    if (NSPopoverHandle)
        kx::ns::sendMessage(Handle(NSPopoverHandle), "close");
}

bool TWPopover::Event_KeyDown(const QString& key)
{
    return keyDown.raise(*this, key);
}

// True refuses the close. While the popover exists the handlers are not even asked, except when
// quitting; after handleDidClose the question reaches them.
bool TWPopover::Event_CancelClose(bool quitting)
{
    // The hidden window stays while the native popover exists.
    if (NSPopoverHandle && !quitting)
        return true;
    return raiseCancelClose(quitting);
}

bool TWPopover::raiseCancelClose(bool quitting)
{
    return cancelClose.raise(*this, quitting);
}

// Null when the receiver is not in the map, when its window no longer exists or when the window is
// not a TWPopover; the callbacks then fall back to a harmless answer.
TWPopover* TWPopover::resolve(Handle receiver)
{
    if (!gPopoverForwardingMap)
        return nullptr;
    const std::shared_ptr<RadoWeakRef> reference = gPopoverForwardingMap->find(std::int64_t(receiver));
    return dynamic_cast<TWPopover*>(reference ? reference->valueAs<kx::ui::Window>() : nullptr);
}

QVariant TWPopover::forwardKeyDown(Handle receiver, const QByteArray&, const QVariantList& arguments)
{
    TWPopover* popover = resolve(receiver);
    if (!popover)
        return {};
    const QString characters = kx::ns::sendMessage(kx::ns::objectFromValue(arguments.value(0)), "characters").toString();
    kx::appkit::forwardGuarded([&] { popover->handleKeyDown(characters); });
    return {};
}

QVariant TWPopover::forwardPopoverShouldClose(Handle receiver, const QByteArray&, const QVariantList&)
{
    TWPopover* popover = resolve(receiver);
    if (!popover)
        return true;
    // Starts as true, so the popover may close unless the handler says otherwise.
    bool allow = true;
    kx::appkit::forwardGuarded([&] { allow = popover->handleShouldClose(); });
    return allow;
}

QVariant TWPopover::forwardPopoverDidClose(Handle receiver, const QByteArray&, const QVariantList&)
{
    if (TWPopover* popover = resolve(receiver))
        kx::appkit::forwardGuarded([&] { popover->handleDidClose(); });
    return {};
}

void TWPopover::handleKeyDown(const QString& key)
{
    keyDown.raise(*this, key);
}

// The meanings are opposite: cancelClose answers true to stay open, the native question true to
// close.
bool TWPopover::handleShouldClose()
{
    return !raiseCancelClose(false);
}

// A second notice stops at the test. The delegate's entry is removed while its number is still
// known, and the zeroed handle keeps the destructor from releasing it again. The popover's own
// entry stays until destruction.
void TWPopover::handleDidClose()
{
    if (!NSPopoverHandle)
        return;
    gPopoverForwardingMap->unregister(NSPopoverDelegateHandle);
    kx::ns::sendMessage(Handle(NSPopoverDelegateHandle), "release");
    NSPopoverHandle = 0;
    NSPopoverDelegateHandle = 0;
    if (Tarnkit::operatingSystemisAtLeastMojave) {
        // Captures a weak reference instead of this, so nothing happens if the object is destroyed
        // within the delay. NSPopoverHandle is 0 by then, so Event_CancelClose no longer refuses
        // by itself, but a cancelClose handler can.
        kx::callLater(16, [alive = guard()] {
            if (auto self = alive.lock())
                self->Close();
        });
    }
}
