// Failure messages show Qt text as readable, unambiguous text: each printer's
// form on the characters that matter, and an assertion's own message using it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(QtPrinters, TextPrintsQuotedWithWhatCannotBeSeenEscaped)
{
    struct Case {
        QString text;
        const char* printed;
    };
    const QList<Case> cases = {
        {QString(), R"("")"},
        {QStringLiteral("Sample.app"), R"("Sample.app")"},
        {QStringLiteral("say \"hi\"\\"), R"("say \"hi\"\\")"},
        {QStringLiteral("a\tb\r\nc"), R"("a\tb\r\nc")"},
        {QStringLiteral("\u00dcber caf\u00e9 \u65e5\u672c"), "\"\u00dcber caf\u00e9 \u65e5\u672c\""},
        // Outside the basic plane, as one character.
        {QString::fromUcs4(U"x\U0001F600y"), "\"x\U0001F600y\""},
        // Look-alikes of plain text must print differently from it.
        {QStringLiteral("a\u00a0b"), R"("a\u00A0b")"},
        {QStringLiteral("u\u0308"), R"("u\u0308")"},
        {QStringLiteral("a\u200bb"), R"("a\u200Bb")"},
        {QString(QChar(0)) + QStringLiteral("\x1b"), R"("\u0000\u001B")"},
        // Halves of a pair on their own, and in the wrong order.
        {QString(QChar(0xD800)), R"("\uD800")"},
        {QString(QChar(0xDC00)) + QChar(0xD800), R"("\uDC00\uD800")"},
        {QString::fromUcs4(U"\U000F0000"), R"("\U000F0000")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testing::PrintToString(c.text), c.printed);
}

TEST(QtPrinters, BytesPrintQuotedWithTheRestInHex)
{
    struct Case {
        QByteArray bytes;
        const char* printed;
    };
    const QList<Case> cases = {
        {QByteArray(), R"("")"},
        {QByteArray("<?xml version=\"1.0\"?>\n"), R"("<?xml version=\"1.0\"?>\n")"},
        {QByteArray("a\\b\tc\r"), R"("a\\b\tc\r")"},
        {QByteArray("\0\x01\x7f", 3), R"("\x00\x01\x7F")"},
        {QByteArray("\xc3\xbc\xff"), R"("\xC3\xBC\xFF")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testing::PrintToString(c.bytes), c.printed);
}

TEST(QtPrinters, ListsPrintTheirElementsAsText)
{
    EXPECT_EQ(testing::PrintToString(QStringList{QStringLiteral("a b"), QStringLiteral("\u00fc\n")}),
              "{ \"a b\", \"\u00fc\\n\" }");
    EXPECT_EQ(testing::PrintToString(QList<QByteArray>{"x", QByteArray("\0", 1)}), R"({ "x", "\x00" })");
}

TEST(QtPrinters, AFailedComparisonShowsBothTexts)
{
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("Caf\u00e9"), QStringLiteral("Cafe\u0301")),
                            "\"Caf\u00e9\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("Caf\u00e9"), QStringLiteral("Cafe\u0301")), R"("Cafe\u0301")");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QByteArray("ok\n"), QByteArray("ok")), R"("ok\n")");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringList{QStringLiteral("one")}, QStringList{}), R"({ "one" })");
}

} // namespace
