/*
 * Reads an image's pixel size by casting the wrapped handle to CoreGraphics::Image on each call;
 * where the cast gives null, width and height answer 0 instead of failing.
 */
#include "shared/bridge/gui/CGImage.h"

#include "shared/bridge/gui/CoreGraphicsObjects.h"

namespace Foundation {

std::unique_ptr<CGImage> CGImage::fromPtr(kx::ns::Object* handle, bool retain)
{
    if (!handle)
        return nullptr;
    return std::make_unique<CGImage>(handle, retain);
}

std::uint64_t CGImage::width() const
{
    const auto* image = kx::ns::objectCast<const CoreGraphics::Image>(Handle());
    return image ? image->width() : 0;
}

std::uint64_t CGImage::height() const
{
    const auto* image = kx::ns::objectCast<const CoreGraphics::Image>(Handle());
    return image ? image->height() : 0;
}

} // namespace Foundation
