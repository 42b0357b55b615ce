/*
 * Keeps one image and a zoom factor, and draws the image centred. The setters only change state
 * and invalidate; Event_Paint works out the rectangle afresh from Zoom, multiplier and the canvas
 * size.
 */
#include "app/tools/icon-views/iconPreviewCanvas.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/gui/CGContextDrawing.h"
#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include <algorithm>

iconPreviewCanvas::iconPreviewCanvas()
{
    Paint.seal();
}

void iconPreviewCanvas::setImage(std::shared_ptr<Foundation::CGImage> image)
{
    // Tested before the assignment, since it asks about the image being replaced.
    if (!mimage)
        Zoom = 1.0;
    mimage = std::move(image);
    Invalidate(false);
}

void iconPreviewCanvas::ZoomIn()
{
    Zoom = std::min(Zoom * 2, kMaximumZoom);
    Invalidate(false);
}

void iconPreviewCanvas::ZoomOut()
{
    // Halving from 1.0 gives 0.5, 0.25, 0.125, then stops at 0.1.
    Zoom = std::max(Zoom * 0.5, kMinimumZoom);
    Invalidate(false);
}

void iconPreviewCanvas::Zoomto100()
{
    Zoom = 1.0;
    Invalidate(false);
}

void iconPreviewCanvas::ZoomToSize(int pixelWidth)
{
    if (!mimage || mimage->width() == 0)
        return;
    Zoom = double(pixelWidth) / double(mimage->width());
    Invalidate(false);
}

void iconPreviewCanvas::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>&)
{
    if (!mimage || multiplier <= 0)
        return;
    // 1024 pixels at multiplier 2 and zoom 1.0 are 512 wide; in a canvas 400 wide x is -56.
    const double w = double(mimage->width()) * Zoom / multiplier;
    const double h = double(mimage->height()) * Zoom / multiplier;
    const double x = (width() - w) / 2;
    const double y = (height() - h) / 2;
    // Centred, so the flip of Core Graphics' y axis leaves the rectangle where it is.
    CoreGraphics::CGContextDrawImage(g.Handle(), Foundation::NSMakeRect(x, y, w, h),
                                     static_cast<const CoreGraphics::Image*>(mimage->ptrValue()));
}
