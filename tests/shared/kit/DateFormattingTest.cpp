/*
 * Checks the wording of relative and abbreviated dates and the conversion between SQL text in GMT
 * and dates in other zones. The fixture pins the time zone and locale, and setNow replaces the
 * clock, so today is a chosen day and the expected texts do not depend on when or where the tests
 * run. The tables go through expectRelative, which feeds the same wall-clock fields to both date
 * classes. The zone must be set before a date is built, because the fields are read in local time.
 */
#include "shared/kit/DateFormatting.h"

#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace Tarnkit {
namespace {

// Each test runs in its own process, so the zone and locale set here are the
// ones every date reads.
class DateFormatting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Berlin has an offset of one hour in winter and two in summer, so a mix-up of GMT and
        // local time or a wrong seasonal offset shows in the results; tzset makes the C library
        // take up the changed variable.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Today is the given local wall-clock time.
    void setNow(int year, int month, int day, int hour, int minute)
    {
        const kx::DateTime now = kx::DateTime::fromFields(year, month, day, hour, minute, 0);
        clock.reset();   // the old clock puts the system clock back as it goes
        clock = std::make_unique<kx::ManualClock>(now.msecsSinceEpoch());
    }

    std::unique_ptr<kx::ManualClock> clock;
};

struct DayCase {
    int year, month, day, hour, minute;
    const char* text;
};

void expectRelative(std::initializer_list<DayCase> cases)
{
    for (const DayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute);
        const kx::DateTime date = kx::DateTime::fromFields(c.year, c.month, c.day, c.hour, c.minute, 0);
        EXPECT_EQ(relativeDate(date), c.text);
        const QDateTime qdate(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute), Qt::LocalTime);
        EXPECT_EQ(relativeDate(qdate), c.text);
    }
}

TEST_F(DateFormatting, NearbyDaysHaveNames)
{
    // Going back, day names reach 10 days: 5 March is "10 days ago" and 4 March is a date. Going
    // forward they stop at tomorrow, so 17 March is already a date.
    setNow(2024, 3, 15, 12, 0);
    expectRelative({
        {2024, 3, 15, 0, 1, "Today"},
        {2024, 3, 15, 23, 59, "Today"},
        {2024, 3, 14, 23, 59, "Yesterday"},
        {2024, 3, 16, 0, 0, "Tomorrow"},
        {2024, 3, 13, 12, 0, "2 days ago"},
        {2024, 3, 5, 12, 0, "10 days ago"},
        {2024, 3, 4, 12, 0, "Mar 4, 2024"},
        {2024, 3, 17, 12, 0, "Mar 17, 2024"},
        {2023, 3, 15, 12, 0, "Mar 15, 2023"},
    });
}

// 31 December 2024 is day 366 of its year and 1 January 2025 is day 1, so subtracting days of the
// year would fail here.
TEST_F(DateFormatting, DaysAreCalendarDaysAcrossLeapYears)
{
    setNow(2025, 1, 1, 9, 0);
    expectRelative({
        {2024, 12, 31, 9, 0, "Yesterday"},
        {2024, 12, 30, 9, 0, "2 days ago"},
        {2025, 1, 1, 0, 0, "Today"},
    });
    setNow(2024, 3, 1, 9, 0);
    expectRelative({
        {2024, 2, 29, 9, 0, "Yesterday"},
        {2024, 2, 28, 9, 0, "2 days ago"},
    });
}

TEST_F(DateFormatting, DaysAreCalendarDaysAcrossDaylightSavingChanges)
{
    // 31 March 2024 has 23 hours in Berlin, 27 October 25.
    setNow(2024, 3, 31, 10, 0);
    // From 21 March 11:00 to 31 March 10:00 just 9 days and 22 hours pass, yet it is 10 calendar
    // days.
    expectRelative({
        {2024, 3, 31, 0, 30, "Today"},
        {2024, 3, 30, 23, 30, "Yesterday"},
        {2024, 4, 1, 0, 0, "Tomorrow"},
        {2024, 3, 21, 11, 0, "10 days ago"},
    });
    // The 25-hour day puts a full 24 hours between 0:30 and 23:30, and the answer must still be
    // "Today".
    setNow(2024, 10, 27, 23, 30);
    expectRelative({
        {2024, 10, 27, 0, 30, "Today"},
        {2024, 10, 26, 23, 59, "Yesterday"},
    });
}

TEST_F(DateFormatting, DatesWithTimes)
{
    setNow(2024, 1, 5, 18, 0);
    const kx::DateTime date = kx::DateTime::fromFields(2024, 1, 5, 15, 45, 12);
    EXPECT_EQ(relativeDateAndTime(date), "Today at 3:45:12 PM");
    const QDateTime qdate(QDate(2024, 1, 5), QTime(15, 45, 12), Qt::LocalTime);
    // The QDateTime overload leaves out the seconds that the other one shows.
    EXPECT_EQ(relativeDateAndTime(qdate), "Today at 3:45 PM");
    EXPECT_EQ(abbreviatedDateAndTime(date), "Jan 5, 2024 at 3:45 PM");

    setNow(2024, 2, 5, 18, 0);
    EXPECT_EQ(relativeDateAndTime(date), "Jan 5, 2024 at 3:45:12 PM");

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(abbreviatedDateAndTime(date), "5. Jan. 2024 at 15:45");
}

TEST_F(DateFormatting, SQLDateTimesAreReadAndWrittenInGMT)
{
    kx::DateTime east = kx::DateTime::fromFields(2024, 1, 5, 14, 0, 0, 2.0);
    EXPECT_EQ(SQLDateTimeAtGMT(east), "2024-01-05 12:00:00");
    EXPECT_EQ(east.hour(), 14);

    kx::DateTime assigned = kx::DateTime::fromFields(2000, 1, 1, 0, 0, 0, 2.0);
    // The text is 12:00 GMT; the date keeps its offset of 2 hours and so reads 14:00.
    setSQLDateTimeAtGMT(assigned, QStringLiteral("2024-01-05 12:00:00"));
    EXPECT_EQ(assigned.sqlDateTime(), "2024-01-05 14:00:00");
    EXPECT_EQ(assigned.gmtOffset(), 2.0);

    // A date in the local zone stays in it, with the offset of its new moment.
    kx::DateTime local = kx::DateTime::fromFields(2024, 1, 5, 9, 0, 0);
    setSQLDateTimeAtGMT(local, QStringLiteral("2024-07-01 12:00:00"));
    EXPECT_EQ(local.sqlDateTime(), "2024-07-01 14:00:00");
    EXPECT_TRUE(local.followsLocalZone());

    EXPECT_THROW(setSQLDateTimeAtGMT(local, QStringLiteral("yesterday")), kx::UnsupportedFormatException);
    EXPECT_EQ(local.sqlDateTime(), "2024-07-01 14:00:00");
}

TEST_F(DateFormatting, DatesFromSQLTextAreLocal)
{
    const auto winter = dateFromSQLDateTime(QStringLiteral("2024-01-05 12:00:00"));
    ASSERT_TRUE(winter);
    EXPECT_EQ(winter->sqlDateTime(), "2024-01-05 13:00:00");
    EXPECT_TRUE(winter->followsLocalZone());

    // Notarization histories add a zone field; the moment is the leading text's in GMT.
    const auto withZone = dateFromSQLDateTime(QStringLiteral("2024-07-01 12:00:00 +0000"));
    ASSERT_TRUE(withZone);
    EXPECT_EQ(withZone->sqlDateTime(), "2024-07-01 14:00:00");
    // The -0500 is ignored: applied, it would make the moment 17:00 GMT and the local time 19:00.
    const auto otherZone = dateFromSQLDateTime(QStringLiteral("2024-07-01 12:00:00 -0500"));
    ASSERT_TRUE(otherZone);
    EXPECT_EQ(otherZone->sqlDateTime(), "2024-07-01 14:00:00");

    EXPECT_FALSE(dateFromSQLDateTime(QStringLiteral("not a date")));
    // A day that the calendar lacks gives no date rather than rolling over into March.
    EXPECT_FALSE(dateFromSQLDateTime(QStringLiteral("2024-02-30 12:00:00")));
    EXPECT_FALSE(dateFromSQLDateTime(QString()));
}

} // namespace
} // namespace Tarnkit
