/*
 * Holds pixels either directly, as a bitmap, or through a list of bitmaps at several resolutions,
 * and turns both into Qt images, pixmaps, icons and files. The factories go through the private
 * tagged constructor, which checks the size in points, and then switch the object to a bitmap
 * where needed. Reading goes through bitmap(), which calls settle() first, so that drawing still
 * held by the graphics object reaches m_image. Choosing among representations is left to
 * BestRepresentation(), which toQImage() asks with a real scale and bitmap() with an impossible
 * one.
 */
#include "platform/ui/art/Picture.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/RGBSurface.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace kx::ui {

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kInchesPerMeter = 1 / 0.0254;

// Pixel counts compared with a little slack, so 16 points at scale 2 match a
// 32-pixel bitmap even when the product is 31.999….
bool covers(int pixels, double wanted)
{
    return pixels + 1e-6 >= wanted;
}

} // namespace

Picture::Picture(int width, int height) : m_width(width), m_height(height)
{
    makeBitmap(width, height);
}

Picture::Picture(ImageTag, int width, int height) : m_width(width), m_height(height), m_isImage(true)
{
    if (width < 1 || height < 1)
        throw kx::OutOfBoundsException(QStringLiteral("a picture of %1 × %2 points").arg(width).arg(height));
}

Picture::Picture(int width, int height, const QList<std::shared_ptr<Picture>>& representations)
    : Picture(ImageTag{}, width, height)
{
    for (const std::shared_ptr<Picture>& representation : representations)
        addRepresentation(representation);
}

// Defined here because the header only forward-declares the graphics and surface types, and the
// unique_ptr members need them complete to destroy them.
Picture::~Picture() = default;

void Picture::makeBitmap(int pixelWidth, int pixelHeight)
{
    if (pixelWidth < 1 || pixelHeight < 1)
        throw kx::OutOfBoundsException(QStringLiteral("a picture of %1 × %2 pixels").arg(pixelWidth).arg(pixelHeight));
    m_image = QImage(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    // Qt answers a null image when it cannot allocate the pixels.
    if (m_image.isNull())
        throw kx::RuntimeException(QStringLiteral("no memory for a picture of %1 × %2 pixels").arg(pixelWidth).arg(pixelHeight));
    // A new QImage has uninitialised pixels, so the clearing is what makes the bitmap transparent.
    m_image.fill(Qt::transparent);
}

std::shared_ptr<Picture> Picture::bitmapForScale(int width, int height, double scale)
{
    // Written as a negated test so that NaN falls back to 1 along with zero and negative scales.
    if (!(scale > 0))
        scale = 1;
    std::shared_ptr<Picture> picture(new Picture(ImageTag{}, width, height));
    picture->m_isImage = false;
    // Part pixels round up so the last point is fully backed: 17 points at 1.5 give 25.5, hence 26
    // pixels. The 1e-9 absorbs rounding noise: 100 × 1.1 comes out just above 110 and would
    // otherwise take 111.
    picture->makeBitmap(int(std::ceil(width * scale - 1e-9)), int(std::ceil(height * scale - 1e-9)));
    picture->m_scale = scale;
    picture->m_resolutionX = picture->m_resolutionY = kPointsPerInch * scale;
    return picture;
}

std::shared_ptr<Picture> Picture::fromQImage(const QImage& image, double scale)
{
    if (image.isNull())
        throw kx::NilObjectException(QStringLiteral("no image to make a picture of"));
    if (!(scale > 0))
        scale = image.devicePixelRatio();
    // 33 pixels at scale 2 are 16.5 points, which round to 17; a tiny image still gets 1 point, so
    // the constructor's size check passes.
    std::shared_ptr<Picture> picture(new Picture(ImageTag{}, std::max(1, int(std::lround(image.width() / scale))),
                                                 std::max(1, int(std::lround(image.height() / scale)))));
    picture->m_isImage = false;
    picture->m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The scale lives in m_scale only; bitmap() puts the ratio back on the copies it hands out.
    picture->m_image.setDevicePixelRatio(1);
    picture->m_scale = scale;
    picture->m_resolutionX = picture->m_resolutionY = kPointsPerInch * scale;
    return picture;
}

std::shared_ptr<Picture> Picture::fromQImages(int width, int height, const QList<QImage>& images)
{
    std::shared_ptr<Picture> picture(new Picture(ImageTag{}, width, height));
    // Each scale follows from the widths: for 16 points, images 16 and 32 pixels wide get scales 1
    // and 2. Heights are not compared.
    for (const QImage& image : images)
        picture->addRepresentation(fromQImage(image, image.width() / double(width)));
    return picture;
}

std::shared_ptr<Picture> Picture::Open(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw kx::IOException(QStringLiteral("cannot read the picture file %1").arg(path), ENOENT);
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        throw kx::UnsupportedFormatException(QStringLiteral("%1 is no picture that can be read: %2").arg(path, reader.errorString()));
    // Scale 1 is passed outright, so a device pixel ratio on the read image cannot change the size
    // in points.
    auto picture = fromQImage(image, 1);
    // The file's resolution is kept for saving; the pixels stay one per point.
    if (image.dotsPerMeterX() > 0)
        picture->m_resolutionX = image.dotsPerMeterX() / kInchesPerMeter;
    if (image.dotsPerMeterY() > 0)
        picture->m_resolutionY = image.dotsPerMeterY() / kInchesPerMeter;
    return picture;
}

void Picture::Save(const QString& path, Format format, int quality) const
{
    QImage image = bitmap();
    if (image.isNull())
        throw kx::NilObjectException(QStringLiteral("an image without representations cannot be saved"));
    // 72 dots per inch × 39.37 inches per metre is 2834.6, written as 2835.
    image.setDotsPerMeterX(int(std::lround(m_resolutionX * kInchesPerMeter)));
    image.setDotsPerMeterY(int(std::lround(m_resolutionY * kInchesPerMeter)));
    const char* type = format == Format::JPEG ? "jpeg" : format == Format::BMP ? "bmp" : "png";
    if (format != Format::PNG)
        image = image.convertToFormat(format == Format::JPEG ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    QImageWriter writer(path, type);
    if (format == Format::JPEG && quality >= 0)
        writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(image))
        throw kx::IOException(QStringLiteral("cannot write the picture file %1: %2").arg(path, writer.errorString()));
}

void Picture::setHorizontalResolution(double dpi)
{
    if (dpi > 0)
        m_resolutionX = dpi;
}

void Picture::setVerticalResolution(double dpi)
{
    if (dpi > 0)
        m_resolutionY = dpi;
}

std::shared_ptr<Picture> Picture::ImageAt(int index) const
{
    if (index < 0 || index >= m_representations.size())
        throw kx::OutOfBoundsException(QStringLiteral("image %1 of a picture with %2").arg(index).arg(m_representations.size()));
    return m_representations.at(index);
}

void Picture::addRepresentation(const std::shared_ptr<Picture>& representation)
{
    if (!m_isImage)
        throw kx::NilObjectException(QStringLiteral("a bitmap picture takes no representations"));
    if (!representation)
        throw kx::NilObjectException(QStringLiteral("no picture to add as a representation"));
    if (representation.get() == this)
        return;
    // Taking over an image's list keeps m_representations free of nested images, so
    // BestRepresentation() may read m_image directly. The list is copied as it is now; later
    // additions to that image don't show up here.
    if (representation->m_isImage)
        m_representations.append(representation->m_representations);
    else
        m_representations.append(representation);
}

std::shared_ptr<Picture> Picture::BestRepresentation(double width, double height, double scale) const
{
    if (!m_isImage)
        return std::const_pointer_cast<Picture>(weak_from_this().lock());
    // At 16 × 16 points and scale 2 the wish is 32 pixels each way: of 16, 32 and 64 the 32 wins.
    // At scale 5 the wish is 80, nothing covers it and the 64 is returned. Equal areas keep the
    // earlier entry.
    const double wantWidth = width * std::max(scale, 0.0);
    const double wantHeight = height * std::max(scale, 0.0);
    std::shared_ptr<Picture> best;     // smallest that covers
    std::shared_ptr<Picture> largest;
    for (const std::shared_ptr<Picture>& candidate : m_representations) {
        const QImage& image = candidate->m_image;
        const qint64 area = qint64(image.width()) * image.height();
        if (!largest || area > qint64(largest->m_image.width()) * largest->m_image.height())
            largest = candidate;
        if (covers(image.width(), wantWidth) && covers(image.height(), wantHeight)
            && (!best || area < qint64(best->m_image.width()) * best->m_image.height()))
            best = candidate;
    }
    return best ? best : largest;
}

void Picture::requireBitmap(const char* what) const
{
    if (m_isImage)
        throw kx::NilObjectException(QStringLiteral("a picture made of representations has no %1").arg(QLatin1String(what)));
}

kx::ui::Graphics& Picture::Graphics()
{
    requireBitmap("graphics");
    // The graphics object holds a pointer to m_image, so m_image must stay the same member for as
    // long as the graphics lives; settle() ends the painter but keeps the object.
    if (!m_graphics)
        m_graphics = std::make_unique<kx::ui::Graphics>(&m_image, m_scale);
    return *m_graphics;
}

kx::ui::RGBSurface& Picture::RGBSurface()
{
    requireBitmap("pixel surface");
    if (!m_surface)
        m_surface = std::make_unique<kx::ui::RGBSurface>(*this);
    return *m_surface;
}

void Picture::settle() const
{
    if (m_graphics)
        m_graphics->end();
}

QImage& Picture::pixels()
{
    settle();
    return m_image;
}

QImage Picture::bitmap() const
{
    if (m_isImage) {
        // No bitmap reaches 1e9 pixels a side, so this request falls through to the largest one.
        std::shared_ptr<Picture> largest = BestRepresentation(1e9, 1e9, 1);
        return largest ? largest->bitmap() : QImage();
    }
    settle();
    QImage copy = m_image;
    copy.setDevicePixelRatio(m_scale);
    return copy;
}

QImage Picture::toQImage(double scale) const
{
    if (!m_isImage)
        return bitmap();
    const std::shared_ptr<Picture> chosen = BestRepresentation(m_width, m_height, scale);
    if (!chosen)
        return {};
    QImage image = chosen->bitmap();
    // The ratio comes from the chosen bitmap, not from `scale`: 32 pixels for 16 points give 2
    // even when 1.5 was asked for, so the image keeps its size in points.
    image.setDevicePixelRatio(image.width() / double(m_width));
    return image;
}

QPixmap Picture::toQPixmap(double scale) const
{
    return QPixmap::fromImage(toQImage(scale));
}

QIcon Picture::toQIcon() const
{
    QIcon icon;
    if (!m_isImage) {
        icon.addPixmap(QPixmap::fromImage(bitmap()));
        return icon;
    }
    for (const std::shared_ptr<Picture>& representation : m_representations) {
        QImage image = representation->bitmap();
        image.setDevicePixelRatio(image.width() / double(m_width));
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace kx::ui
