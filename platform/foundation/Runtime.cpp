/*
 * Maps live handles to a class, an optional object and associated values, and sends messages by
 * selector. A send by handle finds the receiver in the table under its lock; sends to objects and
 * class objects take the class from the receiver itself. All of them end in dispatch, which runs
 * the implementation with a thread-local context set to the lookup class and object. The root
 * methods installed here read that context, so they work only when reached through dispatch.
 * Autoreleased references wait in the application's event queue on its thread and in a per-thread
 * pool elsewhere.
 */
#include "platform/foundation/Runtime.h"

#include "platform/foundation/NativeObject.h"
#include "platform/foundation/UnansweredMessages.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <memory>
#include <vector>

namespace kx::ns {

namespace {

// The object pointer is borrowed and stays null for handles registered through add. Whoever ends
// the object must therefore remove its handle too.
struct LiveHandle {
    const Class* cls = nullptr;
    Object* object = nullptr;
    QHash<QByteArray, QVariant> associations;
};

// The table and its lock are never destroyed: a handle still registered at
// exit (a view the framework keeps for the run) may hold objects whose
// release removes further handles, which must find the table intact.
QMutex& handlesLock()
{
    static QMutex* const lock = new QMutex;
    return *lock;
}

QHash<Handle, LiveHandle>& liveHandles()
{
    static QHash<Handle, LiveHandle>* const handles = new QHash<Handle, LiveHandle>;
    return *handles;
}

// What the method being run was sent to; nested messages stack.
struct MessageContext {
    const Class* lookupClass = nullptr;
    Object* object = nullptr;
};

// Per thread, so methods running at once on different threads do not see each other's receiver.
thread_local MessageContext t_context;

// A worker thread's own autorelease pool. What a thread autoreleases is given
// up on that thread: handed to the main loop, the release could run before the
// thread has taken the reference it was about to take, and free the object
// under it. The pool drains when the thread's event loop next comes round, or,
// on a thread without one, when the thread ends.
struct ThreadPool {
    // One entry per reference to give up: an object autoreleased twice is in here twice.
    std::vector<const Object*> held;
    std::unique_ptr<QObject> drainer; // lives in this thread: its queued calls run here

    ~ThreadPool() { drain(); }
    void drain()
    {
        // A release can autorelease something else, which appends to held. Swapping the list out
        // first keeps the inner loop off a vector that may grow, and the outer loop picks up the
        // newcomers: if releasing A autoreleases B, the first pass releases A and the second B.
        while (!held.empty()) {
            std::vector<const Object*> objects;
            objects.swap(held);
            for (const Object* object : objects)
                object->release();
        }
    }
};
thread_local ThreadPool t_pool;

// The lookup class picks the method, the receiver is what the implementation is handed, and the
// object only fills the context. A null class, a zero receiver or an empty selector answers an
// empty value with no report; a selector that finds no method is reported first.
QVariant dispatch(const Class* lookupClass, Object* object, Handle receiver, const QByteArray& selector,
                  const QVariantList& arguments)
{
    if (!lookupClass || !receiver || selector.isEmpty())
        return {};
    const Implementation implementation = lookupClass->methodImplementation(selector);
    if (!implementation) {
        reportUnansweredMessage(lookupClass, selector);
        return {};
    }
    const MessageContext saved = t_context;
    t_context = MessageContext{lookupClass, object};
    // Restoring in a destructor covers an implementation that throws as well as one that returns.
    // When a method on A sends to B, the context goes from A to B and back to A, so the rest of
    // A's method still finds its own receiver.
    struct Restore {
        MessageContext saved;
        ~Restore() { t_context = saved; }
    } restore{saved};
    return implementation(receiver, selector, arguments);
}

// The class's address stands in as the receiver that class methods are handed. It is not looked up
// in the handle table on the way.
Handle handleOfClass(const Class* cls)
{
    return reinterpret_cast<std::uintptr_t>(cls);
}

// performSelector: and its forms with objects: the first argument is the
// selector, the rest are passed on to the same receiver.
QVariant performSelector(Handle receiver, const QByteArray&, const QVariantList& arguments)
{
    if (arguments.isEmpty())
        return {};
    // A first argument that is neither a string nor a byte array gives an empty selector, which
    // dispatch ignores.
    const QByteArray selector = selectorFromValue(arguments.first());
    // The context still describes the outer message, so the inner lookup starts from the same
    // class, or from the same metaclass for a class object. With the arguments ("setTitle:", x)
    // this sends setTitle: with (x); the count is not checked against the form of performSelector:
    // used.
    return dispatch(t_context.lookupClass, t_context.object, receiver, selector, arguments.mid(1));
}

} // namespace

// Called once, when the built-in classes are made.
void installRootMethods(const Class* root)
{
    const Class* meta = root->metaclass();
    root->addMethod("respondsToSelector:", [](Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
        // For a message to a class object the lookup class is the metaclass, so the question is
        // then put to the metaclass.
        const Class* cls = t_context.lookupClass;
        return cls && !arguments.isEmpty() && cls->instancesRespondToSelector(selectorFromValue(arguments.first()));
    }, "c@::");
    root->addMethod("performSelector:", performSelector, "@@::");
    root->addMethod("performSelector:withObject:", performSelector, "@@::@");
    root->addMethod("performSelector:withObject:withObject:", performSelector, "@@::@@");
    root->addMethod("conformsToProtocol:", [](Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
        const Class* cls = t_context.lookupClass;
        return cls && !arguments.isEmpty() && cls->conformsToProtocol(arguments.first().toString());
    }, "c@:@");
    root->addMethod("isKindOfClass:", [](Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
        const Class* cls = t_context.lookupClass;
        return cls && !arguments.isEmpty() && cls->isSubclassOf(classFromValue(arguments.first()));
    }, "c@:#");
    root->addMethod("isMemberOfClass:", [](Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
        const Class* cls = t_context.lookupClass;
        // cls is non-null by this point, so an argument that holds no class, which classFromValue
        // turns into null, compares unequal.
        return cls && !arguments.isEmpty() && cls == classFromValue(arguments.first());
    }, "c@:#");
    root->addMethod("className", [](Handle, const QByteArray&, const QVariantList&) -> QVariant {
        return t_context.lookupClass ? t_context.lookupClass->name() : QString();
    }, "@@:");
    // One implementation serves both self and init: the root init sets nothing up and answers the
    // receiver's handle.
    const Implementation self = [](Handle receiver, const QByteArray&, const QVariantList&) -> QVariant {
        return handleValue(receiver);
    };
    root->addMethod("self", self, "@@:");
    root->addMethod("init", self, "@@:");
    // Reference counting by message reaches Foundation objects only; a view's
    // or window's handle belongs to the framework, which ignores them.
    root->addMethod("retain", [](Handle receiver, const QByteArray&, const QVariantList&) -> QVariant {
        if (t_context.object)
            t_context.object->retain();
        return handleValue(receiver);
    }, "@@:");
    root->addMethod("release", [](Handle, const QByteArray&, const QVariantList&) -> QVariant {
        if (Object* object = t_context.object) {
            // The release may end the object, so the context lets go of it first; code that runs
            // during the release then gets null from currentReceiverObject instead of an object
            // being destroyed.
            t_context.object = nullptr;
            object->release();
        }
        return {};
    }, "v@:");
    root->addMethod("autorelease", [](Handle receiver, const QByteArray&, const QVariantList&) -> QVariant {
        // For a view or window the object is null, which autorelease ignores, so no test is needed
        // here.
        autorelease(t_context.object);
        return handleValue(receiver);
    }, "@@:");

    // alloc answers a new instance that the sender owns (one reference, which
    // release gives back), as the platform's alloc does.
    meta->addMethod("alloc", [](Handle, const QByteArray&, const QVariantList&) -> QVariant {
        const Class* meta = t_context.lookupClass;
        if (!meta || !meta->isMetaclass())
            return {};
        // leak gives up the Ref without releasing, so the reference travels with the bare handle.
        // Otherwise the temporary Ref would drop it at the end of this statement.
        return handleValue(handleOf(NativeObject::make(meta->instanceClass()).leak()));
    }, "@@:");
    meta->addMethod("new", [](Handle, const QByteArray&, const QVariantList&) -> QVariant {
        const Class* meta = t_context.lookupClass;
        if (!meta || !meta->isMetaclass())
            return {};
        // Both steps are sent as messages, so a class that replaces alloc or init has its own
        // version used. If alloc answers nothing the handle is 0, and the send of init answers an
        // empty value.
        const Handle instance = handleFromValue(sendMessage(meta->instanceClass(), "alloc"));
        return sendMessage(instance, "init");
    }, "@@:");
    meta->addMethod("instancesRespondToSelector:", [](Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
        const Class* meta = t_context.lookupClass;
        // Steps from the metaclass to the class it belongs to, whereas respondsToSelector: asks
        // the lookup class itself.
        return meta && !arguments.isEmpty() && meta->instanceClass()->instancesRespondToSelector(selectorFromValue(arguments.first()));
    }, "c@::");
}


void NativeHandles::add(Handle handle, const Class* cls)
{
    if (!handle || !cls)
        return;
    QMutexLocker locker(&handlesLock());
    LiveHandle& entry = liveHandles()[handle];
    // A handle registered again (a reused address) starts afresh.
    entry = LiveHandle{cls, nullptr, {}};
}

// Takes no reference: an instance removes its handle when it ends, so a counted entry would keep
// it from ever ending.
void NativeHandles::addObject(const Object* object)
{
    if (!object || !object->objectClass())
        return;
    QMutexLocker locker(&handlesLock());
    liveHandles()[handleOf(object)] = LiveHandle{object->objectClass(), const_cast<Object*>(object), {}};
}

void NativeHandles::remove(Handle handle)
{
    QHash<QByteArray, QVariant> associations;
    {
        QMutexLocker locker(&handlesLock());
        auto found = liveHandles().find(handle);
        if (found == liveHandles().end())
            return;
        // Moved out first, so that the erase under the lock destroys only an empty hash.
        associations = std::move(found->associations);
        liveHandles().erase(found);
    }
    // Associated objects are released outside the lock: releasing one may end
    // a run-time instance, which removes its own handle.
    associations.clear();
}

const Class* NativeHandles::classOf(Handle handle)
{
    QMutexLocker locker(&handlesLock());
    const auto found = liveHandles().constFind(handle);
    return found == liveHandles().cend() ? nullptr : found->cls;
}

// The lock covers the lookup alone and the pointer comes back without a reference, so the caller
// must know that something else keeps the object alive.
Object* NativeHandles::objectOf(Handle handle)
{
    QMutexLocker locker(&handlesLock());
    const auto found = liveHandles().constFind(handle);
    return found == liveHandles().cend() ? nullptr : found->object;
}

bool setAssociatedObject(Handle handle, const QByteArray& key, const QVariant& value)
{
    QVariant previous;
    QMutexLocker locker(&handlesLock());
    auto found = liveHandles().find(handle);
    if (found == liveHandles().end())
        return false;
    // Storing over 1 with 2 leaves 1 in previous; a new key leaves it invalid. Taking a key that
    // is absent changes nothing, and the call still answers true because the handle is live.
    if (value.isValid())
        previous = std::exchange(found->associations[key], value);
    else
        previous = found->associations.take(key);
    locker.unlock();
    previous = QVariant(); // released outside the lock
    return true;
}

// An unknown handle and a missing key both answer an invalid value, so the result does not tell
// them apart.
QVariant associatedObject(Handle handle, const QByteArray& key)
{
    QMutexLocker locker(&handlesLock());
    const auto found = liveHandles().constFind(handle);
    return found == liveHandles().cend() ? QVariant() : found->associations.value(key);
}

QVariant sendMessage(Handle receiver, const QByteArray& selector, const QVariantList& arguments)
{
    if (!receiver)
        return {};
    // Copied out so that the method runs without the lock. The mutex is not recursive: a method
    // that sent to another handle or set an associated value would otherwise wait for itself.
    const Class* cls = nullptr;
    Object* object = nullptr;
    {
        QMutexLocker locker(&handlesLock());
        const auto found = liveHandles().constFind(receiver);
        if (found == liveHandles().cend())
            return {};
        cls = found->cls;
        object = found->object;
    }
    return dispatch(cls, object, receiver, selector, arguments);
}

QVariant sendMessage(Handle receiver, const char* selector, const QVariantList& arguments)
{
    return sendMessage(receiver, QByteArray(selector), arguments);
}

// Goes by the object's own class, so the object need not be registered in the handle table.
QVariant sendMessage(const Object* receiver, const QByteArray& selector, const QVariantList& arguments)
{
    if (!receiver)
        return {};
    return dispatch(receiver->objectClass(), const_cast<Object*>(receiver), handleOf(receiver), selector, arguments);
}

QVariant sendMessage(const Object* receiver, const char* selector, const QVariantList& arguments)
{
    return sendMessage(receiver, QByteArray(selector), arguments);
}

QVariant sendMessage(const Class* receiver, const QByteArray& selector, const QVariantList& arguments)
{
    if (!receiver)
        return {};
    // A class and its metaclass are both accepted and lead to the same send: lookup starts at the
    // metaclass, and the receiver is the handle of the class proper. The object is null, so retain
    // and release do nothing here.
    const Class* meta = receiver->isMetaclass() ? receiver : receiver->metaclass();
    return dispatch(meta, nullptr, handleOfClass(receiver->instanceClass()), selector, arguments);
}

QVariant sendMessage(const Class* receiver, const char* selector, const QVariantList& arguments)
{
    return sendMessage(receiver, QByteArray(selector), arguments);
}

// Asked by message, so a class's own respondsToSelector: decides. The empty answer from a handle
// that is gone reads as false.
bool respondsToSelector(Handle receiver, const QByteArray& selector)
{
    return sendMessage(receiver, "respondsToSelector:", {selector}).toBool();
}

bool respondsToSelector(const Object* receiver, const QByteArray& selector)
{
    return sendMessage(receiver, "respondsToSelector:", {selector}).toBool();
}

bool respondsToSelector(const Class* receiver, const QByteArray& selector)
{
    return sendMessage(receiver, "respondsToSelector:", {selector}).toBool();
}

void autorelease(const Object* object)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!object || !application)
        return;
    if (QThread::currentThread() == application->thread()) {
        // Queued even though this is the application's own thread, so the release waits until
        // control is back in the event loop.
        QMetaObject::invokeMethod(application, [object] { object->release(); }, Qt::QueuedConnection);
        return;
    }
    // Only the entry that finds the pool empty queues a drain: three autoreleases in one turn of
    // the loop cost one queued call, which releases all three.
    const bool first = t_pool.held.empty();
    t_pool.held.push_back(object);
    if (first && QAbstractEventDispatcher::instance()) {
        if (!t_pool.drainer)
            t_pool.drainer = std::make_unique<QObject>();
        // t_pool in the lambda means the pool of the thread that runs it, which is why the drainer
        // has to be created on this thread.
        QMetaObject::invokeMethod(t_pool.drainer.get(), [] { t_pool.drain(); }, Qt::QueuedConnection);
    }
}

const Class* currentLookupClass()
{
    return t_context.lookupClass;
}

Object* currentReceiverObject()
{
    return t_context.object;
}

QVariant handleValue(Handle handle)
{
    return QVariant::fromValue<qulonglong>(handle);
}

Handle handleFromValue(const QVariant& value)
{
    // Tested apart from the switch because this type's id is assigned at run time and cannot be a
    // case label.
    if (value.metaType() == QMetaType::fromType<Ref<Object>>())
        return handleOf(value.value<Ref<Object>>().get());
    switch (value.metaType().id()) {
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::ULong:
    case QMetaType::Long:
        return static_cast<Handle>(value.toULongLong());
    // Text, doubles and booleans end here, so a string "12" is not taken for handle 12.
    default:
        return 0;
    }
}

QVariant classValue(const Class* cls)
{
    return QVariant::fromValue(cls);
}

const Class* classFromValue(const QVariant& value)
{
    // Needs the exact type: a number answers null, even the handle that self answers for a class
    // object.
    return value.metaType() == QMetaType::fromType<const Class*>() ? value.value<const Class*>() : nullptr;
}

QVariant objectValue(const Ref<Object>& object)
{
    return QVariant::fromValue(object);
}

Object* objectFromValue(const QVariant& value)
{
    // The temporary Ref is gone when this returns. The reference inside value is what keeps the
    // object, so value must outlive the use of the pointer.
    if (value.metaType() == QMetaType::fromType<Ref<Object>>())
        return value.value<Ref<Object>>().get();
    return NativeHandles::objectOf(handleFromValue(value));
}

QByteArray selectorFromValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString)
        return value.toString().toLatin1();
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    return {};
}

} // namespace kx::ns
