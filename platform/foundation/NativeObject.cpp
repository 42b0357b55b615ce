/*
 * Ties handle registration to lifetime: construction enters the object in NativeHandles,
 * destruction removes it, and make answers nil for a nil class.
 */
#include "platform/foundation/NativeObject.h"

#include "platform/foundation/Runtime.h"

namespace kx::ns {

Ref<NativeObject> NativeObject::make(const Class* cls)
{
    if (!cls)
        return nullptr;
    return Ref<NativeObject>::adopt(new NativeObject(cls));
}

NativeObject::NativeObject(const Class* cls) : Object(cls)
{
    NativeHandles::addObject(this);
}

NativeObject::~NativeObject()
{
    NativeHandles::remove(handleOf(this));
}

} // namespace kx::ns
