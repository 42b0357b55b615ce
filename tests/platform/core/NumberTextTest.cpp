// Text read as a number in a locale: the leading number only, the locale's
// separators, 0 for text without one.
#include "platform/core/NumberText.h"

#include "tests/support/Program.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberText, ReadsTheLeadingNumberInTheLocalesFormat)
{
    struct Case {
        const char* text;
        const char* locale;
        double number;
    } cases[] = {
        {"10%", "en_US", 10},
        {" 7 apples", "en_US", 7},
        {"abc", "en_US", 0},
        {"", "en_US", 0},
        {"-", "en_US", 0},
        {"-3.75", "en_US", -3.75},
        {"+12", "en_US", 12},
        {"1,234.5", "en_US", 1234.5},
        {"12,", "en_US", 12},          // a separator that no digit follows ends the number
        {"2.5e3 m", "en_US", 2500},
        {"4e", "en_US", 4},
        {".5", "en_US", 0.5},
        {"1,5", "de_DE", 1.5},
        {"1.234,5", "de_DE", 1234.5},
        {"-0,25 Liter", "de_DE", -0.25},
        {"1,5", "en_US", 15},          // the comma groups here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.locale);
        EXPECT_DOUBLE_EQ(kx::numberFromText(QString::fromUtf8(c.text), QLocale(QString::fromLatin1(c.locale))), c.number);
    }
    // The locale given is the only one that counts, whatever the program runs in.
    kxtest::ranAgainInGerman();
}

TEST(NumberText, ReadsTheWholePartExactlyOverTheFull64BitRange)
{
    struct Case {
        const char* text;
        const char* locale;
        bool fits;
        bool negative;
        std::uint64_t magnitude;
    } cases[] = {
        {"9007199254740993", "en_US", true, false, 9007199254740993u},   // 2^53 + 1: a double makes it even
        {"9223372036854775807", "en_US", true, false, 9223372036854775807u},
        {"9223372036854775808", "en_US", true, false, 9223372036854775808u},
        {"18446744073709551615", "en_US", true, false, 18446744073709551615u},
        {"18446744073709551616", "en_US", false, false, 0},
        {"99999999999999999999999", "en_US", false, false, 0},
        {"-9223372036854775808", "en_US", true, true, 9223372036854775808u},
        {"-9223372036854775809", "en_US", false, false, 0},
        {"-0", "en_US", true, false, 0},
        {"1,234,567,890,123,456,789", "en_US", true, false, 1234567890123456789u},
        {"1.234.567.890.123.456.789,9", "de_DE", true, false, 1234567890123456789u},
        {"-3.75", "en_US", true, true, 3},
        {"1,5", "de_DE", true, false, 1},
        {"10%", "en_US", true, false, 10},
        {"abc", "en_US", true, false, 0},
        {"2.5e3 m", "en_US", true, false, 2500},
        {"1e-3", "en_US", true, false, 0},
        {"1.8446744073709551615e19", "en_US", true, false, 18446744073709551615u},
        {"1e20", "en_US", false, false, 0},
        {"0e99999999999999999999", "en_US", true, false, 0},
        {"5e-99999999999999999999", "en_US", true, false, 0},
        {"5e99999999999999999999", "en_US", false, false, 0},
        {"000000000000000000000000042", "en_US", true, false, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.locale);
        const std::optional<kx::WholeNumber> number =
            kx::wholeNumberFromText(QString::fromUtf8(c.text), QLocale(QString::fromLatin1(c.locale)));
        ASSERT_EQ(number.has_value(), c.fits);
        if (!c.fits)
            continue;
        EXPECT_EQ(number->negative, c.negative);
        EXPECT_EQ(number->magnitude, c.magnitude);
    }
}

TEST(NumberText, TheUsersFormatIsTheSystemsUnlessOneIsSet)
{
    EXPECT_EQ(kx::numberLocale(), QLocale::system());
    kx::setNumberLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_DOUBLE_EQ(kx::numberFromText(QStringLiteral("1,5")), 1.5);
    kx::setNumberLocale(std::nullopt);
    EXPECT_EQ(kx::numberLocale(), QLocale::system());
}

} // namespace
