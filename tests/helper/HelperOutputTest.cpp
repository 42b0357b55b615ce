// Values written to standard output cannot split a protocol line or forge one.

#include "helper/HelperOutput.h"

#include <gtest/gtest.h>

namespace kxtest {
namespace {

TEST(HelperOutputTest, ValuesCannotSplitOrForgeLines)
{
    EXPECT_EQ(kxhelper::escapeLineValue(QStringLiteral("a\\b\tc\rd\ne")), QStringLiteral("a\\\\b\\tc\\rd\\ne"));
    EXPECT_EQ(kxhelper::escapeLineValue(QStringLiteral("plain ü")), QStringLiteral("plain ü"));
    const QString line = kxhelper::taggedLine(QStringLiteral("!E:"), {QStringLiteral("key"), QStringLiteral("x\n!E:\ty")});
    EXPECT_EQ(line, QStringLiteral("!E:\tkey\tx\\n!E:\\ty"));
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    EXPECT_EQ(line.count(QLatin1Char('\t')), 2);
}

} // namespace
} // namespace kxtest
