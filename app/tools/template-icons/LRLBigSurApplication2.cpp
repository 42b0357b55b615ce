/*
 * Paints an application icon and tints its shape with the settings' colour or gradient. Layout
 * fits the artwork into the layer's rectangle and derives the circle the gradients are built on,
 * so it has to run before painting. The transparency layer begun while painting is not ended here:
 * the next image layer ends it after drawing itself.
 */
#include "app/tools/template-icons/LRLBigSurApplication2.h"

#include "app/tools/template-icons/LayerFitting.h"
#include "app/tools/template-icons/appIconSettings.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/bridge/gui/CGContextDrawing.h"

#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImage.h"

namespace {

using kx::ui::appkit::NSGraphicsContext;
using kx::ui::appkit::NSImage;

void drawArtwork(const kx::ns::Object* artwork, const Foundation::NSRect& into, const Foundation::NSRect& from)
{
    const auto* image = dynamic_cast<const NSImage*>(artwork);
    NSGraphicsContext* context = NSGraphicsContext::current();
    if (!image || !context || !context->painter() || !context->painter()->isActive())
        return;
    const QRectF target(into.origin.x, into.origin.y, into.size.width, into.size.height);
    const QRectF source(from.origin.x, from.origin.y, from.size.width, from.size.height);
    image->draw(*context->painter(), context->toPainter(target), source, 2, 1.0);
}

} // namespace

LRLBigSurApplication2::LRLBigSurApplication2()
{
    bigSurIconWithShadow = kx::ns::Ref<kx::ns::Object>(AppKit::NSImage_withName(QStringLiteral("macOSBS/applicationIcon.icns")));
    bigSurMask = kx::ns::Ref<kx::ns::Object>(AppKit::NSImage_withName(QStringLiteral("macOSBS/applicationTemplateIcon.icns")));
    if (const auto* image = dynamic_cast<const NSImage*>(bigSurIconWithShadow.get()))
        sRect = Foundation::NSMakeRect(0, 0, image->size().width(), image->size().height());
}

void LRLBigSurApplication2::onLayoutUpdated(const Foundation::NSRect&, double surfaceHeight)
{
    // sRect gets its size only when the artwork has loaded, and fitLayer divides by that size.
    if (bigSurIconWithShadow)
        dRect = fitLayer(*this, sRect.size.width, sRect.size.height, surfaceHeight);
    m_radius = dRect.size.width / 2;
    m_center = {dRect.origin.x + m_radius, dRect.origin.y + m_radius};
}

void LRLBigSurApplication2::onPaint(kx::ns::Handle context, LROptions& options)
{
    drawArtwork(bigSurIconWithShadow.get(), dRect, sRect);
    // The shadowed icon is drawn before the layer begins, so the shape inside the layer comes from
    // the mask alone and the fill does not touch the shadow.
    CoreGraphics::CGContextBeginTransparencyLayerWithRect(context, dRect);
    drawArtwork(bigSurMask.get(), dRect, sRect);
    if (settings) {
        // 20 is source atop: the fill lands only where the mask has already painted.
        CoreGraphics::CGContextSetBlendMode(context, 20);
        const double angle = settings->angle;
        switch (settings->mode()) {
        case 0:
            CoreGraphics::CGContextSetFillColorWithColor(context, settings->foreColor());
            CoreGraphics::CGContextFillRect(context, dRect);
            break;
        case 1: {
            // The two angles lie 180 degrees apart, so the gradient runs along a full diameter
            // through the centre.
            const auto start = Tarnkit::NSPointFromCenter(m_center.x, m_center.y, m_radius, angle - 90);
            const auto end = Tarnkit::NSPointFromCenter(m_center.x, m_center.y, m_radius, angle - 270);
            CoreGraphics::CGContextDrawLinearGradient(context, settings->gradient(), start, end, 3);
            break;
        }
        case 2:
            // The end circle shrinks as the angle grows: with radius 100, angle 0 gives 100 and
            // angle 359 gives 0.
            CoreGraphics::CGContextDrawRadialGradient(context, settings->gradient(), m_center, m_radius, m_center,
                                                      m_radius * (359 - angle) / 359, 3);
            break;
        default:
            break;
        }
        // Back to normal, since the layer above may draw in whatever mode is current.
        CoreGraphics::CGContextSetBlendMode(context, 0);
    }
    options.hasTransparencyLayer = true;
}

void LRLBigSurApplication2::onStoreInJSON(kx::JSONItem& record)
{
    record.setValue(QStringLiteral("_class"), QStringLiteral("LRLBSApp"));
}
