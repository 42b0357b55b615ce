/*
 * Pins what an icon element derives from its four-letter type alone: data format, point size,
 * scale and mask type. Setting the type drives all of these, so the tests set it and then read the
 * results back. The rest covers state that outlives such a change, PNG detection from the bytes,
 * and what a clone shares with its source.
 */
#include "app/tools/icons/icnsElement.h"

#include <gtest/gtest.h>

namespace {

using F = icnsElement::formatValues;

// The size in pixels is points times multiplier: icsB is 18 × 2 = 36 pixels wide and ic10 is 512 ×
// 2 = 1024.
struct TypeCase {
    const char* type;
    F format;
    double points;
    double multiplier;
    const char* mask;   // after setting the type on a new element
};

TEST(icnsElementTypes, TableOfTypes)
{
    // A mask type is built from the second letter of a type ending in 32, followed by 8mk: is32
    // gives s8mk, and even the unknown xy32 gives y8mk. Types such as icl8 lack the ending and get
    // none. Lookup depends on case, so ICP4 is unknown although icp4 is PNG.
    const TypeCase cases[] = {
        {"icp4", F::png, 16, 1, ""},      {"ic04", F::argb, 16, 1, ""},    {"is32", F::classic, 16, 1, "s8mk"},
        {"ics#", F::classic, 16, 1, ""},  {"ics4", F::classic, 16, 1, ""}, {"ics8", F::classic, 16, 1, ""},
        {"ic11", F::png, 16, 2, ""},      {"icsb", F::argb, 18, 1, ""},    {"icsB", F::png, 18, 2, ""},
        {"ic05", F::argb, 32, 1, ""},     {"icp5", F::png, 32, 1, ""},     {"il32", F::classic, 32, 1, "l8mk"},
        {"ICN#", F::classic, 32, 1, ""},  {"icl8", F::classic, 32, 1, ""}, {"ic12", F::png, 32, 2, ""},
        {"ih32", F::classic, 48, 1, "h8mk"}, {"ich#", F::classic, 48, 1, ""}, {"ich8", F::classic, 48, 1, ""},
        {"icp6", F::png, 64, 1, ""},      {"it32", F::classic, 128, 1, "t8mk"}, {"ic07", F::png, 128, 1, ""},
        {"ic13", F::png, 128, 2, ""},     {"ic08", F::png, 256, 1, ""},    {"ic14", F::png, 256, 2, ""},
        {"ic09", F::png, 512, 1, ""},     {"ic10", F::png, 512, 2, ""},
        // Not in the table: classic, no size, scale 1; a "32" ending still names a mask.
        {"abcd", F::classic, 0, 1, ""},   {"", F::classic, 0, 1, ""},      {"xy32", F::classic, 0, 1, "y8mk"},
        {"ICP4", F::classic, 0, 1, ""},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        icnsElement element;
        element.setIdentifier(QString::fromLatin1(c.type));
        EXPECT_EQ(element.identifier(), QString::fromLatin1(c.type));
        EXPECT_EQ(element.dataFormat(), c.format);
        EXPECT_EQ(element.shouldBePNG(), c.format == F::png);
        EXPECT_EQ(element.pointSize().width, c.points);
        EXPECT_EQ(element.pointSize().height, c.points);
        EXPECT_EQ(element.multiplier(), c.multiplier);
        EXPECT_EQ(element.maskIdentifier, QString::fromLatin1(c.mask));
    }
}

// Setting a type without a mask does not clear the earlier mask type or its data. Code that reuses
// an element must not take a filled mask type as proof that the current type needs one.
TEST(icnsElementTypes, MaskTypeSurvivesALaterTypeWithoutOne)
{
    icnsElement element;
    element.setIdentifier("is32");
    element.maskData = kx::MemoryBlock::fromBytes(QByteArray(256, '\xff'));
    element.setIdentifier("ic07");
    EXPECT_EQ(element.maskIdentifier, "s8mk");
    ASSERT_TRUE(element.maskData);
    EXPECT_EQ(element.maskData.size(), 256);
}

TEST(icnsElementTypes, DataIsPNGLooksOnlyAtTheBytes)
{
    icnsElement element;
    element.setIdentifier("ic07");
    EXPECT_FALSE(element.dataIsPNG());   // no data
    element.data = kx::MemoryBlock::fromBytes(QByteArray::fromHex("89504E"));
    EXPECT_FALSE(element.dataIsPNG());   // too short
    // it32 is a classic type, yet the signature alone makes the data count as PNG.
    element.setIdentifier("it32");
    element.data = kx::MemoryBlock::fromBytes(QByteArray::fromHex("89504E470D0A1A0A"));
    EXPECT_TRUE(element.dataIsPNG());
    // The fourth byte is 0x46 where the signature has 0x47, so a partial match is not enough.
    element.data = kx::MemoryBlock::fromBytes(QByteArray::fromHex("89504E46"));
    EXPECT_FALSE(element.dataIsPNG());
}

TEST(icnsElementTypes, CloneSharesObjectsAndKeepsItsOwnFields)
{
    icnsElement element;
    element.setIdentifier("il32");
    element.maskIdentifier = "zzzz";   // the clone copies it as it stands
    element.data = kx::MemoryBlock::fromBytes("abc");
    element.maskData = kx::MemoryBlock::fromBytes("m");
    element.setImage(QImage(32, 32, QImage::Format_ARGB32));

    const auto copy = element.clone();
    EXPECT_EQ(copy->identifier(), "il32");
    EXPECT_EQ(copy->maskIdentifier, "zzzz");
    EXPECT_EQ(copy->dataFormat(), F::classic);
    EXPECT_EQ(copy->pointSize().width, 32);
    // The clone shares the data, mask and image with its source instead of duplicating them.
    EXPECT_TRUE(copy->data == element.data);
    EXPECT_TRUE(copy->maskData == element.maskData);
    EXPECT_EQ(copy->image, element.image);

    // Assigning new data replaces the clone's reference and does not write into the shared bytes,
    // so the source keeps its own.
    copy->data = kx::MemoryBlock::fromBytes("other");
    EXPECT_EQ(element.data.toByteArray(), "abc");
}

// A picture copy needs an image; knowing the type is not enough.
TEST(icnsElementTypes, CopyAsPictureWithoutImageRaises)
{
    icnsElement element;
    element.setIdentifier("ic07");
    EXPECT_ANY_THROW(element.copyAsPicture());
}

} // namespace
