// The owning wrapper of one native object. A wrapper that holds an object owns
// exactly one reference to it: it takes that reference by retaining the object
// or by taking over one the caller already owns, and gives it back with one
// release when it is destroyed or its object is replaced. Every Foundation
// wrapper of the program derives from it.
#pragma once

#include "platform/core/Variant.h"
#include "platform/foundation/Object.h"

namespace Foundation {

class OSObject {
public:
    // A nil handle leaves the wrapper empty whatever `retain` says. With
    // `retain` the wrapper retains the object; without, it takes over one
    // reference the caller owns (from alloc/init, copy or a Create function).
    explicit OSObject(kx::ns::Object* handle = nullptr, bool retain = true);
    OSObject(const OSObject&) = delete;
    OSObject& operator=(const OSObject&) = delete;
    virtual ~OSObject();

    // Borrowed: valid while the wrapper holds it.
    kx::ns::Object* Handle() const { return mHandle; }
    // Releases the object held (when any) and holds and retains the new one.
    // The new object is retained first, so writing the held object keeps it alive.
    void setHandle(kx::ns::Object* handle);

    // Free for the owner's use; the wrapper never reads it.
    kx::Variant tag;

protected:
    kx::ns::Object* mHandle = nullptr;
};

} // namespace Foundation
