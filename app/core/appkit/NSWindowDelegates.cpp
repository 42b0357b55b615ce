/*
 * Takes over methods of the framework's window and window-controller classes and passes the calls
 * to the C++ object registered for the native window. init() replaces the methods for the whole
 * class, so the callbacks also run for windows nobody registered; delegateFor() answers null for
 * those, and the callback does nothing or returns the proposed value. The map from window handle
 * to weak reference is the state that registering, unregistering and the callbacks share.
 */
#include "app/core/appkit/NSWindowDelegates.h"

#include "app/core/appkit/BridgeCallbacks.h"

#include "shared/kit/Log.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/windows/Window.h"

#include <QRectF>

namespace NSWindowDelegates {

namespace {

using kx::ns::Class;
using kx::ns::Handle;

NSObjectToRadoMap* gForwardingMap = nullptr;
bool gHacked = false;

std::int64_t toInt64(const QVariant& value)
{
    return static_cast<std::int64_t>(kx::ns::handleFromValue(value));
}

// The registered delegate for a window handle, or none.
NSWindowDelegate* delegateFor(std::int64_t window)
{
    // init() installs the methods before it makes the map, so a message arriving in between must
    // find nobody.
    if (!gForwardingMap)
        return nullptr;
    const std::shared_ptr<RadoWeakRef> reference = gForwardingMap->find(window);
    return reference ? reference->valueAs<NSWindowDelegate>() : nullptr;
}

QVariant windowEventWithNotification(Handle, const QByteArray&, const QVariantList& arguments)
{
    const QVariantMap notification = arguments.value(0).toMap();
    const std::int64_t window = toInt64(notification.value(QStringLiteral("object")));
    NSWindowDelegate* delegate = delegateFor(window);
    if (!delegate)
        return {};
    const QString name = notification.value(QStringLiteral("name")).toString();
    using Operation = void (NSWindowDelegate::*)(std::int64_t);
    // One callback serves six selectors and chooses the operation by notification name:
    // NSWindowWillMoveNotification matches the fifth row and calls NSWindow_willMove(window).
    // Another selector routed here in init() needs its own row, or it ends in the log line below.
    static const std::pair<const char*, Operation> operations[] = {
        {"NSWindowDidChangeOcclusionStateNotification", &NSWindowDelegate::NSWindow_didChangeOcclusionState},
        {"NSWindowDidChangeScreenNotification", &NSWindowDelegate::NSWindow_didChangeScreen},
        {"NSWindowWillEnterFullScreenNotification", &NSWindowDelegate::NSWindow_willEnterFullScreen},
        {"NSWindowWillExitFullScreenNotification", &NSWindowDelegate::NSWindow_willExitFullScreen},
        {"NSWindowWillMoveNotification", &NSWindowDelegate::NSWindow_willMove},
        {"NSWindowWillStartLiveResizeNotification", &NSWindowDelegate::NSWindow_willStartLiveResize},
    };
    for (const auto& [known, operation] : operations) {
        if (name == QLatin1String(known)) {
            kx::appkit::forwardGuarded([&] { (delegate->*operation)(window); });
            return {};
        }
    }
    Tarnkit::log(QStringLiteral("NSWindowDelegates.windowEventWithNotification unhandled notification: \"") + name
                 + QStringLiteral("\"."));
    return {};
}

QVariant windowWillPositionSheetUsingRect(Handle, const QByteArray&, const QVariantList& arguments)
{
    const std::int64_t window = toInt64(arguments.value(0));
    const std::int64_t sheet = toInt64(arguments.value(1));
    const QVariant proposed = arguments.value(2);
    NSWindowDelegate* delegate = delegateFor(window);
    if (!delegate)
        return proposed;
    const QRectF given = proposed.toRectF();
    // The delegate edits this copy in place. Given (0, 500, 800, 0), lowering origin.y to 460
    // answers (0, 460, 800, 0), and leaving it alone answers the proposal. A call that does not
    // complete answers an empty rectangle instead.
    Foundation::NSRect rect = Foundation::NSMakeRect(given.x(), given.y(), given.width(), given.height());
    if (!kx::appkit::forwardGuarded([&] { delegate->NSWindow_willPositionSheetUsingRect(window, sheet, rect); }))
        return QRectF(0, 0, 0, 0);
    return QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

QVariant windowWillUseFullScreenPresentationOptions(Handle, const QByteArray&, const QVariantList& arguments)
{
    const std::int64_t window = toInt64(arguments.value(0));
    const QVariant proposed = arguments.value(1);
    NSWindowDelegate* delegate = delegateFor(window);
    if (!delegate)
        return proposed;
    // Edited in place like the sheet rectangle, but as a bit mask: 1024 proposed and 2048 added by
    // the delegate answers 3072. A call that does not complete answers 0, not the proposal.
    std::uint64_t options = proposed.toULongLong();
    if (!kx::appkit::forwardGuarded([&] { delegate->NSWindow_willUseFullScreenPresentationOptions(window, options); }))
        return QVariant::fromValue<qulonglong>(0);
    return QVariant::fromValue<qulonglong>(options);
}

QVariant windowNewWindowForTab(Handle receiver, const QByteArray&, const QVariantList&)
{
    // No notification names the window here, so it comes from the receiver: the receiver itself if
    // it is a window, or the window it sits in if it is a view.
    std::int64_t window = 0;
    // The window class of the framework's windows, as AppKit's class objects give it.
    if (kx::ns::sendMessage(receiver, "isKindOfClass:", {kx::ns::classValue(Class::named(QStringLiteral("NSWindow")))}).toBool()) {
        window = static_cast<std::int64_t>(receiver);
    } else if (kx::ns::sendMessage(receiver, "isKindOfClass:", {kx::ns::classValue(Class::named(QStringLiteral("NSView")))}).toBool()) {
        window = toInt64(kx::ns::sendMessage(receiver, "window"));
    } else {
        Tarnkit::log(QStringLiteral("NSWindowDelegates.windowNewWindowForTab unknown object type: ")
                     + kx::ns::sendMessage(receiver, "debugDescription").toString());
        return {};
    }
    if (NSWindowDelegate* delegate = delegateFor(window))
        kx::appkit::forwardGuarded([&] { delegate->NSWindow_newWindowForTab(window); });
    return {};
}

} // namespace

void init()
{
    // A second pass would put an empty map in place of the one that holds the registrations.
    if (gHacked)
        return;
    // The framework's classes exist from the start, as they do in a native runtime.
    kx::ui::native::registerClasses();
    // Must follow registerClasses(): a class that cannot be found gives null, and its replacements
    // are skipped silently.
    const Class* windowClass = Class::named(QStringLiteral("RDOWindow"));
    // Only systems with window tabbing get the tab bar's new-window request.
    if (windowClass && kx::ns::respondsToSelector(windowClass, "setAllowsAutomaticWindowTabbing:"))
        windowClass->replaceMethod("newWindowForTab:", windowNewWindowForTab, "v@:@");
    // The previous implementations are neither kept nor called from here, so whatever the
    // controller did in these methods no longer happens.
    if (const Class* controller = Class::named(QStringLiteral("RDOWindowController"))) {
        for (const char* selector : {"windowWillEnterFullScreen:", "windowWillExitFullScreen:", "windowDidChangeScreen:",
                                     "windowDidChangeOcclusionState:", "windowWillMove:", "windowWillStartLiveResize:"})
            controller->replaceMethod(selector, windowEventWithNotification, "v@:@");
        controller->replaceMethod("window:willPositionSheet:usingRect:", windowWillPositionSheetUsingRect, "{NSRect}@:@{NSRect}");
        controller->replaceMethod("window:willUseFullScreenPresentationOptions:", windowWillUseFullScreenPresentationOptions, "L@:@L");
    }
    gHacked = true;
    gForwardingMap = new NSObjectToRadoMap();   // kept for the run
}

void registerDelegateForWindow(const std::weak_ptr<NSWindowDelegate>& delegate, const kx::ui::Window& window)
{
    if (!gForwardingMap)
        init();
    gForwardingMap->register_(static_cast<std::int64_t>(window.handle()), RadoWeakRef::to(delegate));
}

void unregisterWindow(const kx::ui::Window& window)
{
    // Start-up has run init(); a window that unregisters before it is a caller's error.
    if (!gForwardingMap)
        init();
    // The key is read from the window again, so this must run while the handle is still the one
    // used to register.
    gForwardingMap->unregister(static_cast<std::int64_t>(window.handle()));
}

NSObjectToRadoMap* forwardingMap() { return gForwardingMap; }
bool hacked() { return gHacked; }

} // namespace NSWindowDelegates
