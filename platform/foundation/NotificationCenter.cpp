/*
 * Keeps a list of observers per centre and delivers each posted notification to those whose name
 * and object filters match. Runtime messages are unpacked by small adapters that call the same C++
 * methods native code uses, and the forms of post all end in the one taking a map. That one copies
 * the matching entries under the mutex, releases it and then calls them, checking before each call
 * that the entry is still registered. Serial numbers identify registrations, so the check works
 * even when one observer is registered several times.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/Runtime.h"

namespace kx::ns {

namespace {

// Null when the message's current receiver is not a notification centre.
NotificationCenter* centerReceiver()
{
    return dynamic_cast<NotificationCenter*>(currentReceiverObject());
}

// Wraps a body as a method implementation that finds the centre first; without one the message
// answers an empty value and the body does not run.
template <typename Body>
Implementation onCenter(Body body)
{
    return [body](Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
        NotificationCenter* center = centerReceiver();
        return center ? body(*center, arguments) : QVariant();
    };
}

// The class of the tokens that stand for block observers. It adds no methods: a token serves only
// as an identity.
const Class* tokenClass()
{
    static const Class* const cls = Class::registerClass(QStringLiteral("__NSObserver"), Class::NSObject());
    return cls;
}

void installMethods(const Class* cls)
{
    using Args = const QVariantList&;
    cls->addMethod("addObserver:selector:name:object:", onCenter([](NotificationCenter& center, Args a) {
        center.addObserver(handleFromValue(a.value(0)), selectorFromValue(a.value(1)), a.value(2).toString(), handleFromValue(a.value(3)));
        return QVariant();
    }), "v@:@:@@");
    cls->addMethod("addObserverForName:object:queue:usingBlock:", onCenter([](NotificationCenter& center, Args a) {
        // A value that holds no Block converts to an empty function, and then nothing is
        // registered and no token is answered.
        const auto block = a.value(3).value<NotificationCenter::Block>();
        if (!block)
            return QVariant();
        return handleValue(center.addObserver(a.value(0).toString(), handleFromValue(a.value(1)), block));
    }), "@@:@@@@?");
    cls->addMethod("removeObserver:", onCenter([](NotificationCenter& center, Args a) {
        center.removeObserver(handleFromValue(a.value(0)));
        return QVariant();
    }), "v@:@");
    cls->addMethod("removeObserver:name:object:", onCenter([](NotificationCenter& center, Args a) {
        center.removeObserver(handleFromValue(a.value(0)), a.value(1).toString(), handleFromValue(a.value(2)));
        return QVariant();
    }), "v@:@@@");
    // Shared by both messages below. The shorter one has no third argument, so a.value(2) is empty
    // and toMap() gives an empty userInfo.
    const Implementation postNamed = onCenter([](NotificationCenter& center, Args a) {
        center.post(a.value(0).toString(), handleFromValue(a.value(1)), a.value(2).toMap());
        return QVariant();
    });
    cls->addMethod("postNotificationName:object:", postNamed, "v@:@@");
    cls->addMethod("postNotificationName:object:userInfo:", postNamed, "v@:@@@");
    cls->addMethod("postNotification:", onCenter([](NotificationCenter& center, Args a) {
        center.post(a.value(0).toMap());
        return QVariant();
    }), "v@:@");
}

} // namespace

NotificationCenter::NotificationCenter(const QString& description)
    : NativeObject(objectClass()), m_description(description)
{
}

const Class* NotificationCenter::objectClass()
{
    // The methods are added inside the initialiser, so no caller can get the class before its
    // methods are installed.
    static const Class* const cls = [] {
        const Class* made = Class::registerClass(QStringLiteral("NSNotificationCenter"), Class::NSObject());
        installMethods(made);
        return made;
    }();
    return cls;
}

NotificationCenter* NotificationCenter::defaultCenter()
{
    // Created on first use and never deleted, so the pointer may be kept for the whole run.
    static NotificationCenter* const center = new NotificationCenter(QStringLiteral("<NSNotificationCenter>"));
    return center;
}

NotificationCenter* NotificationCenter::workspaceCenter()
{
    static NotificationCenter* const center = new NotificationCenter(QStringLiteral("<NSWorkspaceNotificationCenter>"));
    return center;
}

void NotificationCenter::addObserver(Handle observer, const QByteArray& selector, const QString& name, Handle object)
{
    // Without a handle or a selector there would be nothing to send to, so the call is ignored.
    if (!observer || selector.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    // Duplicates are kept: an observer added twice is called twice per matching post. This form
    // stores only the handle, with no reference to the observer.
    m_observers.append(Observer{observer, selector, name, object, {}, {}, m_nextSerial++});
}

Handle NotificationCenter::addObserver(const QString& name, Handle object, Block block)
{
    // The token is made just for this registration. The entry's reference keeps it alive, so its
    // handle lasts until the entry is removed and deliveries in progress have let go of their
    // copies.
    Ref<Object> token = NativeObject::make(tokenClass());
    const Handle handle = handleOf(token.get());
    QMutexLocker lock(&m_mutex);
    m_observers.append(Observer{handle, {}, name, object, std::move(block), token, m_nextSerial++});
    return handle;
}

void NotificationCenter::removeObserver(Handle observer)
{
    QMutexLocker lock(&m_mutex);
    // Removes every registration of the observer, whatever its name or object; an unknown handle
    // changes nothing.
    m_observers.removeIf([observer](const Observer& entry) { return entry.observer == observer; });
}

void NotificationCenter::removeObserver(Handle observer, const QString& name, Handle object)
{
    QMutexLocker lock(&m_mutex);
    m_observers.removeIf([&](const Observer& entry) {
        // An empty name or a zero object widens the removal. A given name has to equal the
        // registered one, so removing "A" leaves an entry that was registered for all names.
        return entry.observer == observer && (name.isEmpty() || entry.name == name) && (!object || entry.object == object);
    });
}

QVariantMap NotificationCenter::notification(const QString& name, Handle object, const QVariantMap& userInfo)
{
    QVariantMap note;
    note.insert(QStringLiteral("name"), name);
    // The object is wrapped as a handle value, which post unwraps again to match observers.
    note.insert(QStringLiteral("object"), handleValue(object));
    note.insert(QStringLiteral("userInfo"), userInfo);
    return note;
}

void NotificationCenter::post(const QString& name, Handle object, const QVariantMap& userInfo)
{
    post(notification(name, object, userInfo));
}

void NotificationCenter::post(const QVariantMap& note)
{
    const QString name = note.value(QStringLiteral("name")).toString();
    const Handle object = handleFromValue(note.value(QStringLiteral("object")));
    // Copies, not pointers: a block that removes its own registration while running still has its
    // function and token alive here.
    QList<Observer> matching;
    {
        QMutexLocker lock(&m_mutex);
        for (const Observer& entry : m_observers)
            if ((entry.name.isEmpty() || entry.name == name) && (!entry.object || entry.object == object))
                matching.append(entry);
    }
    // Delivered outside the lock: an observer may add, remove or post.
    for (const Observer& entry : matching) {
        // An earlier observer may have removed this one since the copy. If serials 1 and 2 match
        // and 1 removes 2, then 2 is skipped.
        if (!isRegistered(entry.serial))
            continue;
        if (entry.block)
            entry.block(note);
        else
            sendMessage(entry.observer, entry.selector, {note});
    }
}

// Compares serials, not handles: an observer removed and added again during a delivery has a new
// serial, so its old entry counts as gone.
bool NotificationCenter::isRegistered(quint64 serial) const
{
    QMutexLocker lock(&m_mutex);
    for (const Observer& entry : m_observers)
        if (entry.serial == serial)
            return true;
    return false;
}

int NotificationCenter::observerCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_observers.size());
}

} // namespace kx::ns
