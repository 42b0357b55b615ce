// Text read as a number in a locale: the leading number only, the locale's
// separators, 0 for text without one; and typed text read whole in the C
// form, or refused with its reason.
#include "platform/core/NumberText.h"

#include "tests/support/Program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Form = kx::TypedNumberForm;
using Kind = kx::TypedNumber::Kind;
using Refusal = kx::TypedNumberRefusal;

// Comparing bits is stricter than ==, which would take -0.0 for 0.0, and it also works for NaN,
// which never equals itself. memcpy reads the bits without breaking the aliasing rules.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Typed texts read the same whatever the locales say: the C form or nothing.
TEST(NumberText, ReadsTypedTextWholeInTheCFormOrRefusesItWithItsReason)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One typed text and what reading it must give. For an accepted text "kind" picks the one
    // number field that is compared; for a refused one only "refusal" and "reason" are. The form
    // matters: "64" is an Integer under Either but a Real under Real, and "1e3" is refused under
    // Whole although its value is whole. 18446744073709551615 is too large for a signed 64-bit
    // integer, so it comes back as UnsignedInteger. Outer spaces are trimmed before the text is
    // quoted, so two spaces are reported as "".
    struct Case {
        const char* text;
        Form form;
        Refusal refusal;
        Kind kind;
        double real;               // Real
        std::int64_t integer;      // Integer
        std::uint64_t unsignedWhole;   // UnsignedInteger
        const char* reason;        // the start of the refusal's words
    } cases[] = {
        {"12.5", Form::Real, Refusal::None, Kind::Real, 12.5, 0, 0, ""},
        {" 12.5 ", Form::Either, Refusal::None, Kind::Real, 12.5, 0, 0, ""},
        {"64", Form::Either, Refusal::None, Kind::Integer, 0, 64, 0, ""},
        {"64", Form::Real, Refusal::None, Kind::Real, 64, 0, 0, ""},
        {"-7", Form::Whole, Refusal::None, Kind::Integer, 0, -7, 0, ""},
        {"9007199254740993", Form::Either, Refusal::None, Kind::Integer, 0, 9007199254740993, 0, ""},
        {"-9223372036854775808", Form::Whole, Refusal::None, Kind::Integer, 0, std::numeric_limits<std::int64_t>::min(), 0, ""},
        {"18446744073709551615", Form::Whole, Refusal::None, Kind::UnsignedInteger, 0, 0, 18446744073709551615u, ""},
        {"1e-3", Form::Real, Refusal::None, Kind::Real, 1e-3, 0, 0, ""},
        {".5", Form::Real, Refusal::None, Kind::Real, 0.5, 0, 0, ""},
        {"-0", Form::Real, Refusal::None, Kind::Real, -0.0, 0, 0, ""},
        {"4.9e-324", Form::Real, Refusal::None, Kind::Real, 4.9e-324, 0, 0, ""},
        {"-inf", Form::Real, Refusal::None, Kind::Real, -inf, 0, 0, ""},
        {"nan", Form::Either, Refusal::None, Kind::Real, nan, 0, 0, ""},
        {"-nan", Form::Real, Refusal::None, Kind::Real, -nan, 0, 0, ""},
        {"", Form::Real, Refusal::NotANumber, Kind::Real, 0, 0, 0, "\"\" is not a number."},
        {"  ", Form::Whole, Refusal::NotWhole, Kind::Real, 0, 0, 0, "\"\" is not a whole number."},
        {"abc", Form::Either, Refusal::NotANumber, Kind::Real, 0, 0, 0, "\"abc\" is not a number."},
        {"64px", Form::Real, Refusal::NotANumber, Kind::Real, 0, 0, 0, "\"64px\" is not a number."},
        {"12,5", Form::Real, Refusal::NotANumber, Kind::Real, 0, 0, 0, "\"12,5\" is not a number."},
        {"1,234.5", Form::Real, Refusal::NotANumber, Kind::Real, 0, 0, 0, "\"1,234.5\" is not a number."},
        {"0x10", Form::Either, Refusal::NotANumber, Kind::Real, 0, 0, 0, "\"0x10\" is not a number."},
        {"10%", Form::Real, Refusal::NotANumber, Kind::Real, 0, 0, 0, "\"10%\" is not a number."},
        {"1e400", Form::Real, Refusal::RealOutOfRange, Kind::Real, 0, 0, 0, "\"1e400\" is beyond the real numbers"},
        {"1e-400", Form::Either, Refusal::RealOutOfRange, Kind::Real, 0, 0, 0, "\"1e-400\" is beyond the real numbers"},
        {"1.5", Form::Whole, Refusal::RealNotWhole, Kind::Real, 0, 0, 0, "\"1.5\" is not a whole number."},
        {"1e3", Form::Whole, Refusal::RealNotWhole, Kind::Real, 0, 0, 0, "\"1e3\" is not a whole number."},
        {"12abc", Form::Whole, Refusal::NotWhole, Kind::Real, 0, 0, 0, "\"12abc\" is not a whole number."},
        {"18446744073709551616", Form::Whole, Refusal::WholeOutOfRange, Kind::Real, 0, 0, 0,
         "\"18446744073709551616\" is beyond the whole numbers"},
        {"-9223372036854775809", Form::Either, Refusal::WholeOutOfRange, Kind::Real, 0, 0, 0,
         "\"-9223372036854775809\" is beyond the whole numbers"},
    };
    // The table sits behind a lambda so that it can run again after the locales change; the
    // results must be the same both times.
    const auto check = [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            const kx::TypedNumberReading reading = kx::readTypedNumber(QString::fromUtf8(c.text), c.form);
            EXPECT_EQ(reading.refusal, c.refusal);
            // A refused reading carries no number, so this branch must end before the number is
            // dereferenced further down.
            if (c.refusal != Refusal::None) {
                EXPECT_FALSE(reading);
                EXPECT_TRUE(reading.reason.startsWith(QString::fromUtf8(c.reason))) << reading.reason.toStdString();
                continue;
            }
            ASSERT_TRUE(reading) << reading.reason.toStdString();
            EXPECT_TRUE(reading.reason.isEmpty());
            ASSERT_EQ(reading.number->kind, c.kind);
            if (c.kind == Kind::Real)
                EXPECT_EQ(bitsOf(reading.number->real), bitsOf(c.real)) << reading.number->real;
            else if (c.kind == Kind::Integer)
                EXPECT_EQ(reading.number->integer, c.integer);
            else
                EXPECT_EQ(reading.number->unsignedInteger, c.unsignedWhole);
        }
    };
    check();
    // The user's number format and Qt's default do not count.
    kx::setNumberLocale(QLocale(QStringLiteral("de_DE")));
    // A default-constructed QLocale takes the default of that moment, so it has to be made before
    // setDefault for the old one to be restored afterwards.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    check();
    QLocale::setDefault(before);
    kx::setNumberLocale(std::nullopt);
    kxtest::ranAgainInGerman();
}

TEST(NumberText, ReadsTheLeadingNumberInTheLocalesFormat)
{
    // Reading stops at the first character that cannot continue the number: "4e" gives 4 because
    // no digits follow the e, and "10%" gives 10. The same text can mean different numbers: "1,5"
    // is 1.5 in de_DE, where the comma is the decimal separator, and 15 in en_US, where it groups
    // digits and is skipped.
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
        // Some texts appear under two locales, so the trace names both to tell the rows apart.
        SCOPED_TRACE(std::string(c.text) + " in " + c.locale);
        EXPECT_DOUBLE_EQ(kx::numberFromText(QString::fromUtf8(c.text), QLocale(QString::fromLatin1(c.locale))), c.number);
    }
    // The locale given is the only one that counts, whatever the program runs in.
    kxtest::ranAgainInGerman();
}

TEST(NumberText, ReadsTheWholePartExactlyOverTheFull64BitRange)
{
    // The result is a sign and an unsigned magnitude, which covers -2^63 up to 2^64 - 1. The
    // fraction is cut off towards zero, so "-3.75" gives a negative 3, and "-0" is not negative.
    // Exponents shift the decimal digits exactly: 1.8446744073709551615e19 moves the point 19
    // places and just fits, where a double would round it up to 2^64. An exponent too long for an
    // integer still has a clear result: 0 with a zero mantissa or a negative exponent, and no fit
    // for 5e99999999999999999999.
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
        // An empty result means the number is out of range, not that the text has none: "abc" fits
        // and gives 0. This is an ASSERT because the lines below dereference the number.
        ASSERT_EQ(number.has_value(), c.fits);
        if (!c.fits)
            continue;
        EXPECT_EQ(number->negative, c.negative);
        EXPECT_EQ(number->magnitude, c.magnitude);
    }
}

// The number locale is one setting for the whole program, used when numberFromText gets no locale
// of its own. Setting nullopt returns to the system's, and without that the tests that follow
// would inherit German.
TEST(NumberText, TheUsersFormatIsTheSystemsUnlessOneIsSet)
{
    EXPECT_EQ(kx::numberLocale(), QLocale::system());
    kx::setNumberLocale(QLocale(QStringLiteral("de_DE")));
    // The value shows that the setting is used: with a point as decimal separator and a grouping
    // comma the same text would give 15.
    EXPECT_DOUBLE_EQ(kx::numberFromText(QStringLiteral("1,5")), 1.5);
    kx::setNumberLocale(std::nullopt);
    EXPECT_EQ(kx::numberLocale(), QLocale::system());
}

} // namespace
