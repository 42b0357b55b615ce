// The second owning wrapper: the same one-reference rule as OSObject, plus a
// weak link to an owner. The keychain and certificate wrappers derive from it.
#pragma once

#include "platform/core/Variant.h"
#include "platform/core/WeakRef.h"
#include "platform/foundation/Object.h"

#include <memory>

namespace Foundation {

class NSObjectWrapper {
public:
    // With `retain` and an object, retains it. Either way the destructor
    // releases a held object once, so `retain` false takes over the caller's
    // reference. The parent is kept weakly: it may go first.
    explicit NSObjectWrapper(kx::ns::Object* instanceID = nullptr, bool retain = true,
                             std::shared_ptr<void> parent = nullptr);
    NSObjectWrapper(const NSObjectWrapper&) = delete;
    NSObjectWrapper& operator=(const NSObjectWrapper&) = delete;
    virtual ~NSObjectWrapper();

    // The held object's description; empty for an empty wrapper.
    virtual QString description() const;

    kx::ns::Object* instanceID = nullptr;
    kx::Variant tag;
    kx::WeakRef<void> parent;
};

} // namespace Foundation
