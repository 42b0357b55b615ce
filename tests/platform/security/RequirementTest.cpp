// Requirements: the empty set codesign writes for ad-hoc code, the Developer ID
// designated requirement byte for byte as the system compiles it, text forms,
// and refusal of damaged expressions.

#include "platform/security/CodeSignatureBytes.h"
#include "platform/security/CodeSignatureDigest.h"
#include "platform/security/RequirementSet.h"

#include <gtest/gtest.h>

namespace {

using namespace kx::codesign;

// Lets byte strings be written in groups by field; eight digits are one four-byte word.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TEST(RequirementSet, EmptySetHasTheKnownBytesAndHashes)
{
    const QByteArray empty = RequirementSet().serialize();
    // Twelve bytes: a magic, the total length 0x0c and a count of zero, each a big-endian word.
    EXPECT_EQ(empty, hex("fade0c01 0000000c 00000000"));
    EXPECT_EQ(hexText(sha256(empty)), QStringLiteral("987920904eab650e75788c054aa0b0524e6a80bfc71aa32df8d237a61743f986"));
    EXPECT_EQ(hexText(sha1(empty)), QStringLiteral("3a75f6db058529148e14dd7ea1b4729cc09ec973"));
    // A set with no entries is valid, so parsing must succeed and not report an error.
    auto back = RequirementSet::parse(empty);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEmpty());
}

TEST(RequirementSet, DeveloperIdDesignatedRequirementMatchesTheCompiledForm)
{
    // Five terms, four "and"s nested to the right: 176 bytes in all.
    RequirementSet set;
    set.setRequirement(RequirementType::Designated, Requirement::developerId("com.example.app", "ABCDE12345"));
    // The set's header takes 20 bytes: magic, total 0xb0 = 176, count 1, type 3 and offset 0x14 =
    // 20, where the requirement starts with its own length 0x9c = 156; 20 + 156 gives 176. Strings
    // and OIDs carry their length and are then padded with zeros to four bytes: the 15-character
    // identifier takes one, the ten-byte OIDs two.
    const QByteArray expected = hex("fade0c01 000000b0 00000001 00000003 00000014"
                                    "fade0c00 0000009c 00000001"
                                    "00000006 00000002 0000000f") + "com.example.app" + hex("00"
                                    "00000006 0000000f"
                                    "00000006 0000000e 00000001 0000000a 2a864886f76364060206 0000 00000000"
                                    "00000006 0000000e 00000000 0000000a 2a864886f7636406010d 0000 00000000"
                                    "0000000b 00000000 0000000a") + "subject.OU" + hex("0000 00000001 0000000a") + "ABCDE12345" + hex("0000");
    const QByteArray written = set.serialize();
    EXPECT_EQ(written.size(), 176);
    // Compared as hex text so that a mismatch prints readable digits.
    EXPECT_EQ(hexText(written).toStdString(), hexText(expected).toStdString());

    auto back = RequirementSet::parse(written);
    ASSERT_TRUE(back) << back.error().toStdString();
    EXPECT_EQ(*back, set);
    EXPECT_EQ(back->serialize(), written);
    EXPECT_EQ(back->designated()->toText(),
              QStringLiteral("identifier \"com.example.app\" and anchor apple generic and "
                             "certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */ and "
                             "certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and "
                             "certificate leaf[subject.OU] = ABCDE12345"));
}

TEST(Requirement, TextFormsOfTheSynthesisedRequirements)
{
    const QByteArray cd1 = QByteArray::fromHex("2c9f1b48f1e2ddc02d637580ce030b4441ff6256");
    const QByteArray cd2 = QByteArray(20, '\x11');
    const struct {
        Requirement requirement;
        const char* text;
    } cases[] = {
        {Requirement::appleDevelopment("com.example.app", "Apple Development: Jane Roe (P9Q8R7S6T5)"),
         "identifier \"com.example.app\" and anchor apple generic and certificate leaf[subject.CN] = "
         "\"Apple Development: Jane Roe (P9Q8R7S6T5)\" and certificate 1[field.1.2.840.113635.100.6.2.1] /* exists */"},
        {Requirement::certificateHash("com.example.app", -1, QByteArray(20, '\xab')),
         "identifier \"com.example.app\" and certificate root = H\"abababababababababababababababababababab\""},
        {Requirement::cdhashes({cd1}), "cdhash H\"2c9f1b48f1e2ddc02d637580ce030b4441ff6256\""},
        {Requirement::cdhashes({cd1, cd2}),
         "cdhash H\"2c9f1b48f1e2ddc02d637580ce030b4441ff6256\" or cdhash H\"1111111111111111111111111111111111111111\""},
    };
    // Prints each requirement, then round-trips it through its binary form; the text is not
    // compiled here.
    for (const auto& c : cases) {
        EXPECT_EQ(c.requirement.toText().toStdString(), c.text);
        auto back = Requirement::parse(c.requirement.serialize());
        ASSERT_TRUE(back) << back.error().toStdString();
        EXPECT_EQ(*back, c.requirement);
    }

    // An "or" inside an "and" keeps its parentheses; "!" binds tightest.
    using E = RequirementExpression;
    Requirement r;
    // Without the parentheses the text would read as (a and cdhash) or anchor, a weaker
    // requirement.
    r.expression = E::both(E::identifier("a"), E::either(E::cdhash(cd2), E::anchorAppleGeneric()));
    EXPECT_EQ(r.toText(), QStringLiteral("identifier \"a\" and (cdhash H\"1111111111111111111111111111111111111111\" or anchor apple generic)"));
    // The OID goes to its encoded body and back; arcs above 127, such as 840 and 113635, take
    // several bytes there.
    EXPECT_EQ(oidText(oidBody(QStringLiteral("1.2.840.113635.100.6.2.6"))), QStringLiteral("1.2.840.113635.100.6.2.6"));
}

TEST(Requirement, DamagedExpressionsAreRefused)
{
    const QByteArray good = Requirement::developerId("com.example.app", "ABCDE12345").serialize();
    // Overwrites bytes in a copy, so good stays intact for the next row and the size is unchanged
    // as long as the patch fits.
    const auto patched = [&](qsizetype at, const char* bytes) {
        QByteArray b = good;
        const QByteArray h = hex(bytes);
        b.replace(at, h.size(), h);
        return b;
    };
    // Builds 300 nested levels, one opcode word each, around a final 00000001. The length stays
    // zero until the size is known: 12 + 300 * 4 + 4 = 1216, written as 000004c0. With a wrong
    // length the blob could be refused for that instead of for its depth.
    QByteArray deep = hex("fade0c00 00000000 00000001");
    for (int i = 0; i < 300; ++i)
        deep += hex("00000009");
    deep += hex("00000001");
    deep.replace(4, 4, hex(QByteArray::number(deep.size(), 16).rightJustified(8, '0').constData()));
    // Offsets into the blob: 8 is the kind, 12 the first opcode, 20 the identifier's length.
    // Cutting four bytes leaves 152 against a stated 156. The row after it states 160 and adds
    // four bytes to match, so the length agrees and only the expression ends early.
    const struct {
        QByteArray blob;
        const char* message;
    } cases[] = {
        {patched(8, "00000002"), "Requirement: kind 2 is not the expression form"},
        {patched(12, "00000063"), "Requirement: opcode 99 at offset 12 is not known"},
        {patched(12, "80000006"), "carries flags we cannot read"},
        {patched(20, "7fffffff"), "extends past the end"},
        {good.left(good.size() - 4) , "length 156 extends past the 152 bytes available"},
        {patched(4, "000000a0") + hex("00000000"), "the expression ends at offset 156, not at the length 160"},
        {deep, "expression nests deeper than 256 levels"},
    };
    for (const auto& c : cases) {
        auto result = Requirement::parse(c.blob);
        ASSERT_FALSE(result) << c.message;
        // A substring is enough, as several rows give only part of the message.
        EXPECT_TRUE(result.error().contains(QLatin1String(c.message))) << result.error().toStdString();
    }
}

} // namespace
