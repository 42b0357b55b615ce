// An invisible control that hears notifications of the default notification
// centre about chosen native objects (usually views) and raises
// notificationArrived for each, at once, from within the posting. All
// handlers share one observer class made at run time,
// "TWViewNotificationClass"; each owns one observer instance of it, and the
// observer's messages come back to the handler through a shared map keyed by
// the observed object.
//
// Closing takes the observer out of the centre before releasing it, so the
// centre never sends to an observer that has gone.
#pragma once

#include "app/core/appkit/NSObjectToRadoMap.h"

#include "platform/foundation/Class.h"
#include "platform/ui/controls/Control.h"

#include <QVariantMap>

#include <cstdint>

class NSViewNotificationsHandler : public kx::ui::Control {
public:
    NSViewNotificationsHandler();
    ~NSViewNotificationsHandler() override;

    // Observes the named notification of the object; after the open event.
    virtual void addNotificationForObject(const QString& name, std::int64_t object);
    // Raises notificationArrived when the owner handles it.
    virtual void handleNotification(const QVariantMap& notification);

    // The observer instance, 0 until the open event.
    std::int64_t myObserver() const { return m_myObserver; }

    // Shared by every handler; nil until the first one opens.
    static NSObjectToRadoMap* forwardingMap();
    static void setForwardingMap(NSObjectToRadoMap* map);
    // The run-time observer class; nil until the first handler opens.
    static const kx::ns::Class* observerClass();

    // The observer's "receivedMessage:".
    static QVariant NSNotificationObserverReceivedMessage(kx::ns::Handle receiver, const QByteArray& selector,
                                                          const QVariantList& arguments);

    // name, the observed object's handle, the notification.
    kx::ui::Event<void(NSViewNotificationsHandler&, const QString& name, std::int64_t object, const QVariantMap& notification)>
        notificationArrived{this, "notificationArrived"};

    void Event_Open() override;
    void Event_Close() override;

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    std::int64_t m_myObserver = 0;
};
