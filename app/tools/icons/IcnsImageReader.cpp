#include "app/tools/icons/IcnsImageReader.h"

#include "app/tools/icons/icnsObject.h"

#include "platform/core/RuntimeException.h"

#include <algorithm>

namespace IcnsImageReader {

kx::ui::IconFilePicture read(const QString& path)
{
    QString error;
    const std::shared_ptr<icnsObject> icon = icnsObject::openICNSFile(kx::FileItem(path), error);
    if (!icon)
        return {};
    kx::ui::IconFilePicture picture;
    double largest = 0;
    for (const std::shared_ptr<icnsElement>& element : icon->elements) {
        const double points = element->pointSize().width;
        if (points <= 0)
            continue; // a table of contents, a mask or a name: no picture
        try {
            if (!element->image)
                element->dataToImage();
        } catch (const kx::RuntimeException&) {
            continue; // a damaged element is left out; the others still show
        }
        QImage image = element->qimage();
        if (image.isNull())
            continue;
        image.setDevicePixelRatio(image.width() / points);
        picture.representations.append(image);
        largest = std::max(largest, points);
    }
    if (picture.representations.isEmpty())
        return {};
    picture.size = QSizeF(largest, largest);
    return picture;
}

void registerReader()
{
    kx::ui::registerIcnsReader(&read);
}

} // namespace IcnsImageReader
