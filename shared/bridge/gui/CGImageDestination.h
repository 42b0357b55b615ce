// Image destinations of this machine: a file of a given type that takes one
// or more images with their property dictionaries and is written when it is
// finalised. PNG, JPEG, BMP, WebP and the other formats QtGui writes go
// through QImageWriter; TIFF goes through libtiff, which keeps LZW, the
// Software and HostComputer tags, several images in one file and 16-bit and
// floating-point samples.
//
// What the property dictionaries carry here:
// - "kCGImageDestinationLossyCompressionQuality" (0.0 … 1.0), for the lossy writers;
// - "{TIFF}" with "Compression" (5: LZW; TIFF only), "Software" and
//   "HostComputer", written as TIFF tags 305 and 316 and as PNG text chunks
//   of those names; the other formats carry none (QtGui writes no Exif);
// - "{JFIF}" with "IsProgressive": a progressive JPEG.
// Samples follow the image: an image of 16-bit components is written at 16
// bits by PNG and TIFF, one of float components at 32-bit float by TIFF (at
// 16 by PNG); everything else at 8.
#pragma once

#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Object.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace CoreGraphics {

class ImageDestination : public kx::ns::Object {
public:
    // Nil for a type no writer takes or a location that cannot take the file.
    static kx::ns::Ref<ImageDestination> create(const QString& path, const QString& type, std::uint64_t count);

    QString path() const { return m_path; }
    QString type() const { return m_type; }
    std::uint64_t count() const { return m_count; }
    // Images beyond the count are ignored, as ImageIO does.
    void addImage(const QImage& image, const kx::ns::Ref<kx::ns::Dictionary>& properties);
    std::uint64_t imagesAdded() const { return std::uint64_t(m_images.size()); }
    // Writes the file once; false when nothing was added, when it was already
    // written, or when writing failed (the partly written file is removed).
    bool finalize();

    // A fault for tests: while set, it answers whether the write of that
    // path fails after the file was begun.
    using WriteFault = std::function<bool(const QString& path)>;
    static void setWriteFaultForTesting(WriteFault fault);

private:
    ImageDestination(QString path, QString type, std::uint64_t count);
    bool writeTIFF() const;
    bool writeWithQt() const;

    struct Entry {
        QImage image;
        kx::ns::Ref<kx::ns::Dictionary> properties;
    };
    QString m_path;
    QString m_type;
    std::uint64_t m_count;
    QList<Entry> m_images;
    bool m_finalized = false;
};

// The identifiers of every type a destination can be made for, in the
// writers' order: QtGui's formats (those the type table knows), then TIFF.
QStringList CGImageDestinationCopyTypeIdentifiers();
kx::ns::Ref<ImageDestination> CGImageDestinationCreateWithURL(const QString& filePath, const QString& type,
                                                              std::uint64_t count);
void CGImageDestinationAddImage(ImageDestination* destination, const Image* image,
                                const kx::ns::Ref<kx::ns::Dictionary>& properties);
bool CGImageDestinationFinalize(ImageDestination* destination);

} // namespace CoreGraphics
