#include "platform/foundation/Runtime.h"

#include "platform/foundation/Object.h"

#include <QHash>
#include <QMutex>

namespace kx::ns {

namespace {

QMutex& handlesLock()
{
    static QMutex lock;
    return lock;
}

QHash<Handle, const Class*>& liveHandles()
{
    static QHash<Handle, const Class*> handles;
    return handles;
}

} // namespace

void NativeHandles::add(Handle handle, const Class* cls)
{
    if (!handle || !cls)
        return;
    QMutexLocker locker(&handlesLock());
    liveHandles().insert(handle, cls);
}

void NativeHandles::remove(Handle handle)
{
    QMutexLocker locker(&handlesLock());
    liveHandles().remove(handle);
}

const Class* NativeHandles::classOf(Handle handle)
{
    QMutexLocker locker(&handlesLock());
    return liveHandles().value(handle, nullptr);
}

QVariant sendMessage(Handle receiver, const char* selector, const QVariantList& arguments)
{
    Q_UNUSED(receiver)
    Q_UNUSED(selector)
    Q_UNUSED(arguments)
    return {};
}

QVariant sendMessage(const Object* receiver, const char* selector, const QVariantList& arguments)
{
    Q_UNUSED(receiver)
    Q_UNUSED(selector)
    Q_UNUSED(arguments)
    return {};
}

} // namespace kx::ns
