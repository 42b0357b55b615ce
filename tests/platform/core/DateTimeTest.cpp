#include "platform/core/DateTime.h"
#include "platform/core/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace kx {
namespace {

// Each test runs in its own process, so the zone set here is the one Qt reads.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
};

TEST_F(DateTimeTest, TotalSecondsCountFrom1904OnTheDatesOwnClock)
{
    const DateTime epoch1904 = DateTime::fromFields(1904, 1, 1, 0, 0, 0, 0.0);
    EXPECT_EQ(epoch1904.totalSeconds(), 0.0);
    const DateTime unixEpoch = DateTime::fromFields(1970, 1, 1, 0, 0, 0, 0.0);
    EXPECT_EQ(unixEpoch.totalSeconds(), 2082844800.0);
    EXPECT_EQ(unixEpoch.msecsSinceEpoch(), 0);

    // The same wall-clock time two hours east is a moment two hours earlier.
    const DateTime east = DateTime::fromFields(1970, 1, 1, 0, 0, 0, 2.0);
    EXPECT_EQ(east.totalSeconds(), 2082844800.0);
    EXPECT_EQ(east.msecsSinceEpoch(), -7200 * 1000);

    // Changing the offset keeps the moment and moves the clock.
    DateTime moved = unixEpoch;
    moved.setGmtOffset(-5);
    EXPECT_EQ(moved.msecsSinceEpoch(), 0);
    EXPECT_EQ(moved.sqlDateTime(), "1969-12-31 19:00:00");
    EXPECT_EQ(moved.totalSeconds(), 2082844800.0 - 5 * 3600);

    DateTime set = DateTime::fromFields(2000, 1, 1, 0, 0, 0, 0.0);
    set.setTotalSeconds(2082844800.0 + 86400.5);
    EXPECT_EQ(set.sqlDateTime(), "1970-01-02 00:00:00");
    EXPECT_EQ(set.msecsSinceEpoch(), 86400500);
    EXPECT_EQ(set.dayOfWeek(), 6); // a Friday
}

TEST_F(DateTimeTest, LocalDatesKeepTheirClockAcrossDaylightSaving)
{
    // Berlin moves from +1 to +2 at 02:00 on 31 March 2024.
    DateTime date = DateTime::fromFields(2024, 3, 30, 12, 0, 0);
    EXPECT_EQ(date.gmtOffset(), 1.0);
    date.setTotalSeconds(date.totalSeconds() + 86400);
    EXPECT_EQ(date.sqlDateTime(), "2024-03-31 12:00:00");
    EXPECT_EQ(date.gmtOffset(), 2.0);
    EXPECT_EQ(date.msecsSinceEpoch() - DateTime::fromFields(2024, 3, 30, 12, 0, 0).msecsSinceEpoch(),
              23LL * 3600 * 1000);

    const DateTime winter = *DateTime::fromSQLDateTime("2024-10-27 12:00:00");
    const DateTime summer = *DateTime::fromSQLDateTime("2024-10-26 12:00:00");
    EXPECT_EQ(summer.gmtOffset(), 2.0);
    EXPECT_EQ(winter.gmtOffset(), 1.0);
    EXPECT_EQ(winter.msecsSinceEpoch() - summer.msecsSinceEpoch(), 25LL * 3600 * 1000);

    // A time inside the spring gap moves forward instead of failing.
    const DateTime gap = DateTime::fromFields(2024, 3, 31, 2, 30, 0);
    EXPECT_EQ(gap.sqlDateTime(), "2024-03-31 03:30:00");

    // Sort keys of dates on both sides follow the moments.
    EXPECT_LT(summer.totalSeconds(), winter.totalSeconds());
}

TEST_F(DateTimeTest, SQLTextReadAndWrittenAtTheDatesOffset)
{
    DateTime date = DateTime::fromFields(2024, 7, 1, 14, 5, 9);
    EXPECT_EQ(date.sqlDateTime(), "2024-07-01 14:05:09");
    EXPECT_EQ(date.sqlDate(), "2024-07-01");
    // Read at GMT: save the offset, read at 0, put it back.
    const double saved = date.gmtOffset();
    date.setGmtOffset(0);
    EXPECT_EQ(date.sqlDateTime(), "2024-07-01 12:05:09");
    date.setGmtOffset(saved);
    EXPECT_EQ(date.sqlDateTime(), "2024-07-01 14:05:09");

    const auto gmt = DateTime::fromSQLDateTime("2023-12-31 23:59:59", 0.0);
    ASSERT_TRUE(gmt);
    EXPECT_EQ(gmt->msecsSinceEpoch(), 1704067199000LL);
    EXPECT_EQ(DateTime::fromSQLDateTime("2024-02-29")->sqlDateTime(), "2024-02-29 00:00:00");

    for (const char* bad : {"", "2024-13-01 00:00:00", "2023-02-29", "yesterday", "2024-01-01 25:00:00",
                            "01/02/2024"}) {
        EXPECT_FALSE(DateTime::fromSQLDateTime(bad).has_value()) << bad;
        DateTime unchanged = date;
        EXPECT_FALSE(unchanged.setSQLDateTime(bad));
        EXPECT_EQ(unchanged, date);
    }
}

TEST_F(DateTimeTest, NowComesFromTheInstalledClock)
{
    ManualClock clock(1'700'000'000'000);
    EXPECT_EQ(DateTime::now().msecsSinceEpoch(), 1'700'000'000'000);
    clock.advanceSeconds(90);
    EXPECT_EQ(DateTime().msecsSinceEpoch(), 1'700'000'090'000);
}

} // namespace
} // namespace kx
