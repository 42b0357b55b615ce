/*
 * Loads the largest picture of an image file, fits it to the layer's rectangle and draws it. A
 * stored record holds the file's path, not the picture, so restoring reads it from disk again.
 * Painting also ends a transparency layer left open below, after the image has been drawn into it.
 */
#include "app/tools/template-icons/LRLCGImage.h"

#include "app/tools/template-icons/LayerFitting.h"

#include "shared/bridge/gui/CGContextDrawing.h"
#include "shared/bridge/gui/CoreGraphics.h"

void LRLCGImage::loadImage(const kx::FileItem& from)
{
    const auto source = CoreGraphics::CGImageSourceCreateWithURL(from.nativePath());
    const std::uint64_t index = CoreGraphics::CGImageSourceLargestImage(source.get());
    auto picture = CoreGraphics::CGImageSourceCreateImageAtIndex(source.get(), index);
    image = picture ? std::shared_ptr<Foundation::CGImage>(Foundation::CGImage::fromPtr(picture.leak(), false)) : nullptr;
    file = from;
}

void LRLCGImage::onLayoutUpdated(const Foundation::NSRect&, double surfaceHeight)
{
    if (!image)
        return;
    dRect = fitLayer(*this, double(image->width()), double(image->height()), surfaceHeight);
}

void LRLCGImage::onPaint(kx::ns::Handle context, LROptions& options)
{
    if (image)
        CoreGraphics::CGContextDrawImage(context, dRect, static_cast<const CoreGraphics::Image*>(image->ptrValue()));
    // Runs even without an image, so a layer begun below is still ended and the flag is cleared
    // for the layers above.
    if (options.hasTransparencyLayer) {
        CoreGraphics::CGContextEndTransparencyLayer(context);
        options.hasTransparencyLayer = false;
    }
}

void LRLCGImage::onStoreInJSON(kx::JSONItem& record)
{
    record.setValue(QStringLiteral("_class"), QStringLiteral("LRLCGImage"));
    if (file)
        record.setValue(QStringLiteral("filePath"), file.nativePath());
}

void LRLCGImage::onRestore(const kx::JSONItem& record)
{
    if (!record.hasKey(QStringLiteral("filePath")))
        return;
    file = kx::FileItem(record.value(QStringLiteral("filePath")).toString());
    // A missing file leaves its path in `file`, so storing the layer again keeps it.
    if (file.exists())
        loadImage(file);
}
