/*
 * Pins down three small helpers that share no state: bit masks, placeholder replacement and UUID
 * text. Mask queries and changes treat a mask as one unit, and replacement passes the text through
 * the pairs one after another, so the order of the pairs is part of the result. The UUID test
 * checks shape and difference, since the values themselves cannot be known ahead.
 */
#include "shared/kit/BitMasks.h"
#include "shared/kit/Identifiers.h"
#include "shared/kit/TextReplacement.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

TEST(BitMasks, TestsEveryBitOfTheMask)
{
    EXPECT_TRUE(hasBitSet(5, 4));
    // The mask counts as set when all its bits are: 5 & 6 is 4, not 6, so this is false, while
    // mask 0 asks for nothing and is true.
    EXPECT_FALSE(hasBitSet(5, 6));
    EXPECT_TRUE(hasBitSet(5, 0));
    EXPECT_TRUE(hasBitSet(0x8000000000000001ull, 0x8000000000000000ull));
}

TEST(BitMasks, ClearsOnlyAMaskThatIsWhollySet)
{
    struct Case {
        quint64 value, mask;
        bool on;
        quint64 result;
    };
    const Case cases[] = {
        {5, 2, true, 7},
        {5, 4, false, 1},
        {5, 6, false, 5},   // bit 2 is not set, so nothing is cleared
        {5, 8, false, 5},
        {7, 6, false, 1},
        {5, 0, false, 5},
        {0, 0xFFFFFFFFFFFFFFFFull, true, 0xFFFFFFFFFFFFFFFFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " mask " << c.mask << " on " << c.on);
        EXPECT_EQ(setBit(c.value, c.mask, c.on), c.result);
    }
}

TEST(TextReplacement, PairsWorkInOrderOnEachOthersResults)
{
    // "A and B" becomes "B and B", then "C and C"; with the pairs swapped, the B made from A comes
    // too late to be replaced.
    EXPECT_EQ(replaceMultiple("A and B", kx::Pair{"A", "B"}, kx::Pair{"B", "C"}), "C and C");
    EXPECT_EQ(replaceMultiple("A and B", kx::Pair{"B", "C"}, kx::Pair{"A", "B"}), "B and C");
    EXPECT_EQ(replaceMultiple("<appName> needs <x> GB, <x> free",
                              QList<kx::Pair>{{"<appName>", "Sample"}, {"<x>", qint64(12)}}),
              "Sample needs 12 GB, 12 free");
    // An inserted text is not searched again by the same pair.
    EXPECT_EQ(replaceMultiple("aa", kx::Pair{"a", "aa"}), "aaaa");
}

TEST(TextReplacement, MatchesExactlyAndIgnoresEmptyPlaceholders)
{
    EXPECT_EQ(replaceMultiple("Name NAME name", kx::Pair{"name", "x"}), "Name NAME x");
    EXPECT_EQ(replaceMultiple("text", kx::Pair{"", "x"}), "text");
    EXPECT_EQ(replaceMultiple("text", kx::Pair{"missing", "x"}), "text");
    EXPECT_EQ(replaceMultiple("text"), "text");
    EXPECT_EQ(replaceMultiple("Zürich <x>", kx::Pair{"ü", "ue"}, kx::Pair{"<x>", 2.5}), "Zuerich 2.5");
}

TEST(Identifiers, EachUUIDIsNewAndCanonical)
{
    const QString first = UUIDCreate();
    const QString second = UUIDCreate();
    EXPECT_NE(first, second);
    static const QRegularExpression canonical(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    for (const QString& uuid : {first, second}) {
        EXPECT_EQ(uuid.size(), 36);
        EXPECT_TRUE(canonical.match(uuid).hasMatch()) << uuid.toStdString();
    }
}

} // namespace
} // namespace Tarnkit
