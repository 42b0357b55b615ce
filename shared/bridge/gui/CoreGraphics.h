// CoreGraphics helpers: bitmap contexts, colours of the program, gradients,
// graphics state, and the choice of one image among the images of an image
// source. Functions whose names say Create, Make or copy give a reference the
// caller owns.
#pragma once

#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/core/Color.h"

#include <QImage>
#include <QList>

namespace CoreGraphics {

inline constexpr std::uint32_t kCGImageAlphaNone = 0;
inline constexpr std::uint32_t kCGImageAlphaPremultipliedLast = 1;
inline constexpr std::uint32_t kCGImageAlphaNoneSkipLast = 5;
inline constexpr std::uint32_t kCGImageAlphaOnly = 7;
inline constexpr std::uint32_t kCGBitmapFloatComponents = 256;

// Raises kx::NilObjectException (after a log line) when no context can be made.
kx::ns::Ref<BitmapContext> CGBitmapContextMake(std::uint64_t width, std::uint64_t height, const ColorSpace* colorSpace,
                                               std::uint64_t bitsPerComponent, bool alpha);
std::uint32_t CIImageAlphaOptimal(bool alpha);
kx::ns::Ref<Color> CGColorCreate(const kx::Color& color);
// A colour in the generic RGB colour space, components taken as given.
kx::ns::Ref<Color> CGColorCreateGenericRGB(double red, double green, double blue, double alpha);
// The RGB spaces by their names ("kCGColorSpaceSRGB", "kCGColorSpaceGenericRGB"); nil for any other name.
kx::ns::Ref<ColorSpace> CGColorSpaceCreateWithName(const QString& name);
kx::ns::Ref<Gradient> CGGradientCreateWithColors(const ColorSpace* colorSpace, const QList<kx::ns::Ref<Color>>& colors,
                                                 const QList<double>& locations);
void CGContextSaveGState(BitmapContext* context);
void CGContextRestoreGState(BitmapContext* context);
// A new image of what the bitmap holds now (a copy: later drawing into the
// context leaves it as it is), owned by the caller; nil for no context.
kx::ns::Ref<Image> CGBitmapContextCreateImage(BitmapContext* context);
// A new image of the picture, owned by the caller.
kx::ns::Ref<Image> copyCGImageInstance(const QImage& picture);

// An image source on the file at the path (a file URL's path): an icns file
// through the program's registered icns reader, anything else through QtGui;
// nil when no image reads there. Not in the fuzz tree.
kx::ns::Ref<ImageSource> CGImageSourceCreateWithURL(const QString& filePath);
kx::ns::Ref<Image> CGImageSourceCreateImageAtIndex(const ImageSource* source, std::uint64_t index);

// The thumbnail options the program uses (kCGImageSourceCreateThumbnailFromImageAlways,
// kCGImageSourceCreateThumbnailWithTransform, kCGImageSourceThumbnailMaxPixelSize);
// thumbnails are always made from the image itself.
struct ThumbnailOptions {
    bool fromImageAlways = true;
    bool withTransform = false;
    std::uint64_t maxPixelSize = 0;   // 0: the image's own size
};
kx::ns::Ref<Image> CGImageSourceCreateThumbnailAtIndex(const ImageSource* source, std::uint64_t index,
                                                       const ThumbnailOptions& options);

std::uint64_t CGImageSourceLargestImage(const ImageSource* source);
// `orientation`, `width` and `height` go in as the values to beat (callers set
// them to 0) and come out as the winner's orientation and displayed size.
std::uint64_t CGImageSourceLargestImageAndDimensions(const ImageSource* source, std::int64_t& orientation,
                                                     std::uint64_t& width, std::uint64_t& height);
std::uint64_t CGImageSourceClosestMatchingSize(const ImageSource* source, const Foundation::NSSize& wanted);
bool UTTypeIsLossyFormat(const QString& typeIdentifier);

} // namespace CoreGraphics

namespace CoreImage {
// The CIColor class; nil where the runtime has none (as here).
const kx::ns::Class* CIColorClass();
} // namespace CoreImage
