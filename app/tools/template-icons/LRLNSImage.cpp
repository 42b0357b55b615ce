/*
 * Finds a picture by name, fits it to the layer's rectangle and draws it with the layer's
 * blending. Loading sets the source rectangle that layout and painting use, so a load and then a
 * layout must come before painting. Records keep the name instead of the picture, and restoring
 * looks it up again. Painting finishes by ending a transparency layer left open below, so the
 * blending acts on that layer's content.
 */
#include "app/tools/template-icons/LRLNSImage.h"

#include "app/tools/template-icons/LayerFitting.h"

#include "app/core/appkit/AppKitImages.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/gui/CGContextDrawing.h"
#include "shared/kit/MessageBoxError.h"

#include "platform/core/FileItem.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImage.h"

namespace {

using kx::ui::appkit::NSGraphicsContext;
using kx::ui::appkit::NSImage;

// A new image read from the file, with the file's modification date.
kx::ns::Ref<kx::ns::Object> fromFile(const QString& filePath, std::optional<kx::DateTime>& date)
{
    const kx::FileItem file(filePath);
    if (file.exists())
        date = file.modificationDate();
    return kx::ns::Ref<kx::ns::Object>(AppKit::NSImage_withPath(filePath));
}

} // namespace

void LRLNSImage::loadImage(const QString& name)
{
    kx::ns::Ref<kx::ns::Object> found;
    // The slash decides the route: a leading one means an absolute path, one further in a path
    // below the resources, none a lookup by name.
    if (name.startsWith(QLatin1Char('/'))) {
        found = fromFile(name, lastReadDate);
    } else if (name.contains(QLatin1Char('/'))) {
        const QString full = Foundation::Bundle::mainBundle()->resourcePath() + QLatin1Char('/') + name;
        if (kx::FileItem(full).exists()) {
            found = fromFile(full, lastReadDate);
        } else {
            Tarnkit::msgBoxError(QStringLiteral("Unable to find the image \"") + name + QStringLiteral("\"."),
                                 QStringLiteral("It's not where we expected it to be: ") + full,
                                 QStringLiteral("LRLNSImage.loadImage"));
        }
    } else {
        found = kx::ns::Ref<kx::ns::Object>(AppKit::NSImage_withName(name));
        if (!found && name.startsWith(QLatin1Char('.')))
            found = kx::ns::Ref<kx::ns::Object>(AppKit::NSImageForFileType(name));
        // Length is counted in UTF-8 bytes, not letters: "APPL" is tried as a type code, "café"
        // with its five bytes is not.
        if (!found && !name.startsWith(QLatin1Char('.')) && name.toUtf8().size() == 4)
            found = kx::ns::Ref<kx::ns::Object>(AppKit::NSImage_withClassicIcon(name));
        // setPrefersColorMatch: NO is what the layer asks; nothing matches colours here.
    }
    // Assigned even when nothing was found, so a failed load removes the earlier picture; reload()
    // then tries the kept `path` again.
    image = found;
    const auto* picture = dynamic_cast<const NSImage*>(image.get());
    if (!picture)
        return;
    path = name;
    sRect = Foundation::NSMakeRect(0, 0, picture->size().width(), picture->size().height());
}

void LRLNSImage::onLayoutUpdated(const Foundation::NSRect&, double surfaceHeight)
{
    // fitLayer divides by both sizes, so an empty picture must not reach it.
    if (!image || sRect.size.width <= 0 || sRect.size.height <= 0)
        return;
    dRect = fitLayer(*this, sRect.size.width, sRect.size.height, surfaceHeight);
}

void LRLNSImage::onPaint(kx::ns::Handle context, LROptions& options)
{
    const auto* picture = dynamic_cast<const NSImage*>(image.get());
    NSGraphicsContext* current = NSGraphicsContext::current();
    if (picture && current && current->painter() && current->painter()->isActive()) {
        const QRectF target(dRect.origin.x, dRect.origin.y, dRect.size.width, dRect.size.height);
        const QRectF source(sRect.origin.x, sRect.origin.y, sRect.size.width, sRect.size.height);
        picture->draw(*current->painter(), current->toPainter(target), source, int(blending), 1.0);
    }
    // Stands outside the check above, so the layer is ended even when no picture could be drawn.
    if (options.hasTransparencyLayer) {
        CoreGraphics::CGContextEndTransparencyLayer(context);
        options.hasTransparencyLayer = false;
    }
}

void LRLNSImage::onStoreInJSON(kx::JSONItem& record)
{
    record.setValue(QStringLiteral("_class"), QStringLiteral("LRLNSImage"));
    if (!path.isEmpty())
        record.setValue(QStringLiteral("path"), path);
}

void LRLNSImage::onRestore(const kx::JSONItem& record)
{
    if (!record.hasKey(QStringLiteral("path")))
        return;
    // Set before the load, so a name that finds nothing now is still written when the layer is
    // stored again.
    path = record.value(QStringLiteral("path")).toString();
    if (!path.isEmpty())
        loadImage(path);
}
