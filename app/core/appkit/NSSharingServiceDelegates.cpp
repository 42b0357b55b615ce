/*
 * Carries sharing-service messages from AppKit to C++ objects through one map from native instance
 * to weak reference. init() builds the run-time class and then the map; registerDelegate() makes
 * an instance and files the object under its handle. When AppKit messages that instance, a
 * callback finds the object by the receiver and calls its virtual method inside forwardGuarded,
 * while delegateHandle() looks the other way, from object to instance. Nothing here removes
 * entries, so a lookup must allow for an object that has gone.
 */
#include "app/core/appkit/NSSharingServiceDelegates.h"

#include "app/core/appkit/BridgeCallbacks.h"

#include "shared/kit/Log.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/windows/Window.h"

namespace NSSharingServiceDelegates {

namespace {

using kx::ns::Class;
using kx::ns::Handle;

const Class* gDelegateClass = nullptr;
NSObjectToRadoMap* gForwardingMap = nullptr;

std::int64_t toInt64(const QVariant& value)
{
    return static_cast<std::int64_t>(kx::ns::handleFromValue(value));
}

// The registered object for a delegate instance; logs and answers none when
// it has gone.
NSSharingServiceDelegate* delegateFor(Handle receiver, const char* text)
{
    // Null comes out in three cases: no map yet, no entry for the handle, or an entry whose object
    // has gone. The log line is the same for all three.
    std::shared_ptr<RadoWeakRef> reference = gForwardingMap ? gForwardingMap->find(static_cast<std::int64_t>(receiver)) : nullptr;
    if (auto* delegate = reference ? reference->valueAs<NSSharingServiceDelegate>() : nullptr)
        return delegate;
    Tarnkit::log(QLatin1String(text) + kx::ns::sendMessage(receiver, "className").toString() + QLatin1Char(' ')
                 + QString::number(static_cast<std::int64_t>(receiver)));
    return nullptr;
}

QVariant getWindow(Handle receiver, const QByteArray&, const QVariantList& arguments)
{
    NSSharingServiceDelegate* delegate = delegateFor(receiver, "NSSharingServiceDelegates.getWindow failed to forward: ");
    if (!delegate)
        return kx::ns::handleValue(0);
    // Stays null when the delegate has no window or the call does not complete, and both then
    // answer nil.
    kx::ui::Window* window = nullptr;
    kx::appkit::forwardGuarded([&] {
        window = delegate->NSSharingService_windowForItems(static_cast<std::int64_t>(receiver), toInt64(arguments.value(0)),
                                                           arguments.value(1), arguments.value(2).toLongLong());
    });
    return kx::ns::handleValue(window ? window->handle() : 0);
}

QVariant didShare(Handle receiver, const QByteArray&, const QVariantList& arguments)
{
    // Receiver and selector are separate parameters, so the arguments start with the service: 0 is
    // the service, 1 the shared items.
    if (NSSharingServiceDelegate* delegate = delegateFor(receiver, "NSSharingServiceDelegates.didShare failed to forward: ")) {
        kx::appkit::forwardGuarded([&] {
            delegate->NSSharingService_didShare(static_cast<std::int64_t>(receiver), toInt64(arguments.value(0)), arguments.value(1));
        });
    }
    return kx::ns::handleValue(0);
}

QVariant failedToShare(Handle receiver, const QByteArray&, const QVariantList& arguments)
{
    if (NSSharingServiceDelegate* delegate = delegateFor(receiver, "NSSharingServiceDelegates.failedToShare failed to forward: ")) {
        kx::appkit::forwardGuarded([&] {
            delegate->NSSharingService_failedToShare(static_cast<std::int64_t>(receiver), toInt64(arguments.value(0)),
                                                     arguments.value(1), arguments.value(2));
        });
    }
    return kx::ns::handleValue(0);
}

} // namespace

void init()
{
    if (gDelegateClass)
        return;
    gDelegateClass = Class::allocateClassPair(Class::named(QStringLiteral("NSObject")), QStringLiteral("TWSharingServicesDelegateClass"));
    Class::registerClassPair(gDelegateClass);
    // AppKit finds these optional methods by selector, so a misspelt string here raises no error
    // and the message just never arrives.
    gDelegateClass->addMethod("sharingService:sourceWindowForShareItems:sharingContentScope:", getWindow, "@@:@@@@");
    gDelegateClass->addMethod("sharingService:didShareItems:", didShare, "@@:@@@");
    gDelegateClass->addMethod("sharingService:didFailToShareItems:error:", failedToShare, "@@:@@@@");
    gForwardingMap = new NSObjectToRadoMap();   // kept for the run
}

void registerDelegate(const std::weak_ptr<NSSharingServiceDelegate>& delegate)
{
    if (!gDelegateClass)
        init();
    // The instance lives for the run: services may still message it after
    // its object has gone, and then find nobody.
    const Handle instance = kx::ns::handleFromValue(kx::ns::sendMessage(gDelegateClass, "alloc"));
    // In Cocoa, init may return another object than alloc did, so its answer is the key: later
    // messages have that object as receiver.
    const std::int64_t handle = toInt64(kx::ns::sendMessage(instance, "init"));
    gForwardingMap->register_(handle, RadoWeakRef::to(delegate));
}

std::int64_t delegateHandle(const NSSharingServiceDelegate* object)
{
    // Asked before anything has registered, this makes an empty map, and the lookup finds nothing
    // instead of using a null pointer.
    if (!gForwardingMap)
        init();
    return gForwardingMap->reverseLookup(object);
}

const kx::ns::Class* maDelegateClass() { return gDelegateClass; }
NSObjectToRadoMap* forwardingMap() { return gForwardingMap; }

} // namespace NSSharingServiceDelegates
