// The owning wrapper of one Quartz image.
#pragma once

#include "shared/bridge/OSObject.h"

#include <cstdint>
#include <memory>

namespace Foundation {

class CGImage : public OSObject {
public:
    using OSObject::OSObject;

    // Nil for a nil handle; otherwise a wrapper made with the same flag.
    static std::unique_ptr<CGImage> fromPtr(kx::ns::Object* handle, bool retain);

    kx::ns::Object* ptrValue() const { return Handle(); }
    std::uint64_t width() const;
    std::uint64_t height() const;
};

} // namespace Foundation
