#include "shared/bridge/gui/CGContextDrawing.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/appkit/NSGraphicsContext.h"

#include <QPainter>

namespace CoreGraphics {

namespace {

QPainter* painterOf(kx::ns::Handle context, double* height)
{
    kx::ui::Graphics* graphics = kx::ui::Graphics::fromHandle(context);
    QPainter* painter = graphics ? graphics->nativePainter() : nullptr;
    if (!painter || !painter->isActive())
        return nullptr;
    *height = graphics->Height();
    return painter;
}

// A Core Graphics rectangle (y up) on a y-down surface of that height.
QRectF onSurface(const Foundation::NSRect& rect, double height)
{
    return QRectF(rect.origin.x, height - rect.origin.y - rect.size.height, rect.size.width, rect.size.height);
}

} // namespace

void CGContextSetBlendMode(kx::ns::Handle context, int mode)
{
    kx::ui::appkit::setContextBlendMode(context, mode);
}

void CGContextSaveGState(kx::ns::Handle context)
{
    double height = 0;
    if (QPainter* painter = painterOf(context, &height))
        painter->save();
}

void CGContextRestoreGState(kx::ns::Handle context)
{
    double height = 0;
    if (QPainter* painter = painterOf(context, &height))
        painter->restore();
}

void CGContextDrawImage(kx::ns::Handle context, const Foundation::NSRect& rect, const Image* image)
{
    double height = 0;
    QPainter* painter = painterOf(context, &height);
    if (!painter || !image || image->image().isNull())
        return;
    painter->drawImage(onSurface(rect, height), image->image());
}

void CGContextDrawImage(BitmapContext* context, const Foundation::NSRect& rect, const Image* image)
{
    if (!context || !image || image->image().isNull())
        return;
    QPainter painter(&context->image());
    painter.drawImage(onSurface(rect, context->image().height()), image->image());
}

} // namespace CoreGraphics
