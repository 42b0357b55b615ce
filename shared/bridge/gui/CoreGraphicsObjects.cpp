/*
 * Implements the CoreGraphics objects on top of QImage and QImageReader. The factories check their
 * input and return null where an object cannot be made, so the constructors only store what they
 * are given. An image source either holds its pictures in memory or remembers a path and the
 * reader's image numbers; in both cases sizes are known from the start through property
 * dictionaries. Pixels of a file are read afresh on each request, through one shared decoding
 * method that full images and thumbnails both use.
 */
#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/core/RegularFileOpen.h"
#include "platform/foundation/Number.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace CoreGraphics {

namespace {

const kx::ns::Class* cgClass(const char* name)
{
    return kx::ns::Class::registerClass(QLatin1String(name), kx::ns::Class::NSObject());
}

} // namespace

ColorSpace::ColorSpace(int model, int components) : Object(cgClass("CGColorSpace")), m_model(model), m_components(components) {}

kx::ns::Ref<ColorSpace> ColorSpace::deviceGray() { return kx::ns::Ref<ColorSpace>::adopt(new ColorSpace(kCGColorSpaceModelMonochrome, 1)); }
kx::ns::Ref<ColorSpace> ColorSpace::deviceRGB() { return kx::ns::Ref<ColorSpace>::adopt(new ColorSpace(kCGColorSpaceModelRGB, 3)); }
kx::ns::Ref<ColorSpace> ColorSpace::deviceCMYK() { return kx::ns::Ref<ColorSpace>::adopt(new ColorSpace(kCGColorSpaceModelCMYK, 4)); }

QString ColorSpace::description() const
{
    static const char* const names[] = {"kCGColorSpaceDeviceGray", "kCGColorSpaceDeviceRGB", "kCGColorSpaceDeviceCMYK"};
    // The model is the index into the names, so their order has to follow the values of the model
    // constants, and a new model needs a name here.
    return QStringLiteral("<CGColorSpace> (%1)").arg(QLatin1String(names[m_model]));
}

BitmapContext::BitmapContext(QImage image, std::uint64_t bitsPerComponent, std::uint64_t bytesPerRow, std::uint32_t alphaInfo)
    : Object(cgClass("CGContext"))
    , m_image(std::move(image))
    , m_bitsPerComponent(bitsPerComponent)
    , m_bytesPerRow(bytesPerRow)
    , m_alphaInfo(alphaInfo)
{
}

// Chooses the QImage format that matches the colour space, depth and alpha flags, and returns null
// for a combination with no match. The given row length is only recorded; QImage sets its own
// stride, so a gray row of 5 bytes occupies 8 in memory.
kx::ns::Ref<BitmapContext> BitmapContext::create(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerComponent,
                                                 std::uint64_t bytesPerRow, const ColorSpace* space, std::uint32_t alphaInfo)
{
    // The pixel formats Quartz accepts for bitmap contexts.
    if (!space || width == 0 || height == 0 || width > 32768 || height > 32768)
        return nullptr;
    // Splits the combined flags: the low five bits hold the alpha kind and 0x100 marks
    // floating-point components. A value of 257 gives alpha 1 with floats.
    const std::uint32_t alpha = alphaInfo & 0x1f;
    const bool floats = alphaInfo & 0x100;
    QImage::Format format = QImage::Format_Invalid;
    switch (space->model()) {
    case kCGColorSpaceModelMonochrome:
        if (bitsPerComponent == 8 && alpha == 0 && !floats)
            format = QImage::Format_Grayscale8;
        else if (bitsPerComponent == 16 && alpha == 0 && !floats)
            format = QImage::Format_Grayscale16;
        break;
    case kCGColorSpaceModelRGB:
        // Alpha 1 is premultiplied alpha in the last component and 5 an ignored last component. 32
        // bits are taken only with the float flag, and 8 and 16 only without it.
        if (bitsPerComponent == 8 && !floats && alpha == 1)
            format = QImage::Format_RGBA8888_Premultiplied;
        else if (bitsPerComponent == 8 && !floats && alpha == 5)
            format = QImage::Format_RGBX8888;
        else if (bitsPerComponent == 16 && !floats && (alpha == 1 || alpha == 5))
            format = alpha == 1 ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBX64;
        else if (bitsPerComponent == 32 && floats && (alpha == 1 || alpha == 5))
            format = alpha == 1 ? QImage::Format_RGBA32FPx4_Premultiplied : QImage::Format_RGBX32FPx4;
        break;
    case kCGColorSpaceModelCMYK:
        if (bitsPerComponent == 8 && alpha == 0 && !floats)
            format = QImage::Format_RGB32;   // kept as RGB here: nothing reads CMYK pixels back
        break;
    default:
        break;
    }
    if (format == QImage::Format_Invalid)
        return nullptr;
    // The 32768 limit above keeps both casts within int. A failed allocation shows up as a null
    // image.
    QImage image(int(width), int(height), format);
    if (image.isNull())
        return nullptr;
    // QImage leaves new pixels uninitialised, so they are cleared before anyone draws or copies
    // them.
    image.fill(Qt::transparent);
    return kx::ns::Ref<BitmapContext>::adopt(new BitmapContext(std::move(image), bitsPerComponent, bytesPerRow, alphaInfo));
}

Color::Color(double r, double g, double b, double a) : Object(cgClass("CGColor")), m_rgba{r, g, b, a} {}

kx::ns::Ref<Color> Color::genericRGB(double red, double green, double blue, double alpha)
{
    return kx::ns::Ref<Color>::adopt(new Color(red, green, blue, alpha));
}

QString Color::description() const
{
    return QStringLiteral("<CGColor> [ (kCGColorSpaceGenericRGB) ] ( %1 %2 %3 %4 )").arg(m_rgba[0]).arg(m_rgba[1]).arg(m_rgba[2]).arg(m_rgba[3]);
}

Gradient::Gradient(QList<kx::ns::Ref<Color>> colors, QList<double> locations)
    : Object(cgClass("CGGradient")), m_colors(std::move(colors)), m_locations(std::move(locations))
{
}

kx::ns::Ref<Gradient> Gradient::create(const ColorSpace* space, QList<kx::ns::Ref<Color>> colors, QList<double> locations)
{
    // The number of locations is not compared with the number of colours here;
    // CGGradientCreateWithColors evens the two lists out before calling.
    if (!space || colors.isEmpty())
        return nullptr;
    return kx::ns::Ref<Gradient>::adopt(new Gradient(std::move(colors), std::move(locations)));
}

Image::Image(QImage image) : Object(cgClass("CGImage")), m_image(std::move(image)) {}

kx::ns::Ref<Image> Image::fromImage(const QImage& image)
{
    // A null picture is never wrapped, so callers need to test only the reference and not the
    // picture inside it.
    if (image.isNull())
        return nullptr;
    return kx::ns::Ref<Image>::adopt(new Image(image));
}

ImageSource::ImageSource(QList<kx::ns::Ref<kx::ns::Dictionary>> properties)
    : Object(cgClass("CGImageSource")), m_properties(std::move(properties))
{
}

// On its own this makes a source that can report sizes but has no pixels: with neither images nor
// reader numbers, decoded returns null for every index. The other two factories start from it and
// add the pixels' origin.
kx::ns::Ref<ImageSource> ImageSource::withProperties(QList<kx::ns::Ref<kx::ns::Dictionary>> properties)
{
    return kx::ns::Ref<ImageSource>::adopt(new ImageSource(std::move(properties)));
}

kx::ns::Ref<ImageSource> ImageSource::createWithPath(const QString& path)
{
    // The image reader would wait on a named pipe for good: only a regular
    // file is read.
    {
        QFile file;
        QString reason;
        if (!kx::openRegularFile(path, file, reason))
            return nullptr;
    }
    QImageReader reader(path);
    QList<kx::ns::Ref<kx::ns::Dictionary>> properties;
    QList<int> readerIndex;
    // Some formats report no count, or an error as a negative one; a single image is tried for
    // those.
    const int count = reader.imageCount() > 0 ? reader.imageCount() : 1;
    for (int i = 0; i < count; ++i) {
        // A new reader already stands at the first image. Jumping is kept for the later ones,
        // because formats that cannot jump would fail even for image 0.
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QSize size = reader.size();
        if (!size.isValid())
            continue;
        properties.append(kx::ns::Dictionary::make({{QStringLiteral("PixelWidth"), kx::ns::Number::withInteger(size.width())},
                                                    {QStringLiteral("PixelHeight"), kx::ns::Number::withInteger(size.height())}}));
        // Images without a valid size are left out, so the source's numbering can differ from the
        // reader's. If image 1 of three has no size, this list is {0, 2} and source index 1 reads
        // image 2. It must grow together with the properties.
        readerIndex.append(i);
    }
    if (properties.isEmpty())
        return nullptr;
    auto source = withProperties(std::move(properties));
    source->m_path = path;
    source->m_readerIndex = std::move(readerIndex);
    return source;
}

kx::ns::Ref<ImageSource> ImageSource::withImages(QList<QImage> images)
{
    QList<kx::ns::Ref<kx::ns::Dictionary>> properties;
    // Each picture gets an entry, even a null one with its size of 0 x 0, so that properties and
    // images keep the same index.
    for (const QImage& image : images)
        properties.append(kx::ns::Dictionary::make({{QStringLiteral("PixelWidth"), kx::ns::Number::withInteger(image.width())},
                                                    {QStringLiteral("PixelHeight"), kx::ns::Number::withInteger(image.height())}}));
    if (properties.isEmpty())
        return nullptr;
    auto source = withProperties(std::move(properties));
    source->m_images = std::move(images);
    return source;
}

// Produces one picture for imageAtIndex and thumbnailAtIndex. Images in memory are copied and
// passed to fitStored; a file is opened again and its reader passed to prepare before any pixels
// are read. Either function may be empty, and only the one for the source's kind is called.
kx::ns::Ref<Image> ImageSource::decoded(std::uint64_t index, const std::function<void(QImage&)>& fitStored,
                                        const std::function<bool(QImageReader&)>& prepare) const
{
    if (!m_images.isEmpty()) {
        if (index >= std::uint64_t(m_images.size()))
            return nullptr;
        QImage image = m_images.at(qsizetype(index));
        // Changes only the local copy. With the ratio at 1, later scaling and drawing count in
        // real pixels.
        image.setDevicePixelRatio(1.0);
        if (fitStored)
            fitStored(image);
        return Image::fromImage(image);
    }
    if (index >= std::uint64_t(m_readerIndex.size()))
        return nullptr;
    QImageReader reader(m_path);
    // Translates the source's index into the reader's own image number.
    const int wanted = m_readerIndex.at(qsizetype(index));
    if (wanted > 0 && !reader.jumpToImage(wanted))
        return nullptr;
    // The last point at which an image can be refused without the cost of decoding it.
    if (prepare && !prepare(reader))
        return nullptr;
    const QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return Image::fromImage(image);
}

kx::ns::Ref<Image> ImageSource::imageAtIndex(std::uint64_t index) const
{
    // With both functions empty, the picture comes at full size, and a file's orientation mark is
    // not applied.
    return decoded(index, {}, {});
}

namespace {

// The size whose longer side is at most `bound`, never larger than `size`.
QSize boundedSize(QSize size, std::uint64_t bound)
{
    const int longer = std::max(size.width(), size.height());
    if (bound == 0 || longer <= 0 || std::uint64_t(longer) <= bound)
        return size;
    // 4000 x 3000 with a bound of 1000 becomes 1000 x 750. Very thin images keep at least one
    // pixel: 5000 x 2 with a bound of 100 gives a height of 0.04, which is raised to 1.
    const double factor = double(bound) / double(longer);
    return QSize(std::max(1, int(std::lround(size.width() * factor))), std::max(1, int(std::lround(size.height() * factor))));
}

} // namespace

// Supplies one step for each kind of source: pictures in memory are scaled after copying, files
// through the reader while they are read. The transform applies to files only.
kx::ns::Ref<Image> ImageSource::thumbnailAtIndex(std::uint64_t index, std::uint64_t maxPixelSize, bool transform) const
{
    const auto fitStored = [maxPixelSize](QImage& image) {
        const QSize wanted = boundedSize(image.size(), maxPixelSize);
        // The wanted size already carries the proportions, rounding included, so Qt must not fit
        // it a second time.
        if (wanted != image.size())
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const auto prepare = [maxPixelSize, transform](QImageReader& reader) {
        // The scaled size is in the stored orientation; the transform follows it.
        reader.setAutoTransform(transform);
        const QSize stored = reader.size();
        const QSize scaled = boundedSize(stored, maxPixelSize);
        if (stored.isValid() && scaled != stored) {
            // A decoder that cannot scale while reading hands over the whole
            // image, which is then scaled at 32 bits per pixel: beyond the
            // reader's allocation limit that is refused, never attempted.
            const bool scalesWhileReading = reader.supportsOption(QImageIOHandler::ScaledSize);
            // Worked out in double because the product can pass the range of int, as 50000 x 50000
            // does. At 20000 x 10000 it is 800,000,000 bytes, about 763 MiB, to be compared with a
            // limit that Qt states in megabytes.
            const double decodedBytes = double(stored.width()) * double(stored.height()) * 4.0;
            if (!scalesWhileReading && decodedBytes > double(QImageReader::allocationLimit()) * 1024.0 * 1024.0)
                return false;
            reader.setScaledSize(scaled);
        }
        return true;
    };
    return decoded(index, fitStored, prepare);
}

kx::ns::Ref<kx::ns::Dictionary> ImageSource::propertiesAtIndex(std::uint64_t index) const
{
    // An index past the end gives null, which the size lookups in CoreGraphics.cpp read as 0.
    if (index >= std::uint64_t(m_properties.size()))
        return nullptr;
    return m_properties.at(qsizetype(index));
}

} // namespace CoreGraphics
