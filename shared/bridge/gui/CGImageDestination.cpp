/*
 * Collects images for one file and writes them all at the end. A destination is created only for a
 * listed type and a writable folder, queues its images with their property dictionaries, and reads
 * those dictionaries when finalize runs. Finalize sends "public.tiff" to libtiff and other types
 * to QImageWriter, then removes the file if the write failed. The free functions at the end
 * forward to the class and tolerate null arguments. The test fault and libtiff's message handlers
 * are shared by the whole process.
 */
#include "shared/bridge/gui/CGImageDestination.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/UniformTypes.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <tiffio.h>

#include <cstring>
#include <memory>
#include <vector>

namespace CoreGraphics {

namespace {

const QString kTIFF = QStringLiteral("public.tiff");

// One fault serves all destinations. It starts as an empty std::function, which finalize tests for
// before calling it.
ImageDestination::WriteFault& writeFault()
{
    static ImageDestination::WriteFault fault;
    return fault;
}

// QtGui's writer format of a type identifier, empty when it writes none.
QByteArray qtFormatOf(const QString& type)
{
    // The search runs backwards: each format name is taken as a file extension and looked up in
    // the type table. The first match wins, so where "jpeg" and "jpg" share an identifier, the one
    // earlier in Qt's list is used.
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    for (const QByteArray& format : formats)
        if (kx::system::uti::identifierForExtension(QString::fromLatin1(format)) == type)
            return format;
    return {};
}

// A null dictionary gives null, so nested lookups such as "{JFIF}" and then "IsProgressive" can be
// chained without checks in between.
kx::ns::Ref<kx::ns::Dictionary> dictionaryFor(const kx::ns::Ref<kx::ns::Dictionary>& properties, const char* key)
{
    return properties ? kx::ns::refCast<kx::ns::Dictionary>(properties->objectForKey(QLatin1String(key))) : nullptr;
}

QString textFor(const kx::ns::Ref<kx::ns::Dictionary>& dictionary, const char* key)
{
    auto text = dictionary ? kx::ns::refCast<kx::ns::String>(dictionary->objectForKey(QLatin1String(key))) : nullptr;
    return text ? text->value() : QString();
}

kx::ns::Ref<kx::ns::Number> numberFor(const kx::ns::Ref<kx::ns::Dictionary>& dictionary, const char* key)
{
    return dictionary ? kx::ns::refCast<kx::ns::Number>(dictionary->objectForKey(QLatin1String(key))) : nullptr;
}

// Lets unique_ptr close the TIFF handle on every way out of writeTIFF, early returns included.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// libtiff reports through handlers of its own; the write's result says enough.
void quietTiffHandler(const char*, const char*, va_list) {}

// Writes one image as one directory of the open TIFF. The pixels are first brought to one of three
// RGBA layouts with straight alpha, so that rows can go to libtiff as they lie in memory and one
// set of tags describes them.
bool writeTiffImage(TIFF* tiff, const QImage& source, const kx::ns::Ref<kx::ns::Dictionary>& properties)
{
    const kx::ns::Ref<kx::ns::Dictionary> tags = dictionaryFor(properties, "{TIFF}");
    const kx::ns::Ref<kx::ns::Number> compression = numberFor(tags, "Compression");
    // Any other compression value, or none at all, gives an uncompressed file.
    const bool lzw = compression && compression->longLongValue() == COMPRESSION_LZW;
    // The samples follow the image's components: float, 16-bit or 8-bit.
    int bits = 8;
    QImage image;
    switch (source.format()) {
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
        bits = 32;
        image = source.convertToFormat(QImage::Format_RGBA32FPx4);
        break;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
        bits = 16;
        image = source.convertToFormat(QImage::Format_RGBA64);
        break;
    default:
        image = source.convertToFormat(QImage::Format_RGBA8888);
        break;
    }
    // Declares the fourth sample as alpha that is not multiplied into the colours. This must agree
    // with the formats chosen above; after a change to a premultiplied format, readers would show
    // wrong colours.
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    // The tags that describe the layout have to be set before the first scanline, because libtiff
    // sizes its buffers and strips from them.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(4));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, std::uint16_t(bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, std::uint16_t(bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT));
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, std::uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, std::uint16_t(ORIENTATION_TOPLEFT));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, std::uint16_t(lzw ? COMPRESSION_LZW : COMPRESSION_NONE));
    // The horizontal predictor stores differences between neighbouring integer samples, which
    // helps LZW; floating-point rows are compressed without it.
    if (lzw && bits != 32)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, std::uint16_t(PREDICTOR_HORIZONTAL));
    const QByteArray software = textFor(tags, "Software").toUtf8();
    const QByteArray host = textFor(tags, "HostComputer").toUtf8();
    if (!software.isEmpty())
        TIFFSetField(tiff, TIFFTAG_SOFTWARE, software.constData());
    if (!host.isEmpty())
        TIFFSetField(tiff, TIFFTAG_HOSTCOMPUTER, host.constData());
    // Comes after the size, sample and compression tags because libtiff works out the default
    // strip from them; 0 leaves the choice to the library.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    // Pixel bytes of one row, without any padding in QImage's stride: 100 pixels at 16 bits take
    // 100 * 4 * 2 = 800 bytes.
    const qsizetype rowBytes = qsizetype(image.width()) * 4 * (bits / 8);
    std::vector<unsigned char> row(static_cast<std::size_t>(rowBytes));
    for (int y = 0; y < image.height(); ++y) {
        // libtiff may change the buffer it is given (predictors), so each row is a copy.
        std::memcpy(row.data(), image.constScanLine(y), std::size_t(rowBytes));
        if (TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0) < 0)
            return false;
    }
    // Finishes this image's directory and leaves the handle ready for the next one, which lets
    // writeTIFF call this function once per image.
    return TIFFWriteDirectory(tiff) == 1;
}

} // namespace

ImageDestination::ImageDestination(QString path, QString type, std::uint64_t count)
    : Object(kx::ns::Class::registerClass(QStringLiteral("CGImageDestination"), kx::ns::Class::NSObject())),
      m_path(std::move(path)), m_type(std::move(type)), m_count(count)
{
}

// Replaces the fault for the whole process; passing an empty function clears it.
void ImageDestination::setWriteFaultForTesting(WriteFault fault)
{
    writeFault() = std::move(fault);
}

kx::ns::Ref<ImageDestination> ImageDestination::create(const QString& path, const QString& type, std::uint64_t count)
{
    if (count == 0 || path.isEmpty() || !CGImageDestinationCopyTypeIdentifiers().contains(type))
        return nullptr;
    // The file is written at the end; a folder that cannot take it refuses now.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // The path itself may name an existing file, but not a folder.
    if (!folder.isDir() || !folder.isWritable() || QFileInfo(path).isDir())
        return nullptr;
    return kx::ns::Ref<ImageDestination>::adopt(new ImageDestination(path, type, count));
}

void ImageDestination::addImage(const QImage& image, const kx::ns::Ref<kx::ns::Dictionary>& properties)
{
    // A null image is dropped and uses up none of the count. After finalize has begun its write,
    // the list is closed.
    if (m_finalized || image.isNull() || std::uint64_t(m_images.size()) >= m_count)
        return;
    m_images.append(Entry{image, properties});
}

bool ImageDestination::finalize()
{
    // An empty destination returns before the flag is set, so images can still be added and
    // finalised later.
    if (m_finalized || m_images.isEmpty())
        return false;
    // Set before writing, so a failed attempt counts as well: a second call returns false and does
    // not touch the file.
    m_finalized = true;
    bool written = m_type == kTIFF ? writeTIFF() : writeWithQt();
    // The fault is asked only after a successful write, so a test exercises the removal below on a
    // file that really exists.
    if (written && writeFault() && writeFault()(m_path))
        written = false;
    // What a failed write left goes beneath its folder, held: a link put
    // at the name goes as the link, a folder there stays.
    if (!written) {
        // Removal is best effort. Its result is dropped because the caller already gets false for
        // the failed write.
        if (const auto folder = kx::system::HeldFolder::open(QFileInfo(m_path).absolutePath()))
            (void)kx::system::removeOwnName(folder->descriptor(), QFileInfo(m_path).fileName());
    }
    return written;
}

bool ImageDestination::writeTIFF() const
{
    // libtiff keeps these handlers per process, so they stay in place after this write.
    TIFFSetErrorHandler(quietTiffHandler);
    TIFFSetWarningHandler(quietTiffHandler);
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(QFile::encodeName(m_path).constData(), "w"));
    if (!tiff)
        return false;
    // The first image that fails ends the loop. The handle is closed on return, before finalize
    // removes the file with the images already in it.
    for (const Entry& entry : m_images)
        if (!writeTiffImage(tiff.get(), entry.image, entry.properties))
            return false;
    return true;
}

bool ImageDestination::writeWithQt() const
{
    const QByteArray format = qtFormatOf(m_type);
    if (format.isEmpty())
        return false;
    // Only the first entry is written on this path; several images in one file are left to
    // writeTIFF.
    const Entry& entry = m_images.first();
    QImageWriter writer(m_path, format);
    // Maps 0.0 to 1.0 onto Qt's 0 to 100. The added half rounds instead of truncating: 0.29 *
    // 100.0 comes out just below 29 and would otherwise become 28. Without the property the writer
    // keeps its default quality.
    if (const kx::ns::Ref<kx::ns::Number> quality = numberFor(entry.properties, "kCGImageDestinationLossyCompressionQuality"))
        writer.setQuality(int(quality->doubleValue() * 100.0 + 0.5));
    if (const kx::ns::Ref<kx::ns::Number> progressive = numberFor(dictionaryFor(entry.properties, "{JFIF}"), "IsProgressive"))
        writer.setProgressiveScanWrite(progressive->boolValue());
    if (m_type == QLatin1String("public.png")) {
        const kx::ns::Ref<kx::ns::Dictionary> tags = dictionaryFor(entry.properties, "{TIFF}");
        for (const char* key : {"Software", "HostComputer"})
            if (const QString text = textFor(tags, key); !text.isEmpty())
                writer.setText(QLatin1String(key), text);
    }
    QImage image = entry.image;
    // PNG keeps 16 bits per component; float components are written at 16.
    if (image.format() == QImage::Format_RGBA32FPx4 || image.format() == QImage::Format_RGBA32FPx4_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGBA64);
    return writer.write(image);
}

QStringList CGImageDestinationCopyTypeIdentifiers()
{
    QStringList identifiers;
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    for (const QByteArray& format : formats) {
        // Several format names can share one identifier, so repeats are dropped. TIFF is skipped
        // here and appended once after the loop, which offers it whether or not QtGui has a TIFF
        // writer.
        const QString identifier = kx::system::uti::identifierForExtension(QString::fromLatin1(format));
        // Formats the type table does not know have no identifier to offer.
        if (identifier.startsWith(QLatin1String("dyn.")) || identifier == kTIFF || identifiers.contains(identifier))
            continue;
        identifiers.append(identifier);
    }
    identifiers.append(kTIFF);
    return identifiers;
}

kx::ns::Ref<ImageDestination> CGImageDestinationCreateWithURL(const QString& filePath, const QString& type,
                                                              std::uint64_t count)
{
    return ImageDestination::create(filePath, type, count);
}

void CGImageDestinationAddImage(ImageDestination* destination, const Image* image,
                                const kx::ns::Ref<kx::ns::Dictionary>& properties)
{
    if (destination && image)
        destination->addImage(image->image(), properties);
}

bool CGImageDestinationFinalize(ImageDestination* destination)
{
    // A null destination reports failure, like one whose write failed.
    return destination && destination->finalize();
}

} // namespace CoreGraphics
