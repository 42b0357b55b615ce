/*
 * Holds the placement, record and hit testing common to the template layers, and hands over to the
 * subclass hooks for the rest. layoutUpdated() must run before draw() and the hit tests, because
 * painting and testing rest on the rectangle it computes. Records go out through JSONItem() and
 * come back through createFromJSONItem(), which picks the subclass by its tag and fills it; the
 * new layer still needs a layout.
 */
#include "app/tools/template-icons/LRLayer.h"

#include "app/tools/template-icons/LRLBigSurApplication2.h"
#include "app/tools/template-icons/LRLCGImage.h"
#include "app/tools/template-icons/LRLNSImage.h"

#include "shared/kit/LetterCase.h"

#include "platform/core/RuntimeException.h"

void LRLayer::draw(kx::ns::Handle context, LROptions& options)
{
    onPaint(context, options);
}

kx::JSONItem LRLayer::JSONItem()
{
    kx::JSONItem record;
    record.setValue(QStringLiteral("centerX"), centerX);
    record.setValue(QStringLiteral("centerY"), centerY);
    record.setValue(QStringLiteral("scale"), scale);
    record.setValue(QStringLiteral("displayName"), displayName);
    record.setValue(QStringLiteral("identifier"), identifier);
    record.setValue(QStringLiteral("blending"), qint64(blending));
    // The subclass adds its "_class" tag here; without it createFromJSONItem() cannot rebuild the
    // layer.
    onStoreInJSON(record);
    return record;
}

void LRLayer::layoutUpdated(const Foundation::NSRect& rect, double surfaceHeight)
{
    // In a rectangle 200 wide at x 0, scale 0.5 and centerX 0.5 give width 100 and left 0 + 100 -
    // 50 = 50.
    width = rect.size.width * scale;
    height = rect.size.height * scale;
    left = rect.origin.x + rect.size.width * centerX - width / 2;
    top = rect.origin.y + rect.size.height * centerY - height / 2;
    // Comes last because the subclasses' fitLayer() call reads the four values just set.
    onLayoutUpdated(rect, surfaceHeight);
}

void LRLayer::setJSONItem(const kx::JSONItem& record)
{
    centerX = record.value(QStringLiteral("centerX")).toDouble();
    centerY = record.value(QStringLiteral("centerY")).toDouble();
    scale = record.value(QStringLiteral("scale")).toDouble();
    if (record.hasKey(QStringLiteral("displayName")))
        displayName = record.value(QStringLiteral("displayName")).toString();
    if (record.hasKey(QStringLiteral("identifier")))
        identifier = record.value(QStringLiteral("identifier")).toString();
    if (record.hasKey(QStringLiteral("blending")))
        blending = record.value(QStringLiteral("blending")).toInt64();
    onRestore(record);
}

Foundation::NSPoint LRLayer::actualCenter() const
{
    return {left + width / 2, top + height / 2};
}

bool LRLayer::isWithin(double x, double y) const
{
    return left <= x && x <= left + width && top <= y && y <= top + height;
}

std::shared_ptr<LRLayer> LRLayer::createFromJSONItem(const kx::JSONItem& record)
{
    if (record.isNull())
        throw kx::NilObjectException(QStringLiteral("LRLayer.createFromJSONItem"));
    const QString tag = record.value(QStringLiteral("_class")).toString();
    std::shared_ptr<LRLayer> layer;
    // The tags must match those the subclasses write in onStoreInJSON(); "LRLBSApp" differs from
    // its class name.
    if (Tarnkit::sameText(tag, QStringLiteral("LRLCGImage")))
        layer = std::make_shared<LRLCGImage>();
    else if (Tarnkit::sameText(tag, QStringLiteral("LRLNSImage")))
        layer = std::make_shared<LRLNSImage>();
    else if (Tarnkit::sameText(tag, QStringLiteral("LRLBSApp")))
        layer = std::make_shared<LRLBigSurApplication2>();
    else
        return nullptr;
    layer->setJSONItem(record);
    return layer;
}
