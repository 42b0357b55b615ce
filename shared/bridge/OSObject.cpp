/*
 * Keeps retains and releases balanced as the held object is set, replaced and dropped.
 */
#include "shared/bridge/OSObject.h"

namespace Foundation {

OSObject::OSObject(kx::ns::Object* handle, bool retain)
{
    if (!handle)
        return;
    // mHandle is still null here, so setHandle retains and releases nothing.
    if (retain)
        setHandle(handle);
    else
        mHandle = handle;
}

OSObject::~OSObject()
{
    if (mHandle) {
        mHandle->release();
        mHandle = nullptr;
    }
}

void OSObject::setHandle(kx::ns::Object* handle)
{
    if (handle)
        handle->retain();
    if (mHandle)
        mHandle->release();
    mHandle = handle;
}

} // namespace Foundation
