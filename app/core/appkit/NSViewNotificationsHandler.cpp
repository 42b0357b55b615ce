/*
 * Turns posts of the native notification centre into an event on the handler that asked for them.
 * Opening makes the shared class and map if needed and gives the handler its own observer;
 * addNotificationForObject() then files the handler under the observed object and subscribes the
 * observer. A post enters through the static callback, which finds the handler by the
 * notification's sender, not by the receiving observer, and handleNotification() raises the event.
 */
#include "app/core/appkit/NSViewNotificationsHandler.h"

#include "app/core/appkit/BridgeCallbacks.h"

#include "shared/bridge/Foundation.h"

#include "platform/foundation/Runtime.h"

namespace {

using kx::ns::Class;
using kx::ns::Handle;

const Class* gObserverClass = nullptr;
NSObjectToRadoMap* gForwardingMap = nullptr;

} // namespace

NSViewNotificationsHandler::NSViewNotificationsHandler()
{
    // The handler's own open and close do its work.
    Open.seal();
    Closing.seal();
}

NSViewNotificationsHandler::~NSViewNotificationsHandler() = default;

QWidget* NSViewNotificationsHandler::createWidget(QWidget*)
{
    return nullptr;   // nothing to see
}

NSObjectToRadoMap* NSViewNotificationsHandler::forwardingMap() { return gForwardingMap; }
void NSViewNotificationsHandler::setForwardingMap(NSObjectToRadoMap* map) { gForwardingMap = map; }
const kx::ns::Class* NSViewNotificationsHandler::observerClass() { return gObserverClass; }

void NSViewNotificationsHandler::Event_Open()
{
    // A class name can be registered only once in a process, so the first handler to open makes
    // the class. The map is tested separately below because setForwardingMap() can change it
    // independently.
    if (!gObserverClass) {
        gObserverClass = Class::allocateClassPair(Class::named(QStringLiteral("NSObject")), QStringLiteral("TWViewNotificationClass"));
        Class::registerClassPair(gObserverClass);
        gObserverClass->addMethod("receivedMessage:", NSNotificationObserverReceivedMessage, "v@:@");
    }
    const Handle instance = kx::ns::handleFromValue(kx::ns::sendMessage(gObserverClass, "alloc"));
    m_myObserver = static_cast<std::int64_t>(kx::ns::handleFromValue(kx::ns::sendMessage(instance, "init")));
    if (!gForwardingMap)
        gForwardingMap = new NSObjectToRadoMap();   // kept for the run
}

void NSViewNotificationsHandler::addNotificationForObject(const QString& name, std::int64_t object)
{
    // Event_Open() must have run: the map is used untested, and the observer would still be 0. The
    // pointer shares ownership with guard(); a separate owner count would delete the handler a
    // second time.
    auto self = std::shared_ptr<NSViewNotificationsHandler>(guard().lock(), this);
    gForwardingMap->register_(object, RadoWeakRef::to(self));
    kx::ns::sendMessage(Foundation::NSNotificationCenter_defaultCenter(), "addObserver:selector:name:object:",
                        {kx::ns::handleValue(static_cast<Handle>(m_myObserver)), QByteArray("receivedMessage:"), name,
                         kx::ns::handleValue(static_cast<Handle>(object))});
}

QVariant NSViewNotificationsHandler::NSNotificationObserverReceivedMessage(Handle, const QByteArray&, const QVariantList& arguments)
{
    const QVariantMap notification = arguments.value(0).toMap();
    const auto key = static_cast<std::int64_t>(kx::ns::handleFromValue(notification.value(QStringLiteral("object"))));
    const std::shared_ptr<RadoWeakRef> reference = gForwardingMap ? gForwardingMap->find(key) : nullptr;
    auto* handler = reference ? reference->valueAs<NSViewNotificationsHandler>() : nullptr;
    // A sender without an entry, or whose handler has gone, is ignored without a log line.
    if (!handler)
        return {};
    kx::appkit::forwardGuarded([&] { handler->handleNotification(notification); });
    return {};
}

void NSViewNotificationsHandler::handleNotification(const QVariantMap& notification)
{
    if (!notificationArrived.isImplemented())
        return;
    const QString name = notification.value(QStringLiteral("name")).toString();
    const auto object = static_cast<std::int64_t>(kx::ns::handleFromValue(notification.value(QStringLiteral("object"))));
    notificationArrived.raise(*this, name, object, notification);
}

void NSViewNotificationsHandler::Event_Close()
{
    // 0 means the open event never ran, so there is nothing to unsubscribe or release.
    if (m_myObserver != 0) {
        const QVariant observer = kx::ns::handleValue(static_cast<Handle>(m_myObserver));
        // Out of the centre first: a later post must not reach a released observer.
        kx::ns::sendMessage(Foundation::NSNotificationCenter_defaultCenter(), "removeObserver:", {observer});
        kx::ns::sendMessage(static_cast<Handle>(m_myObserver), "release");
    }
    // The handler keeps no list of the objects it observed, so it unregisters by its own
    // reference, not by key.
    if (gForwardingMap)
        gForwardingMap->unregisterViaWeakRef(RadoWeakRef::to(std::shared_ptr<NSViewNotificationsHandler>(guard().lock(), this)));
}
