// The notification bus the GUI installs behind shared/kit/NotificationBus.h.
//
// Posts, registrations and removals may come from any thread (the pre-flight
// checking thread makes all three), so one mutex guards the name table and the
// queue. Delivery runs on the main thread from a 1 ms deferred call armed by
// the first post of a burst: each entry is taken off the queue under the lock,
// a listener list's length is read once and each position afresh under it,
// and listeners are called outside it, so they may post, listen and stop
// listening while they are called.
#pragma once

#include "platform/foundation/Class.h"
#include "shared/kit/NotificationBus.h"

#include <QHash>
#include <QList>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace twNotificationCenter {

class DispatchBus : public Bus, public std::enable_shared_from_this<DispatchBus> {
public:
    void send(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;
    void listen(const std::shared_ptr<twNotificationListener>& listener, const QStringList& names) override;
    void listenReference(const ListenerReferencePtr& reference, const QStringList& names) override;
    void register_(const QString& name, const twNotificationListener* listener,
                   const ListenerReferencePtr& reference) override;
    void stopListening(const twNotificationListener* listener) override;
    void sendDirectly(const ListenerReferencePtr& target, const QString& name, const kx::Variant& value,
                      const kx::Variant& sender) override;

    // One delivery run (the dispatch timer's action); main thread.
    void timerFired();

    // State, for tests and diagnostics.
    bool hasNameTable() const;
    QStringList names() const;
    // References in the name's list, dead ones included; -1 when it has none.
    int referenceCount(const QString& name) const;
    int queuedCount() const;
    bool isArmed() const;

private:
    struct Entry {
        bool direct = false;
        ListenerReferencePtr target;
        QString name;
        kx::Variant value;
        kx::Variant sender;
    };
    using ListenerList = QList<ListenerReferencePtr>;

    void append(Entry entry);
    void armLocked();
    void deliverGlobal(const Entry& entry);

    mutable std::mutex m_mutex;
    bool m_hasNameTable = false;
    QHash<QString, ListenerList> m_notificationSorter;
    std::deque<Entry> m_dispatchQueue;
    bool m_armed = false;
};

// Makes the program's bus and installs it (start-up; tests too).
std::shared_ptr<DispatchBus> installBus();

// Bridged system notifications. The subscription goes through the Cocoa
// notification bridge, which the start-up hands over here.
using OSNotificationHandler = std::function<void(const QString& name, kx::ns::Handle notification)>;
using OSNotificationSubscriber =
    std::function<void(kx::ns::Handle center, const QString& name, OSNotificationHandler handler, kx::ns::Handle object)>;
void setOSNotificationSubscriber(OSNotificationSubscriber subscriber);

// True once subscribed; an error of the subscription reaches the caller.
// False (and a log line) while no bridge is handed over.
bool registerForOSNotifications(const QString& name, kx::ns::Handle center);
// Posts the notification, wrapped in an OSObject that keeps it alive, as the value.
void handleOSNotification(const QString& name, kx::ns::Handle notification);

} // namespace twNotificationCenter
