// Brings notifications of the native notification centres into the program:
// handlers subscribe by notification name; one observer object, of the
// run-time class "TWNotificationObserver", receives every subscribed
// notification on the posting thread, takes a reference and queues it; a
// 500 ms checker on the main thread hands each queued notification to the
// handlers of its name, in subscription order, then lets it go.
//
// The arrival queue is the one thing two threads share: a mutex guards it.
// Arrivals append under it; the checker takes each entry under it and runs
// the handlers outside it, so a handler may post (its notification is handed
// out in the same pass) and an arrival never waits on a handler. A pass that
// ends early (a handler's error) keeps what it has not handed out for the
// next tick; nothing is handed out or let go twice.
#pragma once

#include "platform/core/Timer.h"
#include "platform/foundation/Class.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace Tarnkit {

// A handler: the notification's name and its native handle, valid for the call.
using NSNotificationCenterReceivedMessage = std::function<void(const QString& name, kx::ns::Handle notification)>;

class NotificationBridge {
public:
    static constexpr int kCheckerMilliseconds = 500;

    NotificationBridge();
    ~NotificationBridge();
    NotificationBridge(const NotificationBridge&) = delete;
    NotificationBridge& operator=(const NotificationBridge&) = delete;

    // The program's bridge.
    static NotificationBridge& shared();

    // Main thread. The observer is added to `center` once per name, with the
    // first subscription of the name; every subscription restarts the checker.
    void addObserver(kx::ns::Handle center, const QString& name, NSNotificationCenterReceivedMessage handler, kx::ns::Handle object);
    // Any thread: what the observer does with a notification.
    void receivedMessage(const QVariantMap& notification);
    // Main thread: one pass of the checker.
    void checkMessages();

    kx::ns::Handle observer() const { return m_observer; }
    const kx::Timer* checker() const { return m_checker.get(); }
    int queuedCount() const;

    // The run-time observer class (made on first use).
    static const kx::ns::Class* observerClass();
    // Notification objects alive now (each queued one holds one).
    static int liveNotifications();

private:
    QHash<QString, QList<NSNotificationCenterReceivedMessage>> m_handlers;
    kx::ns::Handle m_observer = 0;
    std::unique_ptr<kx::Timer> m_checker;
    mutable QMutex m_queueMutex;
    QList<kx::ns::Handle> m_queue;
};

// The program's bridge, by its operations.
void NSNotificationCenterAddObserver(kx::ns::Handle center, const QString& name, NSNotificationCenterReceivedMessage handler, kx::ns::Handle object);
void NSNotificationObserverReceivedMessage(kx::ns::Handle observer, const QByteArray& selector, const QVariantMap& notification);
void NSNotificationObserverCheckMessages(kx::Timer* timer);

} // namespace Tarnkit
