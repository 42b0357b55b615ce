#include "app/tools/icons/icnsElement.h"

#include "app/tools/icons/Jpeg2000Decoder.h"

#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/core/RuntimeException.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

#include <array>

namespace {

struct TypeRow {
    const char* type;
    icnsElement::formatValues format;
    int points;
    double multiplier;
};

using F = icnsElement::formatValues;

constexpr std::array<TypeRow, 26> kTypes{{
    {"icp4", F::png, 16, 1},     {"ic04", F::argb, 16, 1},    {"is32", F::classic, 16, 1},
    {"ics#", F::classic, 16, 1}, {"ics4", F::classic, 16, 1}, {"ics8", F::classic, 16, 1},
    {"ic11", F::png, 16, 2},     {"icsb", F::argb, 18, 1},    {"icsB", F::png, 18, 2},
    {"ic05", F::argb, 32, 1},    {"icp5", F::png, 32, 1},     {"il32", F::classic, 32, 1},
    {"ICN#", F::classic, 32, 1}, {"icl8", F::classic, 32, 1}, {"ic12", F::png, 32, 2},
    {"ih32", F::classic, 48, 1}, {"ich#", F::classic, 48, 1}, {"ich8", F::classic, 48, 1},
    {"icp6", F::png, 64, 1},     {"it32", F::classic, 128, 1}, {"ic07", F::png, 128, 1},
    {"ic13", F::png, 128, 2},    {"ic08", F::png, 256, 1},    {"ic14", F::png, 256, 2},
    {"ic09", F::png, 512, 1},    {"ic10", F::png, 512, 2},
}};

const TypeRow* row(const QString& type)
{
    for (const TypeRow& r : kTypes) {
        if (type == QLatin1String(r.type))
            return &r;
    }
    return nullptr;
}

bool startsWithPNGSignature(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray::fromHex("89504E47"));
}

// Reads bytes in order; past the end it gives 0, so truncated data stays inside
// its block and every loop stays bounded by the pixel count.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& bytes, qsizetype start = 0) : m_bytes(bytes), m_pos(start) {}
    quint8 next() { return m_pos < m_bytes.size() ? quint8(m_bytes[m_pos++]) : 0; }

private:
    const QByteArray& m_bytes;
    qsizetype m_pos;
};

void writePlaneRows(QByteArray& out, const QImage& picture, int shift)
{
    const int w = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        // One literal run per row; rows wider than 128 pixels are split into runs
        // of at most 128, since a control byte above 127 would mean a repeat run.
        for (int x = 0; x < w; x += 128) {
            const int count = std::min(128, w - x);
            out.append(char(count - 1));
            for (int i = 0; i < count; ++i)
                out.append(char((line[x + i] >> shift) & 0xFF));
        }
    }
}

} // namespace

void icnsElement::setIdentifier(const QString& value)
{
    midentifier = value;
    if (value.endsWith(QLatin1String("32")) && value.size() >= 2)
        maskIdentifier = value.mid(1, 1) + QLatin1String("8mk");
}

double icnsElement::multiplier() const
{
    const TypeRow* r = row(midentifier);
    return r ? r->multiplier : 1.0;
}

Foundation::NSSize icnsElement::pointSize() const
{
    const TypeRow* r = row(midentifier);
    const double points = r ? r->points : 0;
    return Foundation::NSSize{points, points};
}

icnsElement::formatValues icnsElement::dataFormat() const
{
    const TypeRow* r = row(midentifier);
    return r ? r->format : formatValues::classic;
}

bool icnsElement::shouldBePNG() const
{
    return dataFormat() == formatValues::png;
}

bool icnsElement::dataIsPNG() const
{
    return data && startsWithPNGSignature(data.bytes(0, std::min<qsizetype>(4, data.size())));
}

std::shared_ptr<icnsElement> icnsElement::clone() const
{
    auto copy = std::make_shared<icnsElement>();
    copy->data = data;
    copy->midentifier = midentifier;
    copy->image = image;
    copy->maskData = maskData;
    copy->maskIdentifier = maskIdentifier;
    return copy;
}

QImage icnsElement::qimage() const
{
    if (!image)
        return {};
    const auto* native = kx::ns::objectCast<const CoreGraphics::Image>(image->ptrValue());
    return native ? native->image() : QImage();
}

void icnsElement::setImage(const QImage& picture)
{
    if (picture.isNull()) {
        image = std::make_shared<Foundation::CGImage>();
        return;
    }
    auto native = CoreGraphics::Image::fromImage(picture);
    image = std::make_shared<Foundation::CGImage>(native.get(), true);
}

void icnsElement::copyAsPicture() const
{
    if (!image)
        throw kx::NilObjectException("icnsElement.copyAsPicture: the element has no image");
    QImage picture(int(image->width()), int(image->height()), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    const QImage source = qimage();
    if (!source.isNull())
        picture = source.convertToFormat(QImage::Format_ARGB32);
    QGuiApplication::clipboard()->setImage(picture);
}

int icnsElement::decodeSize(const QString& type)
{
    static const QHash<QString, int> sizes = {
        {"icp4", 16}, {"ic04", 16},  {"is32", 16},  {"ics#", 16},  {"ics4", 16},  {"ics8", 16},
        {"icsb", 18}, {"ic11", 32},  {"ic05", 32},  {"icp5", 32},  {"il32", 32},  {"ICN#", 32},
        {"icl8", 32}, {"icsB", 36},  {"ih32", 48},  {"ich#", 48},  {"ich8", 48},  {"ic12", 64},
        {"icp6", 64}, {"it32", 128}, {"ic07", 128}, {"ic13", 256}, {"ic08", 256}, {"ic14", 512},
        {"ic09", 512}, {"ic10", 1024},
    };
    return sizes.value(type, 0);
}

void icnsElement::dataToImage()
{
    if (!data)
        return;
    const QByteArray bytes = data.toByteArray();
    if (bytes.size() < 4)
        throw kx::OutOfBoundsException("icnsElement.dataToImage: the element data is shorter than four bytes");
    if (startsWithPNGSignature(bytes)) {
        QImage picture;
        picture.loadFromData(bytes, "PNG");
        setImage(picture);
        return;
    }
    // JPEG 2000 (as other tools write the large types) is read, never written.
    if (Jpeg2000Decoder::isJpeg2000(bytes)) {
        setImage(Jpeg2000Decoder::decode(bytes));
        return;
    }
    const int size = decodeSize(midentifier);
    if (size == 0)
        return;
    setImage(decomposeByteRunData(data, maskData, std::uint32_t(size)));
}

QImage icnsElement::decomposeByteRunData(const kx::MemoryBlock& data, const kx::MemoryBlock& maskData,
                                         std::uint32_t size)
{
    const int n = int(size);
    const qsizetype count = qsizetype(n) * n;
    QImage picture(n, n, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    const QByteArray bytes = data ? data.toByteArray() : QByteArray();
    const bool argbHeader = bytes.startsWith("ARGB");
    auto* pixels = reinterpret_cast<QRgb*>(picture.bits());   // ARGB32 rows are packed: n × 4 bytes each

    if (bytes.size() == 4 * count || (argbHeader && bytes.size() == 4 + 4 * count)) {
        ByteReader in(bytes, argbHeader ? 4 : 0);
        for (qsizetype i = 0; i < count; ++i) {
            const quint8 a = in.next(), r = in.next(), g = in.next(), b = in.next();
            pixels[i] = qRgba(r, g, b, a);
        }
    } else {
        qsizetype start = 0;
        int planes = 3;
        if (argbHeader) {
            start = 4;
            planes = 4;
        } else if (bytes.size() >= 4 && bytes.startsWith(QByteArray(4, '\0'))) {
            start = 4;
        }
        // Plane order: opacity (four planes only), red, green, blue.
        static constexpr int shifts4[] = {24, 16, 8, 0};
        static constexpr int shifts3[] = {16, 8, 0};
        const int* shifts = planes == 4 ? shifts4 : shifts3;
        for (qsizetype i = 0; i < count; ++i)
            pixels[i] = planes == 4 ? 0 : 0xFF000000u;
        ByteReader in(bytes, start);
        for (int plane = 0; plane < planes; ++plane) {
            const int shift = shifts[plane];
            qsizetype done = 0;
            while (done < count) {
                const quint8 c = in.next();
                const bool repeat = c >= 128;
                const int run = repeat ? c - 125 : c + 1;
                const quint8 value = repeat ? in.next() : 0;
                for (int k = 0; k < run; ++k) {
                    const quint8 v = repeat ? value : in.next();
                    // Pixels of a run that overshoots the plane are read and dropped.
                    if (done < count)
                        pixels[done] |= QRgb(v) << shift;
                    ++done;
                }
            }
        }
    }

    if (maskData) {
        const QByteArray mask = maskData.toByteArray();
        ByteReader in(mask);
        for (qsizetype i = 0; i < count; ++i)
            pixels[i] = (pixels[i] & 0x00FFFFFFu) | (QRgb(in.next()) << 24);
    }
    return picture;
}

void icnsElement::imageToData()
{
    if (!image)
        throw kx::NilObjectException("icnsElement.imageToData: the element has no image");
    const formatValues format = dataFormat();
    if (format == formatValues::png) {
        data = imageToPNGData();
        return;
    }
    const int w = int(image->width());
    const int h = int(image->height());
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    const QImage source = qimage();
    if (!source.isNull())
        picture = source.convertToFormat(QImage::Format_ARGB32);

    QByteArray out;
    out.reserve(4096);
    if (w >= 128)
        out.append(QByteArray(4, '\0'));
    if (format == formatValues::argb) {
        out.append("ARGB");
        writePlaneRows(out, picture, 24);
    }
    writePlaneRows(out, picture, 16);
    writePlaneRows(out, picture, 8);
    writePlaneRows(out, picture, 0);
    data = kx::MemoryBlock::fromBytes(out);

    if (format == formatValues::classic) {
        QByteArray mask;
        mask.reserve(qsizetype(w) * h);
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < w; ++x)
                mask.append(char(qAlpha(line[x])));
        }
        maskData = kx::MemoryBlock::fromBytes(mask);
    }
}

kx::MemoryBlock icnsElement::imageToPNGData() const
{
    if (!image)
        throw kx::NilObjectException("icnsElement.imageToPNGData: the element has no image");
    QByteArray bytes;
    const QImage picture = qimage();
    if (!picture.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    return kx::MemoryBlock::fromBytes(bytes);
}
