#include "shared/bridge/gui/CGContextDrawing.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/appkit/NSGraphicsContext.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <vector>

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

// An open layer: the pixels it covers as they were before it began.
struct Layer {
    QRect pixels;
    QImage backdrop;
};

QHash<kx::ns::Handle, std::vector<Layer>>& openLayers()
{
    static QHash<kx::ns::Handle, std::vector<Layer>> layers;
    return layers;
}

// Device pixels in the painter's logical coordinates, whatever transform it holds.
QRectF logical(const QRect& pixels, const QImage& image)
{
    const double ratio = image.devicePixelRatio();
    return QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio, pixels.height() / ratio);
}

} // namespace

void CGContextBeginTransparencyLayerWithRect(kx::ns::Handle context, const Foundation::NSRect& rect)
{
    double height = 0;
    QPainter* painter = painterOf(context, &height);
    auto* image = painter ? dynamic_cast<QImage*>(painter->device()) : nullptr;
    if (!image)
        return;
    const QRect pixels = painter->deviceTransform().mapRect(onSurface(rect, height)).toAlignedRect() & image->rect();
    openLayers()[context].push_back(Layer{pixels, image->copy(pixels)});
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->setClipping(false);
    painter->setCompositionMode(QPainter::CompositionMode_Clear);
    painter->fillRect(logical(pixels, *image), Qt::transparent);
    painter->restore();
}

void CGContextEndTransparencyLayer(kx::ns::Handle context)
{
    auto found = openLayers().find(context);
    if (found == openLayers().end() || found->empty())
        return;
    const Layer layer = found->back();
    found->pop_back();
    if (found->empty())
        openLayers().erase(found);
    double height = 0;
    QPainter* painter = painterOf(context, &height);
    auto* image = painter ? dynamic_cast<QImage*>(painter->device()) : nullptr;
    if (!image || layer.pixels.isEmpty())
        return;
    const QImage drawn = image->copy(layer.pixels);
    const QRectF target = logical(layer.pixels, *image);
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->setClipping(false);
    painter->setOpacity(1.0);
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(target, layer.backdrop);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(target, drawn);
    painter->restore();
}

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
