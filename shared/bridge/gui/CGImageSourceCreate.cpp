// Opening image sources needs the framework's icns reader, which lives in the
// framework layer; kept apart from the rest so the fuzz tree can leave it out.
#include "shared/bridge/gui/CoreGraphics.h"

#include "platform/ui/art/IcnsReader.h"

namespace CoreGraphics {

kx::ns::Ref<ImageSource> CGImageSourceCreateWithURL(const QString& filePath)
{
    if (kx::ui::hasIcnsReader() && kx::ui::isIcnsFile(filePath))
        return ImageSource::withImages(kx::ui::readIcnsFile(filePath).representations);
    return ImageSource::createWithPath(filePath);
}

} // namespace CoreGraphics
