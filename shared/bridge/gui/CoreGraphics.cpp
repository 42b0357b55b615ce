/*
 * Wraps the CoreGraphics objects in free functions: they build contexts, colours and gradients,
 * copy images out, and choose one image of a source by its size. The builders work out the
 * arguments and leave validation to the objects' own factories, which answer null; only the bitmap
 * context turns that null into an exception. The choosing functions walk a source's property
 * dictionaries and decode no pixels. They return an index, and 0 also stands for a null source or
 * no match.
 */
#include "shared/bridge/gui/CoreGraphics.h"

#include "shared/kit/Log.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"

#include <cstdlib>

namespace CoreGraphics {

// Derives the row length and alpha flags from the colour space, then lets BitmapContext::create
// decide whether the combination is supported. A null colour space and a refused combination end
// in the same exception.
kx::ns::Ref<BitmapContext> CGBitmapContextMake(std::uint64_t width, std::uint64_t height, const ColorSpace* colorSpace,
                                               std::uint64_t bitsPerComponent, bool alpha)
{
    // Declared outside the branch because the failure message reports them; without a colour space
    // they stay 0.
    std::uint64_t bytesPerRow = 0;
    std::uint32_t alphaInfo = 0;
    kx::ns::Ref<BitmapContext> context;
    if (colorSpace) {
        std::uint64_t components = std::uint64_t(colorSpace->numberOfComponents());
        switch (colorSpace->model()) {
        case kCGColorSpaceModelMonochrome:
            alphaInfo = alpha ? kCGImageAlphaOnly : kCGImageAlphaNone;
            break;
        case kCGColorSpaceModelRGB:
            // RGB pixels have four components even without alpha, the fourth then being padding.
            // The space itself counts three, which would make the row too short.
            components = 4;
            alphaInfo = CIImageAlphaOptimal(alpha);
            break;
        default:
            alphaInfo = kCGImageAlphaNone;
            break;
        }
        // For RGB at 16 bits this is 4 * 16 / 8 = 8 bytes, so a row of 100 pixels takes 800.
        const std::uint64_t bytesPerPixel = components * bitsPerComponent / 8;
        // Components of 32 bits are floating point. The flag lies above the alpha bits, so adding
        // it leaves them intact: 1 + 256 = 257, which create splits again.
        if (bitsPerComponent == 32)
            alphaInfo += kCGBitmapFloatComponents;
        bytesPerRow = width * bytesPerPixel;
        context = BitmapContext::create(width, height, bitsPerComponent, bytesPerRow, colorSpace, alphaInfo);
    }
    if (context)
        return context;
    const QString message = QStringLiteral("Failed to create CGBitmapContext {w:") + QString::number(width)
        + QStringLiteral(" h:") + QString::number(height) + QStringLiteral(" d:") + QString::number(bitsPerComponent)
        + QStringLiteral(" bpr:") + QString::number(bytesPerRow) + QStringLiteral(" cs:")
        + (colorSpace ? colorSpace->description() : QStringLiteral("nil")) + QStringLiteral(" ac:")
        + QString::number(alphaInfo);
    Tarnkit::log(QStringLiteral("CoreGraphics.CGBitmapContextMake ") + message);
    throw kx::NilObjectException(message);
}

std::uint32_t CIImageAlphaOptimal(bool alpha)
{
    return alpha ? kCGImageAlphaPremultipliedLast : kCGImageAlphaNoneSkipLast;
}

kx::ns::Ref<Color> CGColorCreate(const kx::Color& color)
{
    // Transparency runs against alpha: 0 becomes alpha 1.0 and 255 becomes 0.0. Channels go from 0
    // to 255 down to 0.0 to 1.0, so 51 becomes 0.2.
    return Color::genericRGB(color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0 - color.transparency / 255.0);
}

kx::ns::Ref<Color> CGColorCreateGenericRGB(double red, double green, double blue, double alpha)
{
    return Color::genericRGB(red, green, blue, alpha);
}

kx::ns::Ref<ColorSpace> CGColorSpaceCreateWithName(const QString& name)
{
    // Both names give the same device RGB space, so the name asked for cannot be read back from
    // the result.
    if (name == QLatin1String("kCGColorSpaceSRGB") || name == QLatin1String("kCGColorSpaceGenericRGB"))
        return ColorSpace::deviceRGB();
    return nullptr;
}

kx::ns::Ref<Gradient> CGGradientCreateWithColors(const ColorSpace* colorSpace, const QList<kx::ns::Ref<Color>>& colors,
                                                 const QList<double>& locations)
{
    // One location per colour; extra locations are ignored and missing ones
    // spread the remaining colours evenly, so no location is read past the end.
    QList<double> used = locations.mid(0, colors.size());
    // Filling goes on from each colour's own index. Five colours with locations {0, 0.1} get 0.5,
    // 0.75 and 1 for the rest. A single colour takes 0, as the divisor would be 0.
    for (qsizetype i = used.size(); i < colors.size(); ++i)
        used.append(colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0.0);
    return Gradient::create(colorSpace, colors, used);
}

void CGContextSaveGState(BitmapContext* context)
{
    if (context)
        context->saveGState();
}

void CGContextRestoreGState(BitmapContext* context)
{
    if (context)
        context->restoreGState();
}

kx::ns::Ref<Image> CGBitmapContextCreateImage(BitmapContext* context)
{
    if (!context)
        return {};
    // A deep copy: the context may be drawn into again or released.
    return Image::fromImage(context->image().copy());
}

kx::ns::Ref<Image> copyCGImageInstance(const QImage& picture)
{
    // QImage shares its pixels until one side changes, so no deep copy is made here. A null
    // picture gives null.
    return Image::fromImage(picture);
}

namespace {

// Without a dictionary the value reads 0, and since the searches for the largest image need a
// strictly greater size, such an entry cannot win there.
double property(const kx::ns::Dictionary* properties, const char* key)
{
    if (!properties)
        return 0;
    return Tarnkit::RadoValue(properties->objectForKey(QLatin1String(key))).toDouble();
}

} // namespace

kx::ns::Ref<Image> CGImageSourceCreateImageAtIndex(const ImageSource* source, std::uint64_t index)
{
    return source ? source->imageAtIndex(index) : nullptr;
}

kx::ns::Ref<Image> CGImageSourceCreateThumbnailAtIndex(const ImageSource* source, std::uint64_t index,
                                                       const ThumbnailOptions& options)
{
    return source ? source->thumbnailAtIndex(index, options.maxPixelSize, options.withTransform) : nullptr;
}

std::uint64_t CGImageSourceLargestImage(const ImageSource* source)
{
    double bestWidth = 0;
    double bestHeight = 0;
    std::uint64_t best = 0;
    for (std::uint64_t i = 0; source && i < source->count(); ++i) {
        const auto properties = source->propertiesAtIndex(i);
        const double width = property(properties.get(), "PixelWidth");
        const double height = property(properties.get(), "PixelHeight");
        // Both sides must grow for an image to replace the best so far: after 100 x 100, one of
        // 200 x 80 is passed over. Of equal sizes the earlier stays.
        if (width > bestWidth && height > bestHeight) {
            bestWidth = width;
            bestHeight = height;
            best = i;
        }
    }
    return best;
}

std::uint64_t CGImageSourceLargestImageAndDimensions(const ImageSource* source, std::int64_t& orientation,
                                                     std::uint64_t& width, std::uint64_t& height)
{
    std::uint64_t best = 0;
    for (std::uint64_t i = 0; source && i < source->count(); ++i) {
        const auto properties = source->propertiesAtIndex(i);
        const std::int64_t turn = std::int64_t(property(properties.get(), "Orientation"));
        std::uint64_t w = std::uint64_t(property(properties.get(), "PixelWidth"));
        std::uint64_t h = std::uint64_t(property(properties.get(), "PixelHeight"));
        // Orientations 5 to 8 swap the axes, so an image stored as 400 x 300 with orientation 6
        // competes as 300 x 400.
        if (turn >= 5 && turn <= 8)
            std::swap(w, h);   // shown turned by a quarter
        // If no image beats the incoming width and height, all three references keep their values
        // and the result is 0.
        if (w > width && h > height) {
            width = w;
            height = h;
            orientation = turn;
            best = i;
        }
    }
    return best;
}

std::uint64_t CGImageSourceClosestMatchingSize(const ImageSource* source, const Foundation::NSSize& wanted)
{
    // An image wins only with a distance below this start value; if none is that near, index 0 is
    // returned.
    std::int64_t bestDistance = 120000;
    std::uint64_t best = 0;
    for (std::uint64_t i = 0; source && i < source->count(); ++i) {
        const auto properties = source->propertiesAtIndex(i);
        const std::int64_t width = std::int64_t(property(properties.get(), "PixelWidth"));
        const std::int64_t height = std::int64_t(property(properties.get(), "PixelHeight"));
        // The distance adds the differences in width and height. For a wanted 100 x 100, an image
        // of 128 x 128 scores 56 and one of 64 x 64 scores 72, so the larger is taken. A tie keeps
        // the earlier image, and fractions of the wanted size are cut off.
        const std::int64_t distance = std::llabs(std::int64_t(wanted.width) - width) + std::llabs(std::int64_t(wanted.height) - height);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

bool UTTypeIsLossyFormat(const QString& typeIdentifier)
{
    // The comparison is exact, so any identifier other than these three counts as not lossy.
    return typeIdentifier == QLatin1String("public.jpeg") || typeIdentifier == QLatin1String("public.jpeg-2000")
        || typeIdentifier == QLatin1String("public.heic");
}

} // namespace CoreGraphics

namespace CoreImage {

const kx::ns::Class* CIColorClass()
{
    return kx::ns::Class::named(QStringLiteral("CIColor"));
}

} // namespace CoreImage
