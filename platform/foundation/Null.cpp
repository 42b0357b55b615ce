#include "platform/foundation/Null.h"

namespace kx::ns {

Ref<Null> Null::null()
{
    // One shared instance for the run; the leaked reference keeps it alive.
    static Null* const instance = new Null();
    return Ref<Null>(instance);
}

} // namespace kx::ns
