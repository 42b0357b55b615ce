// The in-process notification bus, as shared code sees it. Posting never calls
// a listener directly: the bus that the GUI registers at start-up queues the
// notification and delivers it later on the main thread, in posting order, to
// the live listeners of its name. The console helper registers none, and then
// every post is dropped, as a post before any listener ever registered is.
//
// Listeners are held weakly, through a ListenerReference: a shared-owned
// listener by a weak pointer, a window or control by its guard (a weak pointer
// to its lifetime), a QObject by a QPointer. Identity is the listener's address.
#pragma once

#include "platform/core/Variant.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <type_traits>

class twNotificationListener {
public:
    virtual ~twNotificationListener() = default;
    virtual void notificationReceived(const QString& name, const kx::Variant& value,
                                      const kx::Variant& sender) = 0;
};

namespace twNotificationCenter {

// One weak reference to a listener. It never keeps the listener alive; once
// the listener is gone it reads as absent.
class ListenerReference {
public:
    // A listener owned by shared pointers.
    static std::shared_ptr<const ListenerReference> to(const std::shared_ptr<twNotificationListener>& listener);
    // A listener whose lifetime a weak pointer tracks (a window's or control's
    // guard()); the listener is `listener`, which lives as long as `lifetime`.
    template <typename T>
    static std::shared_ptr<const ListenerReference> to(twNotificationListener* listener, const std::weak_ptr<T>& lifetime)
    {
        auto reference = std::make_shared<ListenerReference>(Passkey{});
        reference->m_address = listener;
        reference->m_lifetime = std::weak_ptr<const void>(lifetime);
        return reference;
    }
    // A listener that is a QObject (or owned by one that goes with it).
    static std::shared_ptr<const ListenerReference> to(twNotificationListener* listener, QObject* object);
    // Windows and controls: anything with guard() and the listener interface.
    template <typename T, typename = decltype(std::declval<const T&>().guard())>
    static std::shared_ptr<const ListenerReference> to(T* listener)
    {
        return to(static_cast<twNotificationListener*>(listener), listener->guard());
    }

    // The listener's address, whether or not it still lives.
    const twNotificationListener* address() const { return m_address; }
    bool isAlive() const;
    // The listener while it lives (kept alive for as long as the result is
    // held when it is shared-owned), else null.
    std::shared_ptr<twNotificationListener> lock() const;

    struct Passkey {
        explicit Passkey() = default;
    };
    explicit ListenerReference(Passkey) {}

private:
    twNotificationListener* m_address = nullptr;
    std::weak_ptr<const void> m_lifetime;
    QPointer<QObject> m_object;
    bool m_isObject = false;
};

using ListenerReferencePtr = std::shared_ptr<const ListenerReference>;

// What a bus implementation provides.
class Bus {
public:
    virtual ~Bus() = default;
    virtual void send(const QString& name, const kx::Variant& value, const kx::Variant& sender) = 0;
    virtual void listen(const std::shared_ptr<twNotificationListener>& listener,
                        const QStringList& names) = 0;
    virtual void stopListening(const twNotificationListener* listener) = 0;
    // Listeners held by a reference of another kind; the default takes a
    // shared-owned one through listen() above and drops the others.
    virtual void listenReference(const ListenerReferencePtr& reference, const QStringList& names);
    // One registration step of listen().
    virtual void register_(const QString& name, const twNotificationListener* listener,
                           const ListenerReferencePtr& reference);
    // A notification for one target; the default drops it.
    virtual void sendDirectly(const ListenerReferencePtr& target, const QString& name, const kx::Variant& value,
                              const kx::Variant& sender);
};

// Installs the bus; nullptr removes it again (tests).
void setBus(std::shared_ptr<Bus> bus);
std::shared_ptr<Bus> bus();

// Safe from any thread; dropped when no bus is installed.
void send(const QString& name, const kx::Variant& value = {}, const kx::Variant& sender = {});
void sendDirectly(const ListenerReferencePtr& target, const QString& name, const kx::Variant& value = {},
                  const kx::Variant& sender = {});
void sendDirectly(const std::shared_ptr<twNotificationListener>& target, const QString& name,
                  const kx::Variant& value = {}, const kx::Variant& sender = {});
void listen(const std::shared_ptr<twNotificationListener>& listener, const QStringList& names);
void listen(const ListenerReferencePtr& reference, const QStringList& names);
void register_(const QString& name, const twNotificationListener* listener, const ListenerReferencePtr& reference);
void stopListening(const twNotificationListener* listener);

// Windows and controls (anything with guard()) and QObject listeners.
template <typename T, typename = decltype(std::declval<const T&>().guard())>
void listen(T* listener, const QStringList& names)
{
    listen(ListenerReference::to(listener), names);
}
template <typename T, typename = decltype(std::declval<const T&>().guard())>
void sendDirectly(T* target, const QString& name, const kx::Variant& value = {}, const kx::Variant& sender = {})
{
    sendDirectly(ListenerReference::to(target), name, value, sender);
}
template <typename T, typename = std::enable_if_t<std::is_base_of_v<QObject, T>>, typename = void>
void listen(T* listener, const QStringList& names)
{
    listen(ListenerReference::to(static_cast<twNotificationListener*>(listener), static_cast<QObject*>(listener)), names);
}
template <typename T, typename = std::enable_if_t<std::is_base_of_v<QObject, T>>, typename = void>
void sendDirectly(T* target, const QString& name, const kx::Variant& value = {}, const kx::Variant& sender = {})
{
    sendDirectly(ListenerReference::to(static_cast<twNotificationListener*>(target), static_cast<QObject*>(target)),
                 name, value, sender);
}

} // namespace twNotificationCenter
