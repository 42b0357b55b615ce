// A native object made at run time: an instance of a class that has no
// Foundation type of its own (delegates, observers, toolbar items), reachable
// by its handle while it lives, so messages sent to that handle find its
// class's methods. It is reference counted like every Foundation object; a
// handle that outlives it reads as none.
#pragma once

#include "platform/foundation/Object.h"

namespace kx::ns {

class NativeObject : public Object {
public:
    // An instance of cls (what "alloc" makes); nil for a nil class.
    static Ref<NativeObject> make(const Class* cls);

    Handle handle() const { return handleOf(this); }

protected:
    explicit NativeObject(const Class* cls);
    ~NativeObject() override;
};

} // namespace kx::ns
