// The session log: its tick column, and entries kept with their ticks or
// passed straight through.

#include "helper/localizedLogging.h"

#include "tests/helper/HelperTestSupport.h"

namespace kxtest {
namespace {

TEST_F(SessionLogTest, TickColumn)
{
    EXPECT_EQ(kxhelper::localizedLogging::tickColumn(75), QStringLiteral("       75"));
    EXPECT_EQ(kxhelper::localizedLogging::tickColumn(123456), QStringLiteral("  123,456"));
    EXPECT_EQ(kxhelper::localizedLogging::tickColumn(999999999).size(), 9);
    // Ten million ticks and more lose their leftmost characters.
    EXPECT_EQ(kxhelper::localizedLogging::tickColumn(12345678), QStringLiteral("2,345,678"));
    EXPECT_EQ(kxhelper::localizedLogging::tickColumn(0), QStringLiteral("        0"));
}

TEST_F(SessionLogTest, EntriesKeptWithTheirTicksOrPassedThrough)
{
    kxhelper::localizedLogging log;
    ASSERT_EQ(log.data.size(), 1);
    EXPECT_TRUE(log.data.first().startsWith(QStringLiteral("---- ")));
    EXPECT_TRUE(log.data.first().contains(QStringLiteral(") ----\t")));
    EXPECT_TRUE(log.data.first().contains(QStringLiteral(" was started. Running on macOS version 14.5")));

    m_clock.advance(1'250'000); // 75 ticks
    log.append(QStringLiteral("first"));
    EXPECT_EQ(log.data.last(), QStringLiteral("       75\tfirst"));
    EXPECT_TRUE(m_out.isEmpty());

    log.passthrough = true;
    log.append(QStringLiteral("second"));
    EXPECT_EQ(m_out, QStringList{QStringLiteral("second")});
    EXPECT_EQ(log.data.size(), 2);
    EXPECT_EQ(log.allData(), log.data.join(QLatin1Char('\n')));
}

} // namespace
} // namespace kxtest
