#include "shared/bridge/gui/CGContextDrawing.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/appkit/NSGraphicsContext.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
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
    // The layer's content lies within its rectangle: until it ends, drawing
    // outside it is dropped rather than landing on the surface beneath (a
    // source-atop fill across a list cell would otherwise tint everything
    // already drawn in that cell, not just the layer's own image).
    painter->save();
    const QTransform transform = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->setClipRect(logical(pixels, *image), painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter->setWorldTransform(transform);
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
    if (!image)
        return;
    painter->restore(); // the clip to the layer's rectangle
    if (layer.pixels.isEmpty())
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

namespace {

QColor qColor(const Color* color)
{
    return QColor::fromRgbF(float(color->red()), float(color->green()), float(color->blue()), float(color->alpha()));
}

QGradientStops stopsOf(const Gradient* gradient, bool reversed)
{
    QGradientStops stops;
    for (qsizetype i = 0; i < gradient->colors().size(); ++i) {
        const double at = std::clamp(gradient->locations().value(i), 0.0, 1.0);
        stops.append({reversed ? 1.0 - at : at, qColor(gradient->colors().at(i).get())});
    }
    std::stable_sort(stops.begin(), stops.end(), [](const QGradientStop& a, const QGradientStop& b) { return a.first < b.first; });
    return stops;
}

// The whole surface in the painter's current coordinates.
QRectF everywhere(QPainter* painter)
{
    const QRect device(0, 0, painter->device()->width(), painter->device()->height());
    return painter->deviceTransform().inverted().mapRect(QRectF(device));
}

QPointF onSurface(const Foundation::NSPoint& point, double height)
{
    return QPointF(point.x, height - point.y);
}

} // namespace

void CGContextSetFillColorWithColor(kx::ns::Handle context, const Color* color)
{
    double height = 0;
    if (QPainter* painter = painterOf(context, &height))
        painter->setBrush(color ? QBrush(qColor(color)) : QBrush());
}

void CGContextFillRect(kx::ns::Handle context, const Foundation::NSRect& rect)
{
    double height = 0;
    if (QPainter* painter = painterOf(context, &height))
        painter->fillRect(onSurface(rect, height), painter->brush());
}

void CGContextDrawLinearGradient(kx::ns::Handle context, const Gradient* gradient, const Foundation::NSPoint& start,
                                 const Foundation::NSPoint& end, std::uint32_t)
{
    double height = 0;
    QPainter* painter = painterOf(context, &height);
    if (!painter || !gradient || gradient->colors().isEmpty())
        return;
    QLinearGradient fill(onSurface(start, height), onSurface(end, height));
    fill.setStops(stopsOf(gradient, false));
    fill.setSpread(QGradient::PadSpread);
    painter->fillRect(everywhere(painter), fill);
}

void CGContextDrawRadialGradient(kx::ns::Handle context, const Gradient* gradient, const Foundation::NSPoint& startCenter,
                                 double startRadius, const Foundation::NSPoint& endCenter, double endRadius,
                                 std::uint32_t)
{
    double height = 0;
    QPainter* painter = painterOf(context, &height);
    if (!painter || !gradient || gradient->colors().isEmpty())
        return;
    // Qt's radial gradient runs from the focal circle (0) to the centre
    // circle (1); the larger circle is the centre one.
    const bool outward = endRadius >= startRadius;
    const auto& outer = outward ? endCenter : startCenter;
    const auto& inner = outward ? startCenter : endCenter;
    QRadialGradient fill(onSurface(outer, height), std::max(startRadius, endRadius), onSurface(inner, height),
                         std::min(startRadius, endRadius));
    fill.setStops(stopsOf(gradient, !outward));
    fill.setSpread(QGradient::PadSpread);
    painter->fillRect(everywhere(painter), fill);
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

// The graphics object draws y down: a y-up transform is the flip of its
// surface height around it, so scaling by sy about the bottom edge becomes a
// move by height × (1 − sy) before the scale, and a move up a move down.
void CGContextScaleCTM(kx::ns::Handle context, double sx, double sy)
{
    kx::ui::Graphics* graphics = kx::ui::Graphics::fromHandle(context);
    if (!graphics)
        return;
    graphics->Translate(0, graphics->Height() * (1 - sy));
    graphics->Scale(sx, sy);
}

void CGContextTranslateCTM(kx::ns::Handle context, double tx, double ty)
{
    if (kx::ui::Graphics* graphics = kx::ui::Graphics::fromHandle(context))
        graphics->Translate(tx, -ty);
}

void CGContextSetInterpolationQuality(kx::ns::Handle context, int quality)
{
    double height = 0;
    if (QPainter* painter = painterOf(context, &height))
        painter->setRenderHint(QPainter::SmoothPixmapTransform, quality != kCGInterpolationNone);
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
