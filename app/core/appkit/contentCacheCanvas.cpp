#include "app/core/appkit/contentCacheCanvas.h"

#include "shared/bridge/gui/CGContextDrawing.h"

#include "platform/foundation/Runtime.h"

#include <QRectF>
#include <QWidget>

namespace {

void retainImage(CoreGraphics::Image* image)
{
    if (image)
        image->retain();
}

void releaseImage(CoreGraphics::Image* image)
{
    if (image)
        image->release();
}

Foundation::NSRect pixelRect(const Foundation::NSPoint& origin, const CoreGraphics::Image* image)
{
    return Foundation::NSRect{origin, Foundation::NSSize{double(image->width()), double(image->height())}};
}

} // namespace

contentCacheCanvas::contentCacheCanvas()
{
    // The canvas paints and closes itself.
    Paint.seal();
    Closing.seal();
}

contentCacheCanvas::~contentCacheCanvas()
{
    // A canvas destroyed without closing still lets its images go.
    releaseImages();
}

Foundation::NSRect contentCacheCanvas::fromBacking(const Foundation::NSRect& rect) const
{
    const QRectF backing(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    const QVariant converted = kx::ns::sendMessage(handle(), "convertRectFromBacking:", {backing});
    if (!converted.isValid())
        return rect;
    const QRectF points = converted.toRectF();
    return Foundation::NSRect{{points.x(), points.y()}, {points.width(), points.height()}};
}

void contentCacheCanvas::setCachedImage(CoreGraphics::Image* image)
{
    CoreGraphics::Image* previous = mcachedImage;
    mcachedImage = image;
    if (image) {
        retainImage(image);
        imageRect = fromBacking(pixelRect(imageRect.origin, image));
    }
    releaseImage(previous);
    updateLayout();
}

void contentCacheCanvas::setSecondCachedImage(CoreGraphics::Image* image)
{
    CoreGraphics::Image* previous = msecondCachedImage;
    msecondCachedImage = image;
    retainImage(image);
    releaseImage(previous);
    if (image) {
        secondImageRect = pixelRect(Foundation::NSPoint{imageRect.size.width, secondImageRect.origin.y}, image);
        secondImageRect = fromBacking(secondImageRect);
    }
    updateLayout();
}

void contentCacheCanvas::releaseImages()
{
    releaseImage(mcachedImage);
    mcachedImage = nullptr;
    releaseImage(msecondCachedImage);
    msecondCachedImage = nullptr;
}

void contentCacheCanvas::updateLayout()
{
    if (msecondCachedImage)
        secondImageRect.origin.x = imageRect.size.width;
    Invalidate(true);
    kx::ns::sendMessage(handle(), "updateLayer");
}

void contentCacheCanvas::Event_Close()
{
    releaseImages();
}

void contentCacheCanvas::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>&)
{
    const kx::ns::Handle context = g.Handle();
    if (mcachedImage)
        CoreGraphics::CGContextDrawImage(context, imageRect, mcachedImage);
    if (msecondCachedImage)
        CoreGraphics::CGContextDrawImage(context, secondImageRect, msecondCachedImage);
}
