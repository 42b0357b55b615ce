/*
 * Hands out security interface pictures as native images from the catalogue, and registers a
 * loader that makes a new bundle object on each call.
 */
#include "app/core/services/SecurityInterfaceImages.h"

#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/appkit/NSImage.h"

#include <memory>

Security::ImageHandle SecurityInterfaceImages::imageForResource(const QString& name)
{
    kx::ns::Ref<kx::ui::appkit::NSImage> image =
        kx::ui::appkit::NSImage::fromCatalogue(kx::ui::ImageCatalogue::securityInterface(name));
    // A missing picture ends here, so the deleter below is only paired with a real image.
    if (!image)
        return nullptr;
    // Letting go of the handle is the release.
    return Security::ImageHandle(static_cast<kx::ns::Object*>(image.leak()),
                                 [](void* object) { static_cast<kx::ns::Object*>(object)->release(); });
}

void SecurityInterfaceImages::install()
{
    Security::setSecurityInterfaceBundleLoader([] { return std::make_shared<SecurityInterfaceImages>(); });
}
