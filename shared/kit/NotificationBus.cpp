/*
 * Keeps the one installed bus behind a mutex and forwards posting and listening to it; with none
 * installed those calls do nothing. Each forwarder copies the shared pointer under the lock and
 * calls the bus after releasing it, so a bus may call back in here, and one replaced meanwhile
 * lives until the call returns. Listeners travel as weak references, which the default Bus methods
 * turn back into shared pointers.
 */
#include "shared/kit/NotificationBus.h"

#include <mutex>
#include <utility>

namespace twNotificationCenter {
namespace {

std::mutex busMutex;
std::shared_ptr<Bus> installedBus;

std::shared_ptr<Bus> currentBus()
{
    std::lock_guard lock(busMutex);
    return installedBus;
}

} // namespace

// A null listener still gives a reference, but one with a null address: it is never alive and
// lock() gives nothing.
ListenerReferencePtr ListenerReference::to(const std::shared_ptr<twNotificationListener>& listener)
{
    auto reference = std::make_shared<ListenerReference>(Passkey{});
    reference->m_address = listener.get();
    reference->m_lifetime = std::weak_ptr<const void>(listener);
    return reference;
}

ListenerReferencePtr ListenerReference::to(twNotificationListener* listener, QObject* object)
{
    auto reference = std::make_shared<ListenerReference>(Passkey{});
    reference->m_address = listener;
    reference->m_object = object;
    reference->m_isObject = true;
    return reference;
}

bool ListenerReference::isAlive() const
{
    if (!m_address)
        return false;
    // Only the guard chosen by m_isObject is filled in; the other is empty and would read as gone.
    return m_isObject ? !m_object.isNull() : !m_lifetime.expired();
}

std::shared_ptr<twNotificationListener> ListenerReference::lock() const
{
    if (!m_address)
        return {};
    if (m_isObject) {
        // A QObject is not shared-owned: the result only points at it.
        if (m_object.isNull())
            return {};
        // The empty owner makes this pointer non-null with a use_count() of 0. It keeps nothing
        // alive, so it must not be held past the QObject's life.
        return std::shared_ptr<twNotificationListener>(std::shared_ptr<void>(), m_address);
    }
    std::shared_ptr<const void> alive = m_lifetime.lock();
    if (!alive)
        return {};
    // Shares ownership with the tracked lifetime but points at the listener, which may be a
    // different object. The const goes only to fit the owner's type.
    return std::shared_ptr<twNotificationListener>(std::const_pointer_cast<void>(alive), m_address);
}

void Bus::listenReference(const ListenerReferencePtr& reference, const QStringList& names)
{
    if (!reference)
        return;
    const std::shared_ptr<twNotificationListener> listener = reference->lock();
    // The count tells an owning pointer from one that merely points at a QObject: the latter has
    // count 0, and a weak pointer made from it would be expired at once.
    if (listener && listener.use_count() > 0)
        listen(listener, names);
}

void Bus::register_(const QString& name, const twNotificationListener*, const ListenerReferencePtr& reference)
{
    // The reference alone decides who is registered; the bare pointer is ignored.
    listenReference(reference, {name});
}

void Bus::sendDirectly(const ListenerReferencePtr&, const QString&, const kx::Variant&, const kx::Variant&)
{
}

void setBus(std::shared_ptr<Bus> bus)
{
    // Declared before the locked block so that it outlives the lock: std::mutex is not recursive,
    // and a call back in here under it would deadlock.
    std::shared_ptr<Bus> previous;
    {
        std::lock_guard lock(busMutex);
        previous = std::exchange(installedBus, std::move(bus));
    }
    // The old bus ends outside the lock: what it still holds (queued values,
    // listeners) may reach for the bus as it goes, as a team that stops
    // listening does.
}

std::shared_ptr<Bus> bus()
{
    return currentBus();
}

void send(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (auto bus = currentBus())
        bus->send(name, value, sender);
}

void sendDirectly(const ListenerReferencePtr& target, const QString& name, const kx::Variant& value,
                  const kx::Variant& sender)
{
    if (auto bus = currentBus())
        bus->sendDirectly(target, name, value, sender);
}

void sendDirectly(const std::shared_ptr<twNotificationListener>& target, const QString& name,
                  const kx::Variant& value, const kx::Variant& sender)
{
    sendDirectly(ListenerReference::to(target), name, value, sender);
}

void listen(const std::shared_ptr<twNotificationListener>& listener, const QStringList& names)
{
    if (auto bus = currentBus())
        bus->listen(listener, names);
}

void listen(const ListenerReferencePtr& reference, const QStringList& names)
{
    if (auto bus = currentBus())
        bus->listenReference(reference, names);
}

void register_(const QString& name, const twNotificationListener* listener, const ListenerReferencePtr& reference)
{
    if (auto bus = currentBus())
        bus->register_(name, listener, reference);
}

void stopListening(const twNotificationListener* listener)
{
    if (auto bus = currentBus())
        bus->stopListening(listener);
}

} // namespace twNotificationCenter
