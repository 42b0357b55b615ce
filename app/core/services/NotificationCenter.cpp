/*
 * Queues messages from whichever thread posts them and delivers them later from a timer call, in
 * the order they were posted. Global posts go to the listeners registered for a name, direct posts
 * to one target, and both share a single queue. One mutex guards the queue, the name table and the
 * armed flag, and it is released before a listener is called, so listeners may post, register or
 * unregister while being notified. Listeners are held through references that can go dead, and are
 * locked only for the duration of a call. Notifications of the operating system enter through an
 * installable subscriber and become ordinary posts.
 */
#include "app/core/services/NotificationCenter.h"

#include "platform/core/CallLater.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Runtime.h"
#include "shared/bridge/OSObject.h"
#include "shared/kit/Log.h"

namespace twNotificationCenter {

namespace {

// A static inside a function is constructed on first use, so a subscriber can be installed from
// early start-up code. It is empty until then.
OSNotificationSubscriber& subscriber()
{
    static OSNotificationSubscriber installed;
    return installed;
}

} // namespace

void DispatchBus::send(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    std::lock_guard lock(m_mutex);
    // Until somebody has registered for any name, global posts are lost.
    if (!m_hasNameTable)
        return;
    m_dispatchQueue.push_back(Entry{false, nullptr, name, value, sender});
    armLocked();
}

// Needs no name table, since the target is already known. The target is resolved at delivery, not
// here, so one that dies while the entry is queued leads to a log line instead of a call.
void DispatchBus::sendDirectly(const ListenerReferencePtr& target, const QString& name, const kx::Variant& value,
                               const kx::Variant& sender)
{
    std::lock_guard lock(m_mutex);
    m_dispatchQueue.push_back(Entry{true, target, name, value, sender});
    armLocked();
}

// The caller must hold m_mutex, because the flag is tested and set here without locking.
void DispatchBus::armLocked()
{
    // A burst arms once; delivery is never pushed back by later posts.
    if (m_armed)
        return;
    m_armed = true;
    // The pending call holds the bus weakly, so it does not keep a dropped bus alive. This needs a
    // bus owned by a shared_ptr, as installBus() makes it; otherwise the weak pointer is empty and
    // nothing would be delivered.
    std::weak_ptr<DispatchBus> self = weak_from_this();
    kx::callLater(1, [self] {
        if (auto bus = self.lock())
            bus->timerFired();
    });
}

void DispatchBus::listen(const std::shared_ptr<twNotificationListener>& listener, const QStringList& names)
{
    listenReference(ListenerReference::to(listener), names);
}

void DispatchBus::listenReference(const ListenerReferencePtr& reference, const QStringList& names)
{
    if (!reference || !reference->address())
        return;
    // One reference object, shared by the lists of every name.
    for (const QString& name : names)
        register_(name, reference->address(), reference);
}

void DispatchBus::register_(const QString& name, const twNotificationListener* listener,
                            const ListenerReferencePtr& reference)
{
    std::lock_guard lock(m_mutex);
    m_hasNameTable = true;
    ListenerList& list = m_notificationSorter[name];
    // Only a live reference counts as a duplicate. A new listener may occupy the address of one
    // that has died, and the dead entry must not keep it from being registered.
    for (const ListenerReferencePtr& held : std::as_const(list)) {
        if (held && held->address() == listener && held->isAlive())
            return;
    }
    list.append(reference);
}

void DispatchBus::stopListening(const twNotificationListener* listener)
{
    std::lock_guard lock(m_mutex);
    if (!m_hasNameTable)
        return;
    // By address alone: a listener that stops listening in its destructor is
    // no longer alive, and a dead reference is never called anyway.
    for (ListenerList& list : m_notificationSorter) {
        // Runs backwards so that a removal does not shift entries still to be visited. A list that
        // becomes empty stays in the table, and referenceCount() then gives 0 instead of the -1 of
        // an unknown name.
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (list.at(i) && list.at(i)->address() == listener)
                list.removeAt(i);
        }
    }
}

// Drains the queue in one run, including what listeners post meanwhile. m_armed stays true
// throughout, so those posts join the queue without starting another timer.
void DispatchBus::timerFired()
{
    try {
        for (;;) {
            Entry entry;
            {
                std::lock_guard lock(m_mutex);
                if (m_dispatchQueue.empty()) {
                    // Cleared under the same lock that found the queue empty. A post from another
                    // thread therefore comes either before the test and is delivered by this loop,
                    // or after it and arms a new call.
                    m_armed = false;
                    return;
                }
                entry = std::move(m_dispatchQueue.front());
                m_dispatchQueue.pop_front();
            }
            if (!entry.direct) {
                deliverGlobal(entry);
                continue;
            }
            const std::shared_ptr<twNotificationListener> target = entry.target ? entry.target->lock() : nullptr;
            if (!target) {
                Tarnkit::log(QStringLiteral("twNotificationCenter.timerFired direct target is invalid for message \"")
                             + entry.name + QStringLiteral("\"."));
                continue;
            }
            target->notificationReceived(entry.name, entry.value, entry.sender);
        }
    } catch (...) {
        // The error ends the run. What is still queued gets a run of its own
        // instead of waiting for some later post that may never come.
        {
            std::lock_guard lock(m_mutex);
            if (m_dispatchQueue.empty()) {
                m_armed = false;
            } else {
                // armLocked() returns at once while the flag is set, so it has to be cleared
                // first.
                m_armed = false;
                armLocked();
            }
        }
        throw;
    }
}

void DispatchBus::deliverGlobal(const Entry& entry)
{
    qsizetype length = 0;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_notificationSorter.constFind(entry.name);
        if (found == m_notificationSorter.constEnd())
            return;
        // The length is taken once, so a listener added during delivery does not get this message.
        // The list may also shrink meanwhile: with length 3 and one entry removed, position 2 is
        // past the end, which raises the exception logged below.
        length = found->size();
    }
    for (qsizetype position = 0; position < length; ++position) {
        try {
            ListenerReferencePtr reference;
            {
                std::lock_guard lock(m_mutex);
                const ListenerList& list = m_notificationSorter[entry.name];
                if (position >= list.size())
                    throw kx::OutOfBoundsException(QStringLiteral("Index %1 is out of bounds").arg(position));
                reference = list.at(position);
            }
            const std::shared_ptr<twNotificationListener> listener = reference ? reference->lock() : nullptr;
            if (!listener)
                continue;
            listener->notificationReceived(entry.name, entry.value, entry.sender);
        } catch (const kx::OutOfBoundsException& error) {
            // An OutOfBoundsException from a listener ends up here too, and the loop goes on to
            // the next position. Other exceptions leave this method, so the remaining listeners
            // miss this message, and timerFired() arms a new run for the rest of the queue.
            Tarnkit::log(QStringLiteral("twNotificationCenter.timerFired error while distributing message: ")
                         + error.message());
        }
    }
}

bool DispatchBus::hasNameTable() const
{
    std::lock_guard lock(m_mutex);
    return m_hasNameTable;
}

QStringList DispatchBus::names() const
{
    std::lock_guard lock(m_mutex);
    return m_notificationSorter.keys();
}

int DispatchBus::referenceCount(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_notificationSorter.constFind(name);
    return found == m_notificationSorter.constEnd() ? -1 : int(found->size());
}

int DispatchBus::queuedCount() const
{
    std::lock_guard lock(m_mutex);
    // An entry is taken out before it is delivered, so the message being delivered is not counted.
    return int(m_dispatchQueue.size());
}

bool DispatchBus::isArmed() const
{
    std::lock_guard lock(m_mutex);
    return m_armed;
}

std::shared_ptr<DispatchBus> installBus()
{
    auto bus = std::make_shared<DispatchBus>();
    setBus(bus);
    return bus;
}

void setOSNotificationSubscriber(OSNotificationSubscriber installed)
{
    subscriber() = std::move(installed);
}

// True means that the request was handed to the subscriber; its outcome is not reported here.
// Without a subscriber the name is logged and nothing is registered, so
// setOSNotificationSubscriber() has to come first.
bool registerForOSNotifications(const QString& name, kx::ns::Handle center)
{
    if (!subscriber()) {
        Tarnkit::log(QStringLiteral("twNotificationCenter.registerForOSNotifications no notification bridge for ") + name);
        return false;
    }
    subscriber()(center, name, &handleOSNotification, 0);
    return true;
}

void handleOSNotification(const QString& name, kx::ns::Handle notification)
{
    // The wrapper's own reference keeps the notification alive while queued.
    auto wrapper = std::make_shared<Foundation::OSObject>(kx::ns::NativeHandles::objectOf(notification), true);
    send(name, kx::Variant::fromObject(wrapper), {});
}

} // namespace twNotificationCenter
