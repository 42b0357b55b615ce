/*
 * Pins the exact texts for durations and byte counts. Duration tests pass tables of seconds,
 * option bits and expected text to expectDurations, which compares each row with
 * formatTimeDuration. The results depend on the default locale and the current language, so the
 * fixture starts from US English and the German test changes both.
 */
#include "shared/kit/Formatting.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

// Each test runs in its own process, so the default locale set here stays local to it.
class Formatting : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// Options are bits added together: 9 is 8 with 1, which adds fractions of a second, and 24 is 8
// with 16.
struct DurationCase {
    double seconds;
    quint64 options;
    const char* text;
};

void expectDurations(std::initializer_list<DurationCase> cases)
{
    for (const DurationCase& c : cases) {
        // Every row fails at the same source line, so the trace tells which values were being
        // checked.
        SCOPED_TRACE(testing::Message() << c.seconds << " with options " << c.options);
        EXPECT_EQ(formatTimeDuration(c.seconds, c.options), c.text);
    }
}

// With bit 8 leading zeros are dropped and values under a minute read as seconds. 90061 is 86400 +
// 3600 + 60 + 1, hence "1 day, 1:01:01".
TEST_F(Formatting, ClockWithDays)
{
    expectDurations({
        {5, 8, "5 s"},
        {0, 8, "0 s"},
        {65, 8, "1:05"},
        {3725, 8, "1:02:05"},
        {86400, 8, "24:00:00"},   // days begin above 24 hours
        {90061, 8, "1 day, 1:01:01"},
        {180000, 8, "2 days, 2:00:00"},
        // A zero field shows as 0, not as nothing.
        {172800, 8, "2 days, 0:00:00"},
        {-125, 8, "-125 s"},
        {65, 9, "1:05"},   // whole seconds lose their ".00"
        {65.5, 9, "1:05.50"},
        {12, 9, "12 s"},
        {5.25, 9, "5.25 s"},
        {0, 9, "0 s"},
        {90061, 24, "1 day, 1:01:01"},   // bit 8 wins over bit 16
    });
}

// Without bit 2 the hours appear only when there are some: 65 gives "01:05" and 3725 gives
// "01:02:05". Hours are not split into days, so 360000 seconds read as 100 hours.
TEST_F(Formatting, ClockAndClockWithHours)
{
    expectDurations({
        {65, 0, "01:05"},
        {3725, 0, "01:02:05"},
        {0, 0, "00:00"},
        {65.3, 1, "01:05.3"},
        {-10, 0, "59:50"},   // the split of a negative value
        {65, 2, "00:01:05"},
        {65.3, 3, "00:01:05.3"},
        {360000, 2, "100:00:00"},
        {65, 6, "00:01:05"},   // bit 2 wins over bit 4
    });
}

// Fields that are zero are left out: 7260 is two hours and one minute, with no seconds named. Zero
// itself therefore gives an empty text, while 0.4 gives "less than a second".
TEST_F(Formatting, Words)
{
    expectDurations({
        {3725, 4, "an hour, 2 mins, 5 seconds"},
        {3600, 4, "an hour"},
        {7260, 4, "2 hours, 1 minute"},
        {0.4, 4, "less than a second"},
        {60.5, 4, "1 minute, less than a second"},
        {0, 4, ""},
        {65.5, 5, "1 minute, 5.5 seconds"},
        {1, 4, "1 second"},
        {3600.0 * 1234, 4, "1,234 hours"},
    });
}

// Above 24 hours only whole days remain: 90000 seconds are 25 hours and read "1 day". Below an
// hour the clock form is used, as in 125 giving "2:05". Bit 32 alone selects no style and gives an
// empty text.
TEST_F(Formatting, DaysHoursAndMinutes)
{
    expectDurations({
        {7260, 16, "2 hours & 1min"},
        {3600, 16, "1 hour & 0min"},
        {86400, 16, "24 hours & 0min"},
        {90000, 16, "1 day"},
        {180000, 16, "2 days"},
        {125, 16, "2:05"},
        {5.25, 17, "5.25 s"},
        {0, 16, "0 s"},
        {100, 32, ""},
    });
}

TEST_F(Formatting, WordsFollowTheLanguageAndNumbersTheLocale)
{
    // Only two texts are translated, so "seconds" stays English while its number already has the
    // German comma.
    kx::LocalizedText::addTranslations(QStringLiteral("de"), {{"Tarnkit.kTimeFormatHours", "<x> Stunden"},
                                                             {"Tarnkit.kTimeFormatAMinute", "1 Minute"}});
    kx::LocalizedText::setCurrentLanguage(QStringLiteral("de"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    expectDurations({
        {7260, 4, "2 Stunden, 1 Minute"},
        {3600.0 * 1234, 4, "1.234 Stunden"},
        {65.5, 5, "1 Minute, 5,5 seconds"},
        // Only ".00" is removed, so a comma locale keeps its decimals.
        {65, 9, "1:05,00"},
        {12, 9, "12,00 s"},
    });
    // The fixture resets only the locale, so the language and the translations are cleared here.
    kx::LocalizedText::setCurrentLanguage({});
    kx::LocalizedText::removeAllTranslations();
}

TEST_F(Formatting, BytesInTheFileStyle)
{
    struct Case {
        quint64 bytes;
        const char* text;
    };
    // Units step by 1000. Kilobytes are rounded to whole numbers, so 1499 gives 1 KB and 1500
    // gives 2 KB, and 999'999 moves up to 1 MB. Megabytes show up to one decimal and gigabytes
    // two. The last row is the largest 64-bit value.
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"},
        {1'000'000, "1 MB"},
        {1'500'000, "1.5 MB"},
        {1'234'567'890, "1.23 GB"},
        {2'000'000'000'000, "2 TB"},
        {0xFFFFFFFFFFFFFFFFull, "18.45 EB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatBytes(c.bytes, QStringLiteral(".00")), c.text);
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatBytes(1'500'000), "1,5 MB");
}

} // namespace
} // namespace Tarnkit
