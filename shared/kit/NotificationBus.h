// The in-process notification bus, as shared code sees it. Posting never calls
// a listener directly: the bus that the GUI registers at start-up queues the
// notification and delivers it later on the main thread, in posting order, to
// the live listeners of its name. The console helper registers none, and then
// every post is dropped, as a post before any listener ever registered is.
#pragma once

#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>

#include <memory>

class twNotificationListener {
public:
    virtual ~twNotificationListener() = default;
    virtual void notificationReceived(const QString& name, const kx::Variant& value,
                                      const kx::Variant& sender) = 0;
};

namespace twNotificationCenter {

// What a bus implementation provides; listeners are held weakly.
class Bus {
public:
    virtual ~Bus() = default;
    virtual void send(const QString& name, const kx::Variant& value, const kx::Variant& sender) = 0;
    virtual void listen(const std::shared_ptr<twNotificationListener>& listener,
                        const QStringList& names) = 0;
    virtual void stopListening(const twNotificationListener* listener) = 0;
};

// Installs the bus; nullptr removes it again (tests).
void setBus(std::shared_ptr<Bus> bus);

// Safe from any thread; dropped when no bus is installed.
void send(const QString& name, const kx::Variant& value = {}, const kx::Variant& sender = {});
void listen(const std::shared_ptr<twNotificationListener>& listener, const QStringList& names);
void stopListening(const twNotificationListener* listener);

} // namespace twNotificationCenter
