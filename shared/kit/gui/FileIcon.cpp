#include "shared/kit/gui/FileIcon.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/NativeWorkspace.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "shared/bridge/gui/CoreGraphics.h"

#include <QImageReader>

#include <cmath>
#include <limits>

namespace Tarnkit {

namespace {

// The thumbnail's longest side in pixels: the size with its fraction dropped.
quint32 maximumPixels(double size)
{
    if (!(size > 0))
        return 0;
    if (size >= double(std::numeric_limits<quint32>::max()))
        return std::numeric_limits<quint32>::max();
    return quint32(std::trunc(size));
}

// A thumbnail of the stored image closest to the size, turned upright, and
// shrunk (never enlarged) to fit the size; null when none can be read.
QImage thumbnail(const QString& path, double size)
{
    const auto source = CoreGraphics::ImageSource::createWithPath(path);
    if (!source)
        return {};
    const std::uint64_t index = CoreGraphics::CGImageSourceClosestMatchingSize(source.get(), Foundation::NSSize{size, size});
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (index > 0 && !reader.jumpToImage(int(index)))
        return {};
    const int limit = int(std::min<quint32>(maximumPixels(size), std::numeric_limits<int>::max()));
    // Decoding straight to the smaller size keeps a huge photo from being
    // held whole in memory where the format allows it.
    const QSize stored = reader.size();
    if (limit > 0 && stored.isValid() && std::max(stored.width(), stored.height()) > limit)
        reader.setScaledSize(stored.scaled(limit, limit, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (limit > 0 && std::max(image.width(), image.height()) > limit)
        image = image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

QImage IconAsNSImage(const kx::FileItem& item, double size)
{
    requireItem(item, "Tarnkit.IconAsNSImage");
    if (!item.exists())
        return AppKit::stampImage(AppKit::iconImageForFileType(nameExtension(item)),
                                     AppKit::classicIconImage(QStringLiteral("cbdg")));
    const QString type = AppKit::startedWorkspace("Tarnkit.IconAsNSImage").typeOfFile(item.nativePath());
    if (UTTypeConformsTo(type, {QStringLiteral("public.image")})) {
        const QImage picture = thumbnail(item.nativePath(), size);
        if (!picture.isNull())
            return picture;
    }
    return AppKit::iconImageForFile(item.nativePath());
}

} // namespace Tarnkit
