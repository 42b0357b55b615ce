/*
 * Checks the icon element codecs from both sides: byte counts and run layout of what is encoded,
 * and pixels of what is decoded. The first tests work on single elements or on hand-made byte
 * runs, where each expected pixel can be worked out. The later ones go through whole icon files,
 * comparing with the png2icns and icns2png programs as independent writer and reader. Comparisons
 * mostly look at visible pixels, because a format need not keep the colour under full
 * transparency.
 */
#include "tests/app/tools/icons/IconTestImages.h"

#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using icontest::elementWithImage;
using icontest::maxDifference;
using icontest::maxVisibleDifference;
using icontest::pattern;

kx::MemoryBlock block(const QByteArray& bytes)
{
    return kx::MemoryBlock::fromBytes(bytes);
}

QByteArray repeat(const QByteArray& piece, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// An all-one-value plane of 256 pixels in repeat runs: 130 + 126 pixels.
QByteArray flatPlane16(char value)
{
    // A control byte of 0x80 or more repeats the next byte, control minus 125 times: 0xFF gives
    // 255 - 125 = 130 and 0xFB gives 251 - 125 = 126. A plane of 16 × 16 is thus four bytes long.
    return QByteArray("\xff", 1) + value + QByteArray("\xfb", 1) + value;
}

// The sizes follow from one literal run per row, which costs a control byte plus the row. For is32
// that is 3 planes × 16 rows × 17 bytes = 816; it32 adds a four-byte header: 4 + 3 × 128 × 129 =
// 49540. The ARGB types have a four-byte tag and a fourth plane: ic04 is 4 + 4 × 16 × 17 = 1092.
TEST(icnsElementCodecs, EncodedByteCounts)
{
    struct Case {
        const char* type;
        int side;
        qsizetype dataBytes;
        qsizetype maskBytes;   // -1: maskData stays untouched
    } const cases[] = {
        {"is32", 16, 816, 256}, {"it32", 128, 49540, 16384}, {"ic04", 16, 1092, -1},
        {"icsb", 18, 1372, -1}, {"ic05", 32, 4228, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto element = elementWithImage(c.type, pattern(c.side, c.side, true));
        element->imageToData();
        const QByteArray data = element->data.toByteArray();
        EXPECT_EQ(data.size(), c.dataBytes);
        if (c.maskBytes < 0) {
            // The opacity travels as a plane inside the data, so no separate mask is made.
            EXPECT_TRUE(data.startsWith("ARGB"));
            EXPECT_FALSE(element->maskData);
        } else {
            ASSERT_TRUE(element->maskData);
            // The picture is opaque, so its mask is one 0xFF byte per pixel, stored without runs.
            EXPECT_EQ(element->maskData.toByteArray(), QByteArray(c.maskBytes, '\xff'));
        }
    }
}

// A literal control byte is the pixel count minus one: 16 pixels give 0x0F and 128 give 0x7F. Rows
// therefore start every 17 bytes in is32 and every 129 bytes in it32, and 48 rows are three planes
// of 16. A change in how the encoder picks its runs breaks this test even if the data still
// decodes.
TEST(icnsElementCodecs, ClassicLayoutIsOneLiteralRunPerRow)
{
    auto small = elementWithImage("is32", pattern(16, 16, true));
    small->imageToData();
    const QByteArray s = small->data.toByteArray();
    for (int row = 0; row < 48; ++row)
        ASSERT_EQ(quint8(s[row * 17]), 0x0F) << row;

    auto large = elementWithImage("it32", pattern(128, 128, true));
    large->imageToData();
    const QByteArray l = large->data.toByteArray();
    // The header of it32 shifts the first run to offset 4, which the loop below adds to each row.
    EXPECT_EQ(l.left(4), QByteArray(4, '\0'));
    for (int row = 0; row < 3 * 128; ++row)
        ASSERT_EQ(quint8(l[4 + row * 129]), 0x7F) << row;
}

TEST(icnsElementCodecs, RoundTripKeepsOpacityAndOpaqueColours)
{
    for (const char* type : {"is32", "il32", "ih32", "it32", "ic04", "icsb", "ic05", "ic07", "icsB"}) {
        SCOPED_TRACE(type);
        const int side = icnsElement::decodeSize(type);
        const QImage original = pattern(side, side);
        auto element = elementWithImage(type, original);
        element->imageToData();
        // A new element gets nothing but the type, data and mask, so the picture it returns must
        // come from the stored bytes and not from the original image.
        auto decoded = std::make_shared<icnsElement>();
        decoded->setIdentifier(type);
        decoded->data = element->data;
        decoded->maskData = element->maskData;
        decoded->dataToImage();
        ASSERT_TRUE(decoded->image);
        // Zero also proves that the sizes match, since differing sizes give -1.
        EXPECT_EQ(maxVisibleDifference(decoded->qimage(), original), 0);
    }
}

// For a PNG type the opacity is inside the PNG, so encoding leaves an existing mask as it was. The
// four bytes used here are no valid mask for 128 × 128, which shows that they are not interpreted
// either.
TEST(icnsElementCodecs, PNGTypeStoresPNGAndKeepsMask)
{
    auto element = elementWithImage("ic07", pattern(128, 128));
    element->maskData = block("keep");
    element->imageToData();
    EXPECT_TRUE(element->dataIsPNG());
    EXPECT_EQ(element->maskData.toByteArray(), "keep");
    QImage back;
    ASSERT_TRUE(back.loadFromData(element->data.toByteArray(), "PNG"));
    EXPECT_EQ(maxVisibleDifference(back, pattern(128, 128)), 0);
}

// Red pixel n comes from position n in the expanded runs: pixel 0 is 0x11, pixels 1 to 128 are the
// literals 0 to 127, 129 to 131 are 0x22, and the rest are 0x33. In a row of 16, (x, y) is pixel
// 16y + x, so (0, 8) is pixel 128 and holds literal 127, while (4, 8) is pixel 132, the first of
// the long repeat.
TEST(icnsElementCodecs, ControlBytesAndRunsAcrossRows)
{
    // Red plane: 0x00 (1 literal), 0x7F (128 literals), 0x80 (3 repeats),
    // 0xFF (130 repeats) = 262 pixels > 256: the overshoot is dropped and the
    // green plane starts right after. Green and blue: flat.
    QByteArray red;
    red += QByteArray::fromHex("0011");
    red += QByteArray("\x7f", 1);
    for (int i = 0; i < 128; ++i)
        red += char(i);
    // Two runs in four bytes: 0x80 repeats 0x22 three times, and 0xFF repeats 0x33 for 130 pixels,
    // of which 124 still fit in the plane.
    red += QByteArray::fromHex("8022FF33");
    const QByteArray data = red + flatPlane16('\x44') + flatPlane16('\x55');
    const QImage picture = icnsElement::decomposeByteRunData(block(data), nullptr, 16);
    ASSERT_EQ(picture.size(), QSize(16, 16));
    // With neither a mask nor an alpha plane the pixels come out opaque.
    EXPECT_EQ(picture.pixel(0, 0), qRgba(0x11, 0x44, 0x55, 255));
    EXPECT_EQ(qRed(picture.pixel(1, 0)), 0);
    EXPECT_EQ(qRed(picture.pixel(15, 0)), 14);   // a literal run crosses into the next row
    EXPECT_EQ(qRed(picture.pixel(0, 1)), 15);
    EXPECT_EQ(qRed(picture.pixel(0, 8)), 127);
    EXPECT_EQ(qRed(picture.pixel(1, 8)), 0x22);
    EXPECT_EQ(qRed(picture.pixel(3, 8)), 0x22);
    EXPECT_EQ(qRed(picture.pixel(4, 8)), 0x33);
    // The last pixel would show a wrong green or blue if the six surplus red pixels had spilled
    // into the next plane.
    EXPECT_EQ(picture.pixel(15, 15), qRgba(0x33, 0x44, 0x55, 255));
}

TEST(icnsElementCodecs, FourZeroBytesAndFourNSquaredHeuristicsOnBlackPlanes)
{
    // Leading zeros are skipped for every type: an all-black green and blue
    // plane behind them still decode as black.
    const QByteArray planes = flatPlane16('\x80') + flatPlane16('\0') + flatPlane16('\0');
    for (const char* type : {"is32", "it32"}) {
        SCOPED_TRACE(type);
        // The input is 16 bytes, a header of four and three planes of four, far from the 1024
        // bytes that would make it uncompressed pixels.
        const QImage picture = icnsElement::decomposeByteRunData(block(QByteArray(4, '\0') + planes), nullptr, 16);
        EXPECT_EQ(picture.pixel(0, 0), qRgba(0x80, 0, 0, 255));
        EXPECT_EQ(picture.pixel(15, 15), qRgba(0x80, 0, 0, 255));
    }

    // Byte-run data of an all-black 16 × 16 image written one literal pixel at a
    // time begins with four zero bytes, so its first two runs are taken as the
    // header: the decode is shifted, yet every pixel stays black.
    const QByteArray literalBlack = repeat(QByteArray(2, '\0'), 3 * 256);
    EXPECT_EQ(literalBlack.size(), 1536);
    const QImage shifted = icnsElement::decomposeByteRunData(block(literalBlack), nullptr, 16);
    EXPECT_EQ(shifted.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(shifted.pixel(15, 15), qRgba(0, 0, 0, 255));

    // Exactly 4 × 16² bytes are uncompressed ARGB pixels, not runs: all zeros
    // give transparent black, not the opaque black that runs would give.
    const QImage raw = icnsElement::decomposeByteRunData(block(QByteArray(1024, '\0')), nullptr, 16);
    EXPECT_EQ(raw.pixel(7, 7), qRgba(0, 0, 0, 0));
    // The tag is taken off before the length is judged: 4 + 256 × 4 = 1028 bytes leave the 1024
    // that mean uncompressed pixels. Each pixel is stored in the order alpha, red, green, blue.
    const QImage rawArgb
        = icnsElement::decomposeByteRunData(block("ARGB" + repeat(QByteArray::fromHex("FF010203"), 256)), nullptr, 16);
    EXPECT_EQ(rawArgb.pixel(3, 9), qRgba(1, 2, 3, 255));
}

// The pixels here are uncompressed and carry their own alpha of 0xFF, yet the mask decides: pixel
// 0 keeps 255 because the mask says so, and pixel 1 drops to 0x40. The colours stay unchanged and
// are not multiplied by the new opacity.
TEST(icnsElementCodecs, MaskOverridesEveryOpacity)
{
    QByteArray mask(256, '\x40');
    mask[0] = char(0xFF);
    const QImage raw = icnsElement::decomposeByteRunData(block(repeat(QByteArray::fromHex("FF0A0B0C"), 256)),
                                                         block(mask), 16);
    EXPECT_EQ(raw.pixel(0, 0), qRgba(10, 11, 12, 255));
    EXPECT_EQ(raw.pixel(1, 0), qRgba(10, 11, 12, 0x40));
}

// The inputs are no data, a literal run without its bytes, a tagged repeat without its value, far
// too many repeats, and a header followed by one of 128 promised literals. The 3000 bytes of 0xFF
// make 1500 runs of 130, or 195000 pixels, where three planes hold 49152. The mask has one byte
// instead of 16384. The result must still be a picture of the requested size; its pixels are left
// open.
TEST(icnsElementCodecs, TruncatedOrOverlongDataStaysInBounds)
{
    for (const QByteArray& data : {QByteArray(), QByteArray("\x7f", 1), QByteArray("ARGB\xff", 5),
                                   QByteArray(3000, '\xff'), QByteArray("\0\0\0\0\x7f\x01", 6)}) {
        const QImage picture = icnsElement::decomposeByteRunData(block(data), block("\x01"), 128);
        EXPECT_EQ(picture.size(), QSize(128, 128));
    }
}

TEST(icnsElementCodecs, WhatDecodesAndWhatDoesNot)
{
    // Having no data is a normal state: decoding leaves the image unset and does not raise.
    icnsElement empty;
    empty.setIdentifier("ic07");
    empty.dataToImage();
    EXPECT_FALSE(empty.image);

    // A type without a known size gives no image, since run data does not tell its dimensions.
    icnsElement unknown;
    unknown.setIdentifier("zzzz");
    unknown.data = block(QByteArray(300, '\x01'));
    unknown.dataToImage();
    EXPECT_FALSE(unknown.image);

    // Two bytes under a known classic type are an error and not an absence: the call raises, and
    // the image must stay unset.
    icnsElement tooShort;
    tooShort.setIdentifier("is32");
    tooShort.data = block("ab");
    EXPECT_ANY_THROW(tooShort.dataToImage());
    EXPECT_FALSE(tooShort.image);

    // A PNG type with run data decodes at its decode size; a PNG in a classic type is PNG, mask ignored.
    for (const auto& [type, side] : {std::pair{"icsb", 18}, {"icsB", 36}, {"ic07", 128}}) {
        icnsElement runs;
        runs.setIdentifier(type);
        // These bytes have no PNG signature and not the length of uncompressed pixels, so they are
        // read as runs. They are too few to fill the planes, which shows that the width comes from
        // the type and not from the amount of data.
        runs.data = block(QByteArray(3 * side * side / 2, '\0'));
        runs.dataToImage();
        ASSERT_TRUE(runs.image);
        EXPECT_EQ(runs.image->width(), quint64(side)) << type;
    }
    // The PNG encoder keeps the picture's own 20 × 20 although ic07 stands for 128, so the decode
    // below can be told from one at the 16 pixels of is32.
    auto png = elementWithImage("ic07", pattern(20, 20));
    const kx::MemoryBlock pngBytes = png->imageToPNGData();
    icnsElement classic;
    classic.setIdentifier("is32");
    classic.data = pngBytes;
    // Applied as a mask, these zeros would make the whole picture transparent and the comparison
    // would fail.
    classic.maskData = block(QByteArray(256, '\0'));
    classic.dataToImage();
    EXPECT_EQ(maxVisibleDifference(classic.qimage(), pattern(20, 20)), 0);

    icnsElement broken;
    broken.setIdentifier("ic07");
    // A PNG signature with two stray bytes is enough to be taken for PNG. The failed decode then
    // gives an image of width 0 and not an unset one, so code that tests for an image must be
    // ready for an empty one.
    broken.data = block(QByteArray::fromHex("89504E470D0A1A0A0000"));
    broken.dataToImage();
    ASSERT_TRUE(broken.image);
    EXPECT_EQ(broken.image->width(), 0u);

    // Encoding needs a picture; both encoders raise without one instead of producing empty data.
    icnsElement noImage;
    EXPECT_ANY_THROW(noImage.imageToData());
    EXPECT_ANY_THROW(noImage.imageToPNGData());
}

// Sample.icns is made by png2icns from icon_<size>.png.
TEST(icnsElementCodecs, ReadsPng2icnsFixture)
{
    QString error;
    const auto icon = icnsObject::openICNSFile(kx::FileItem(kxtest::fixture("icons/Sample.icns")), error);
    ASSERT_TRUE(icon) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    struct Case {
        const char* type;
        int size;
        int tolerance;   // JPEG 2000 as written there is lossy
    } const cases[] = {{"is32", 16, 0}, {"il32", 32, 0}, {"it32", 128, 0}, {"ic08", 256, 24}};
    // Masks are attached to their colour element and do not count as elements of their own, as the
    // last two checks confirm.
    ASSERT_EQ(icon->elements.size(), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto element = icon->elementViaIdentifier(c.type);
        ASSERT_TRUE(element);
        element->dataToImage();
        ASSERT_TRUE(element->image);
        QImage expected;
        ASSERT_TRUE(expected.load(kxtest::fixture(QStringLiteral("icons/icon_%1.png").arg(c.size))));
        EXPECT_EQ(element->image->width(), quint64(c.size));
        const int difference = maxVisibleDifference(element->qimage(), expected);
        // Without this check a size mismatch, reported as -1, would pass the upper limit below.
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.tolerance);
    }
    EXPECT_TRUE(icon->elementViaIdentifier("is32")->maskData);
    EXPECT_TRUE(icon->elementViaIdentifier("it32")->maskData);
}

// Gives the tests that run external programs a sandbox for the files they exchange.
class icnsElementToolsTest : public kxtest::SandboxTest {};

// Our classic and ARGB-free output, read back by icns2png with the same pixels.
TEST_F(icnsElementToolsTest, Icns2pngReadsOurClassicOutput)
{
    // The elements hold pictures and no data, so writing the file has to encode them first.
    icnsObject icon;
    for (const auto& [type, side] : {std::pair{"is32", 16}, {"il32", 32}, {"ih32", 48}, {"it32", 128}})
        icon.elements.append(elementWithImage(type, pattern(side, side)));
    const QString file = sandbox().path("Ours.icns");
    QString error;
    ASSERT_TRUE(icon.writeToICNSFile(kx::FileItem(file), error, "test")) << error.toStdString();

    const auto listing = kxtest::runProgram("icns2png", {"-l", file});
    ASSERT_TRUE(listing.ok()) << listing;
    // In the file each mask is an entry of its own, so four elements must be listed as eight
    // entries.
    for (const char* line : {"'is32' 16x16", "'s8mk' 16x16", "'il32' 32x32", "'l8mk' 32x32", "'ih32' 48x48",
                             "'h8mk' 48x48", "'it32' 128x128", "'t8mk' 128x128"})
        EXPECT_TRUE(listing.outText().contains(line)) << line << "\n" << listing;

    const QString out = sandbox().path("out");
    QDir().mkpath(out);
    const auto extract = kxtest::runProgram("icns2png", {"-x", "-o", out, file});
    ASSERT_TRUE(extract.ok()) << extract;
    for (int side : {16, 32, 48, 128}) {
        QImage extracted;
        // The second argument fills both places marked %2: a side of 16 gives Ours_16x16x32.png.
        ASSERT_TRUE(extracted.load(QStringLiteral("%1/Ours_%2x%2x32.png").arg(out).arg(side))) << side;
        EXPECT_EQ(maxVisibleDifference(extracted, pattern(side, side)), 0) << side;
    }
}

// More png2icns output: the sizes it writes as JPEG 2000 alone.
TEST_F(icnsElementToolsTest, ReadsPng2icnsJpeg2000Sizes)
{
    // The gradients are gentle so that lossy compression stays within the tolerance. No channel
    // wraps: green runs from 80 to 207 and blue from 200 down to 73.
    QImage smooth(512, 512, QImage::Format_ARGB32);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            smooth.setPixel(x, y, qRgba(40, 80 + y / 4, 200 - x / 4, 255));
    const QString png = sandbox().path("icon_512.png");
    ASSERT_TRUE(smooth.save(png));
    const QString file = sandbox().path("Big.icns");
    const auto made = kxtest::runProgram("png2icns", {file, png});
    ASSERT_TRUE(made.ok()) << made;
    QString error;
    const auto icon = icnsObject::openICNSFile(kx::FileItem(file), error);
    ASSERT_TRUE(icon) << error.toStdString();
    const auto element = icon->elementViaIdentifier("ic09");
    ASSERT_TRUE(element);
    element->dataToImage();
    ASSERT_TRUE(element->image);
    EXPECT_EQ(element->image->width(), 512u);
    // The picture is opaque throughout, so every pixel can be compared, hidden colours included.
    const int difference = maxDifference(element->qimage(), smooth);
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 24);
}

// The 1-bit and indexed types, as icns2png draws them from the same file:
// black and white with the mask's opacity, the system palettes' colours, and
// the opacity of the 1-bit element of the indexed one's size.
TEST_F(icnsElementToolsTest, OlderTypesDecodeAsIcns2pngDrawsThem)
{
    const QString file = kxtest::fixture("icons/Classic.icns");
    QString error;
    const auto icon = icnsObject::openICNSFile(kx::FileItem(file), error);
    ASSERT_TRUE(icon) << error.toStdString();
    const QString out = sandbox().path("out");
    QDir().mkpath(out);
    const auto extract = kxtest::runProgram("icns2png", {"-x", "-o", out, file});
    ASSERT_TRUE(extract.ok()) << extract;
    const struct {
        const char* type;
        // The name ends in width, height and bits per pixel, and the ending x1 later tells the
        // 1-bit types from the indexed ones.
        const char* drawn;   // icns2png's file
    } cases[] = {
        {"icm#", "16x12x1"}, {"icm4", "16x12x4"}, {"icm8", "16x12x8"}, {"ics#", "16x16x1"}, {"ics4", "16x16x4"},
        {"ics8", "16x16x8"}, {"ICN#", "32x32x1"}, {"icl4", "32x32x4"}, {"icl8", "32x32x8"},
    };
    // Equal counts make sure that the file holds no element which the table leaves out.
    ASSERT_EQ(icon->elements.size(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto element = icon->elementViaIdentifier(c.type);
        ASSERT_TRUE(element);
        // Decoding goes through the icon because an indexed element has no opacity itself and
        // needs the 1-bit element beside it.
        icon->decodeImage(*element);
        ASSERT_TRUE(element->image);
        const QImage ours = element->qimage().convertToFormat(QImage::Format_ARGB32);
        QImage theirs;
        ASSERT_TRUE(theirs.load(QStringLiteral("%1/Classic_%2.png").arg(out, c.drawn)));
        theirs = theirs.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(ours.size(), theirs.size());
        int transparent = 0;
        QSet<QRgb> seen;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
                // Opacity is on or off in these types, so the two readers need to agree only on
                // which side of the middle a pixel lies.
                ASSERT_EQ(qAlpha(a) > 127, qAlpha(b) > 127) << x << "," << y;
                if (qAlpha(b) > 127) {
                    // Alpha is forced to 255 on both sides, which leaves the colours to be
                    // compared exactly.
                    ASSERT_EQ(a | 0xFF000000u, b | 0xFF000000u) << x << "," << y;
                    seen.insert(a);
                } else {
                    ++transparent;
                }
            }
        EXPECT_GT(transparent, 0) << "the corners are masked";
        // Counting colours guards against a decode in which both readers give one flat area: a
        // 1-bit picture must show both black and white.
        EXPECT_GE(seen.size(), QString(c.drawn).endsWith("x1") ? 2 : 12) << "the stripes run through the palette";

        // Encoded anew from its picture, an element gives back its own bytes:
        // every colour is the palette's, the 1-bit icon and mask its own.
        const QByteArray stored = element->data.toByteArray();
        element->data = nullptr;
        element->imageToData();
        if (QString(c.drawn).endsWith("x1")) {
            // Masked-out pixels are written white; the rest and the mask are the file's.
            icnsElement again;
            again.setIdentifier(c.type);
            again.data = element->data;
            again.dataToImage();
            EXPECT_EQ(icontest::maxVisibleDifference(again.qimage(), ours), 0);
            EXPECT_EQ(element->data.size(), stored.size());
            // A 1-bit element stores the icon bits first and the mask in an equally long second
            // half. For 16 × 16 that is 32 + 32 bytes, so the right half must match exactly while
            // the icon half may differ under the mask.
            EXPECT_EQ(element->data.toByteArray().right(stored.size() / 2), stored.right(stored.size() / 2));
        } else {
            // An indexed element must come back byte for byte, so every colour has to find its
            // original palette index again.
            EXPECT_EQ(element->data.toByteArray(), stored);
        }
    }
}

// A picture of any size written under an older type is packed at the type's
// size, and icns2png reads the file we write.
TEST_F(icnsElementToolsTest, OlderTypesAreWrittenAsOtherReadersReadThem)
{
    icnsObject icon;
    // The 40 × 40 source fits none of these types, and 16 × 12 is not even square, so each element
    // has to be scaled before packing.
    for (const char* type : {"ics#", "ics8", "ICN#", "icl4", "icl8", "icm#", "icm8", "ich#", "ich8"})
        icon.elements.append(elementWithImage(type, pattern(40, 40)));
    const QString file = sandbox().path("Older.icns");
    QString error;
    ASSERT_TRUE(icon.writeToICNSFile(kx::FileItem(file), error, "test")) << error.toStdString();
    const auto listing = kxtest::runProgram("icns2png", {"-l", file});
    ASSERT_TRUE(listing.ok()) << listing;
    // The byte counts confirm the packing: ics# is 16 × 16 / 8 = 32 bytes for the icon and 32 for
    // the mask, icl4 is 32 × 32 / 2 = 512, and icm# is 2 × 16 × 12 / 8 = 48.
    for (const char* line : {"'ics#' 16x16 1-bit icon with mask (64 bytes)", "'ics8' 16x16 8-bit icon (256 bytes)",
                             "'ICN#' 32x32 1-bit icon with mask (256 bytes)", "'icl4' 32x32 4-bit icon (512 bytes)",
                             "'icl8' 32x32 8-bit icon (1024 bytes)", "'icm#' 16x12 1-bit icon with mask (48 bytes)",
                             "'icm8' 16x12 8-bit icon (192 bytes)", "'ich#' 48x48 1-bit icon with mask (576 bytes)",
                             "'ich8' 48x48 8-bit icon (2304 bytes)"})
        EXPECT_TRUE(listing.outText().contains(line)) << line << "\n" << listing;
    EXPECT_FALSE(listing.outText().contains("Unable")) << listing;
}

} // namespace
