/*
 * Pairs the reference taken or handed over at construction with one release at destruction.
 */
#include "shared/bridge/NSObjectWrapper.h"

namespace Foundation {

NSObjectWrapper::NSObjectWrapper(kx::ns::Object* instanceID_, bool retain, std::shared_ptr<void> parent_)
    : instanceID(instanceID_)
{
    if (retain && instanceID)
        instanceID->retain();
    if (parent_)
        parent = kx::WeakRef<void>(parent_);
}

NSObjectWrapper::~NSObjectWrapper()
{
    // instanceID is public: whatever it holds now is released, so a replacement must bring its own
    // reference.
    if (instanceID) {
        instanceID->release();
        instanceID = nullptr;
    }
}

QString NSObjectWrapper::description() const
{
    return instanceID ? instanceID->description() : QString();
}

} // namespace Foundation
