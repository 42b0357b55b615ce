// Quartz objects of this machine, over QtGui: colour spaces, bitmap contexts
// (a QImage that the context draws into), colours, gradients, images and
// image sources (the images of one file with their properties). Made by the
// CoreGraphics functions; each holds one reference for its maker.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Object.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QImageReader;

namespace CoreGraphics {

enum CGColorSpaceModel { kCGColorSpaceModelMonochrome = 0, kCGColorSpaceModelRGB = 1, kCGColorSpaceModelCMYK = 2 };

class ColorSpace : public kx::ns::Object {
public:
    static kx::ns::Ref<ColorSpace> deviceGray();
    static kx::ns::Ref<ColorSpace> deviceRGB();
    static kx::ns::Ref<ColorSpace> deviceCMYK();
    int model() const { return m_model; }
    int numberOfComponents() const { return m_components; }
    QString description() const override;

private:
    ColorSpace(int model, int components);
    int m_model;
    int m_components;
};

class BitmapContext : public kx::ns::Object {
public:
    // Nil for a combination Quartz refuses.
    static kx::ns::Ref<BitmapContext> create(std::uint64_t width, std::uint64_t height, std::uint64_t bitsPerComponent,
                                             std::uint64_t bytesPerRow, const ColorSpace* space, std::uint32_t alphaInfo);
    std::uint64_t bytesPerRow() const { return m_bytesPerRow; }
    std::uint32_t alphaInfo() const { return m_alphaInfo; }
    std::uint64_t bitsPerComponent() const { return m_bitsPerComponent; }
    QImage& image() { return m_image; }
    int savedStates() const { return m_saved; }
    void saveGState() { ++m_saved; }
    void restoreGState() { if (m_saved > 0) --m_saved; }

private:
    BitmapContext(QImage image, std::uint64_t bitsPerComponent, std::uint64_t bytesPerRow, std::uint32_t alphaInfo);
    QImage m_image;
    std::uint64_t m_bitsPerComponent;
    std::uint64_t m_bytesPerRow;
    std::uint32_t m_alphaInfo;
    int m_saved = 0;
};

class Color : public kx::ns::Object {
public:
    static kx::ns::Ref<Color> genericRGB(double red, double green, double blue, double alpha);
    double red() const { return m_rgba[0]; }
    double green() const { return m_rgba[1]; }
    double blue() const { return m_rgba[2]; }
    double alpha() const { return m_rgba[3]; }
    QString description() const override;

private:
    Color(double r, double g, double b, double a);
    double m_rgba[4];
};

class Gradient : public kx::ns::Object {
public:
    static kx::ns::Ref<Gradient> create(const ColorSpace* space, QList<kx::ns::Ref<Color>> colors, QList<double> locations);
    const QList<kx::ns::Ref<Color>>& colors() const { return m_colors; }
    const QList<double>& locations() const { return m_locations; }

private:
    Gradient(QList<kx::ns::Ref<Color>> colors, QList<double> locations);
    QList<kx::ns::Ref<Color>> m_colors;
    QList<double> m_locations;
};

class Image : public kx::ns::Object {
public:
    static kx::ns::Ref<Image> fromImage(const QImage& image);
    const QImage& image() const { return m_image; }
    std::uint64_t width() const { return std::uint64_t(m_image.width()); }
    std::uint64_t height() const { return std::uint64_t(m_image.height()); }

private:
    explicit Image(QImage image);
    QImage m_image;
};

// The images of one file: each with its properties ("PixelWidth",
// "PixelHeight", "Orientation").
class ImageSource : public kx::ns::Object {
public:
    // Every image QtGui can read from the file; nil when it reads none.
    static kx::ns::Ref<ImageSource> createWithPath(const QString& path);
    // A source of images already decoded (an icns file read by the program's
    // own reader); nil when the list is empty.
    static kx::ns::Ref<ImageSource> withImages(QList<QImage> images);
    // A source of the given property dictionaries.
    static kx::ns::Ref<ImageSource> withProperties(QList<kx::ns::Ref<kx::ns::Dictionary>> properties);
    std::uint64_t count() const { return std::uint64_t(m_properties.size()); }
    // CGImageSourceCopyPropertiesAtIndex: nil beyond the end.
    kx::ns::Ref<kx::ns::Dictionary> propertiesAtIndex(std::uint64_t index) const;
    // CGImageSourceCreateImageAtIndex: the decoded image, nil beyond the end,
    // for a source without a file, or when decoding fails (an image beyond
    // QtGui's allocation limit among them).
    kx::ns::Ref<Image> imageAtIndex(std::uint64_t index) const;
    // CGImageSourceCreateThumbnailAtIndex, always from the image itself: its
    // longer side at most maxPixelSize (0: no bound), never enlarged, with
    // the file's orientation applied when `transform`. Decoders that can
    // scale while reading (JPEG) do, so a large photo is never decoded whole.
    // Nil as imageAtIndex.
    kx::ns::Ref<Image> thumbnailAtIndex(std::uint64_t index, std::uint64_t maxPixelSize, bool transform) const;

private:
    explicit ImageSource(QList<kx::ns::Ref<kx::ns::Dictionary>> properties);
    // The entry's image, nil beyond the end or when decoding fails: a stored
    // image is handed to `fitStored` first, and the file's reader, at the
    // entry, to `prepare`, which may refuse it (false: nil).
    kx::ns::Ref<Image> decoded(std::uint64_t index, const std::function<void(QImage&)>& fitStored,
                               const std::function<bool(QImageReader&)>& prepare) const;
    QList<kx::ns::Ref<kx::ns::Dictionary>> m_properties;
    QString m_path;
    QList<QImage> m_images;
    // The reader's image number of each entry (unreadable images are skipped).
    QList<int> m_readerIndex;
};

} // namespace CoreGraphics
