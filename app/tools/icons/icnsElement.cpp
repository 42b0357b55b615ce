/*
 * Converts one icon element between its stored bytes and a picture. The identifier selects table
 * rows that give the point size, the encoding and the layout of packed bitmaps. Decoding trusts
 * signatures in the bytes first and falls back on the identifier; encoding goes by the identifier
 * alone. The two sides, data with maskData and image, are not kept in step automatically: after
 * setImage, imageToData must run before data reflects the new picture.
 */
#include "app/tools/icons/icnsElement.h"

#include "app/tools/icons/Jpeg2000Decoder.h"

#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/core/RuntimeException.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

#include <array>
#include <climits>

namespace {

// Points times multiplier is the side in pixels: ic11 is 16 points at 2, so 32 pixels, the number
// decodeSize holds for it.
struct TypeRow {
    const char* type;
    icnsElement::formatValues format;
    int points;
    double multiplier;
};

using F = icnsElement::formatValues;

// A type added here also needs its pixel side in decodeSize, or byte-run data of that type is not
// decoded, and a row in kBitmaps if its pixels are packed.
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

// Null for an unlisted type; the accessors then answer 0 points, multiplier 1.0 and the classic
// format.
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
    // A reference, so the array must outlive the reader.
    const QByteArray& m_bytes;
    qsizetype m_pos;
};

// Writes one colour or opacity channel, picked by shift, in the run format that
// decomposeByteRunData reads. No repeats are sought, so the output is slightly larger than the raw
// plane: a row of 16 pixels becomes the control byte 15 and 16 values, a row of 256 two runs that
// each start with 127.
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

// Layout of a packed bitmap type: width, height and bits per pixel, with the type that holds its
// mask.
struct BitmapRow {
    const char* type;
    icnsElement::Bitmap bitmap;
    const char* maskType;   // the 1-bit type of the same size
};

constexpr std::array<BitmapRow, 12> kBitmaps{{
    {"icm#", {16, 12, 1}, "icm#"}, {"icm4", {16, 12, 4}, "icm#"}, {"icm8", {16, 12, 8}, "icm#"},
    {"ics#", {16, 16, 1}, "ics#"}, {"ics4", {16, 16, 4}, "ics#"}, {"ics8", {16, 16, 8}, "ics#"},
    {"ICN#", {32, 32, 1}, "ICN#"}, {"icl4", {32, 32, 4}, "ICN#"}, {"icl8", {32, 32, 8}, "ICN#"},
    {"ich#", {48, 48, 1}, "ich#"}, {"ich4", {48, 48, 4}, "ich#"}, {"ich8", {48, 48, 8}, "ich#"},
}};

const BitmapRow* bitmapRow(const QString& type)
{
    for (const BitmapRow& r : kBitmaps) {
        if (type == QLatin1String(r.type))
            return &r;
    }
    return nullptr;
}

// The 16-colour palette: white, yellow, orange, red, magenta, purple, blue,
// cyan, green, dark green, brown, tan, then three grays and black.
constexpr std::array<QRgb, 16> kPalette16{{
    0xFFFFFFFF, 0xFFFCF305, 0xFFFF6402, 0xFFDD0806, 0xFFF20884, 0xFF4600A5, 0xFF0000D4, 0xFF02ABEA,
    0xFF1FB714, 0xFF006411, 0xFF562C05, 0xFF90713A, 0xFFC0C0C0, 0xFF808080, 0xFF404040, 0xFF000000,
}};

// The 256-colour palette: the 6 x 6 x 6 cube of the levels FF, CC, 99, 66,
// 33 and 00 (red slowest, from white on) without its last entry, black;
// then ten levels each of red, green, blue and gray that the cube lacks
// (EE, DD, BB, AA, 88, 77, 55, 44, 22, 11); black last.
std::array<QRgb, 256> makePalette256()
{
    // The cube fills 0 to 214 and the four ramps 215 to 254, which leaves 255 for black. Stored
    // pixels are indices into this order, so changing it would recolour existing icons.
    std::array<QRgb, 256> colours{};
    int i = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6 && i < 215; ++b)
                colours[std::size_t(i++)] = qRgb(255 - 51 * r, 255 - 51 * g, 255 - 51 * b);
    static constexpr int ramp[] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (int v : ramp)
        colours[std::size_t(i++)] = qRgb(v, 0, 0);
    for (int v : ramp)
        colours[std::size_t(i++)] = qRgb(0, v, 0);
    for (int v : ramp)
        colours[std::size_t(i++)] = qRgb(0, 0, v);
    for (int v : ramp)
        colours[std::size_t(i++)] = qRgb(v, v, v);
    colours[255] = qRgb(0, 0, 0);
    return colours;
}

// Bit or nibble or byte `index` of a packed bitmap of that depth, most
// significant first; 0 past the end.
int packedValue(const QByteArray& bytes, qsizetype start, qsizetype index, int depth)
{
    // At depth 4, index 3 starts at bit 12: byte 1, shift 0, the low nibble. At depth 1, index 10
    // is in byte 1 with shift 5.
    const qsizetype bit = index * depth;
    const qsizetype at = start + bit / 8;
    if (at >= bytes.size())
        return 0;
    const int shift = 8 - depth - int(bit % 8);
    return (quint8(bytes[at]) >> shift) & ((1 << depth) - 1);
}

// The inverse of packedValue, padded with zero bits to a whole byte: 1, 0, 1 at depth 1 give A0.
// Values are merged by OR without masking, so each must fit in depth bits or it spills into its
// neighbour.
QByteArray packValues(const QList<int>& values, int depth)
{
    QByteArray out((values.size() * depth + 7) / 8, '\0');
    for (qsizetype i = 0; i < values.size(); ++i) {
        const qsizetype bit = i * depth;
        out[bit / 8] = char(quint8(out[bit / 8]) | (values[i] << (8 - depth - int(bit % 8))));
    }
    return out;
}

// Searches the whole palette for the smallest squared RGB distance; opacity is ignored. On a tie
// the lower index wins, and the largest possible distance, 195075, fits an int.
int nearestColour(int depth, QRgb colour)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < (1 << depth); ++i) {
        const QRgb c = icnsElement::systemColour(depth, i);
        const int dr = qRed(c) - qRed(colour), dg = qGreen(c) - qGreen(colour), db = qBlue(c) - qBlue(colour);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

// Callers test depth to learn whether the type is a packed bitmap at all.
icnsElement::Bitmap icnsElement::bitmapOf(const QString& type)
{
    const BitmapRow* r = bitmapRow(type);
    return r ? r->bitmap : Bitmap{};
}

// Gives ics# for ics8, but nothing for ics# itself, which carries its own mask.
QString icnsElement::bitMaskTypeOf(const QString& type)
{
    const BitmapRow* r = bitmapRow(type);
    return r && r->bitmap.depth > 1 ? QString::fromLatin1(r->maskType) : QString();
}

QRgb icnsElement::systemColour(int depth, int index)
{
    // Built once, on the first call.
    static const std::array<QRgb, 256> palette256 = makePalette256();
    if (depth == 4)
        return kPalette16[std::size_t(index & 0x0F)];
    return palette256[std::size_t(index & 0xFF)];
}

// The colour types ending in 32 keep opacity in a separate element named after their second
// letter: is32 goes with s8mk, it32 with t8mk. Other identifiers leave maskIdentifier as it was.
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

// Zero for types that are not in the table, which is how IcnsImageReader recognises elements
// without a picture.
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

// Looks at the actual bytes, whereas shouldBePNG goes by the type; the two can differ.
bool icnsElement::dataIsPNG() const
{
    return data && startsWithPNGSignature(data.bytes(0, std::min<qsizetype>(4, data.size())));
}

// The image object is shared between both elements. setImage puts a new object in place instead of
// altering the old one, so a later setImage on one does not show in the other.
std::shared_ptr<icnsElement> icnsElement::clone() const
{
    auto copy = std::make_shared<icnsElement>();
    copy->data = data;
    copy->midentifier = midentifier;
    copy->image = image;
    copy->maskData = maskData;
    copy->maskIdentifier = maskIdentifier;
    copy->sharedMask = sharedMask;
    return copy;
}

QImage icnsElement::qimage() const
{
    if (!image)
        return {};
    const auto* native = kx::ns::objectCast<const CoreGraphics::Image>(image->ptrValue());
    return native ? native->image() : QImage();
}

// A null picture is stored as an empty CGImage, not as a null pointer. After a failed decoding
// image is therefore set, and code that decodes only when image is null, as IcnsImageReader does,
// does not try again.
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
    // Stays as the result when the image has no readable bitmap, so the clipboard gets a
    // transparent picture of the same size.
    picture.fill(Qt::transparent);
    const QImage source = qimage();
    if (!source.isNull())
        picture = source.convertToFormat(QImage::Format_ARGB32);
    QGuiApplication::clipboard()->setImage(picture);
}

// The side in pixels for byte-run data; 0 for a type it does not know, which makes dataToImage
// leave image alone.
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

// Without mask data an indexed bitmap comes out opaque.
void icnsElement::dataToImage()
{
    dataToImage(QByteArray());
}

// Tries PNG and JPEG 2000 by signature before the type has a say, because a type can hold either
// kind of data. Then come packed bitmaps, and byte-run planes last. An element without data is
// left unchanged, while data under four bytes throws.
void icnsElement::dataToImage(const QByteArray& bitMaskData)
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
    // A bitmap is never longer than its pixels packed; longer data is byte-run
    // planes, as this program wrote these types before it knew their bitmaps.
    if (const Bitmap bitmap = bitmapOf(midentifier); bitmap.depth) {
        // For ics#, 256 pixels take 32 bytes of icon and 32 of mask, so full is 64. For ics8, full
        // is 256 and the mask comes from elsewhere.
        const qsizetype pixels = qsizetype(bitmap.width) * bitmap.height;
        const qsizetype bits = (pixels * bitmap.depth + 7) / 8;
        const qsizetype maskBytes = (pixels + 7) / 8;
        const qsizetype full = bitmap.depth == 1 ? 2 * bits : bits;
        if (bytes.size() <= full) {
            // A 1-bit element carries its mask behind its icon; an indexed
            // one takes the mask of the 1-bit element of its size, and is
            // opaque without one.
            const QByteArray& mask = bitmap.depth == 1 ? bytes : bitMaskData;
            // In both cases the mask lies behind the icon bits of a 1-bit element, so those are
            // skipped.
            const qsizetype maskStart = bitmap.depth == 1 ? bits : maskBytes;
            // A mask too short to cover the bitmap is ignored as a whole.
            const bool masked = mask.size() >= maskStart + maskBytes;
            QImage picture(bitmap.width, bitmap.height, QImage::Format_ARGB32);
            auto* out = reinterpret_cast<QRgb*>(picture.bits());
            for (qsizetype i = 0; i < pixels; ++i) {
                const int value = packedValue(bytes, 0, i, bitmap.depth);
                const QRgb colour = bitmap.depth == 1 ? (value ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                                                      : systemColour(bitmap.depth, value);
                const bool opaque = !masked || packedValue(mask, maskStart, i, 1);
                // Masked pixels lose their opacity but keep their colour bits.
                out[i] = opaque ? colour : (colour & 0x00FFFFFFu);
            }
            setImage(picture);
            return;
        }
    }
    const int size = decodeSize(midentifier);
    if (size == 0)
        return;
    setImage(decomposeByteRunData(data, maskData, std::uint32_t(size)));
}

// Makes a square picture from raw pixels or from run-coded planes, then applies the mask.
// Truncated input does not fail: ByteReader supplies zeros for what is missing.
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

    // Exactly four bytes per pixel means uncompressed pixels, opacity first: 1024 bytes for 16 by
    // 16, or 1028 with the header.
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
            // Skips the four zero bytes that imageToData puts in front of pictures at least 128
            // wide.
            start = 4;
        }
        // Plane order: opacity (four planes only), red, green, blue.
        static constexpr int shifts4[] = {24, 16, 8, 0};
        static constexpr int shifts3[] = {16, 8, 0};
        const int* shifts = planes == 4 ? shifts4 : shifts3;
        // Planes are merged by OR, so the opacity bits must start at zero when a plane supplies
        // them and at full when none does.
        for (qsizetype i = 0; i < count; ++i)
            pixels[i] = planes == 4 ? 0 : 0xFF000000u;
        ByteReader in(bytes, start);
        for (int plane = 0; plane < planes; ++plane) {
            const int shift = shifts[plane];
            // Each plane begins with a new control byte; a run does not carry over into the next
            // plane.
            qsizetype done = 0;
            while (done < count) {
                const quint8 c = in.next();
                const bool repeat = c >= 128;
                // Control bytes 0 to 127 announce 1 to 128 separate values, 128 to 255 one value
                // repeated 3 to 130 times. Past the end the control byte reads as 0, a run of one,
                // so the loop still advances.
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

    // One byte per pixel replaces whatever opacity the planes gave; pixels beyond the end of a
    // short mask become transparent.
    if (maskData) {
        const QByteArray mask = maskData.toByteArray();
        ByteReader in(mask);
        for (qsizetype i = 0; i < count; ++i)
            pixels[i] = (pixels[i] & 0x00FFFFFFu) | (QRgb(in.next()) << 24);
    }
    return picture;
}

// Re-encodes image in the form the type calls for and replaces data. PNG and run planes are
// written at the image's own size; only packed bitmaps are scaled to the type's.
void icnsElement::imageToData()
{
    if (!image)
        throw kx::NilObjectException("icnsElement.imageToData: the element has no image");
    const formatValues format = dataFormat();
    if (format == formatValues::png) {
        data = imageToPNGData();
        return;
    }
    // Must precede the plane code: these types count as classic too and would otherwise be written
    // as runs. maskData is not touched on this path.
    if (const Bitmap bitmap = bitmapOf(midentifier); bitmap.depth) {
        encodeBitmap(bitmap);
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
    // The counterpart of the four bytes skipped in decomposeByteRunData.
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

    // The three planes carry no opacity, so it goes into maskData, one byte per pixel, row by row.
    // sharedMask is cleared because this mask was made from this image alone.
    if (format == formatValues::classic) {
        QByteArray mask;
        mask.reserve(qsizetype(w) * h);
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < w; ++x)
                mask.append(char(qAlpha(line[x])));
        }
        maskData = kx::MemoryBlock::fromBytes(mask);
        sharedMask = false;
    }
}

void icnsElement::encodeBitmap(const Bitmap& bitmap)
{
    // Drawn at the type's own size, which other readers take from the type.
    QImage picture = qimage().convertToFormat(QImage::Format_ARGB32);
    // An element without a readable bitmap is written as a fully transparent one.
    if (picture.isNull()) {
        picture = QImage(bitmap.width, bitmap.height, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
    } else if (picture.width() != bitmap.width || picture.height() != bitmap.height) {
        picture = picture.scaled(bitmap.width, bitmap.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QList<int> values;
    QList<int> mask;
    for (int y = 0; y < bitmap.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < bitmap.width; ++x) {
            const QRgb pixel = line[x];
            // A mask bit is all or nothing: opacity 128 and above counts as opaque, 127 as
            // transparent.
            const bool opaque = qAlpha(pixel) >= 128;
            mask << int(opaque);
            // A set bit is black, as dataToImage reads it. Transparent pixels are written as 0
            // whatever their colour.
            if (bitmap.depth == 1)
                values << int(opaque && qGray(pixel) < 128);
            else
                values << nearestColour(bitmap.depth, pixel);
        }
    }
    // Icon bits first, mask bits after them, the order dataToImage expects; ics# comes to 32 + 32
    // bytes.
    QByteArray out = packValues(values, bitmap.depth);
    // Indexed types have no mask of their own: the 1-bit element's serves them.
    if (bitmap.depth == 1)
        out += packValues(mask, 1);
    data = kx::MemoryBlock::fromBytes(out);
}

// Leaves data unchanged and returns the encoded bytes. A missing image throws, but an image
// without a readable bitmap gives an empty block.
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
