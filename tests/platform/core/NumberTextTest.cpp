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

TEST(NumberText, TheUsersFormatIsTheSystemsUnlessOneIsSet)
{
    EXPECT_EQ(kx::numberLocale(), QLocale::system());
    kx::setNumberLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_DOUBLE_EQ(kx::numberFromText(QStringLiteral("1,5")), 1.5);
    kx::setNumberLocale(std::nullopt);
    EXPECT_EQ(kx::numberLocale(), QLocale::system());
}

} // namespace
