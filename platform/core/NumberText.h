// Text read as a number, two ways.
//
// readTypedNumber is the reader of every number a person types: the whole
// text, blanks around it aside, in the C form the program shows numbers in
// (a full stop before the fraction, an optional exponent), the same in every
// locale, and refused with its reason when it is not one. A number comes
// back as it was typed: a whole one exactly over the signed and unsigned
// 64-bit range, a real with the sign and bits the text gives (a real "-0"
// and "-nan" keep their sign).
//
// numberFromText is the framework's lenient reading, in the user's number format:
// the number the text begins with (blanks before it skipped), written with
// the locale's decimal separator and, between digits, its grouping
// separator; whatever follows is ignored. Text that begins with no number
// reads as 0: "10%" is 10, " 7 apples" 7, "abc" 0, and under de_DE "1,5" is
// 1.5 and "1.234,5" 1234.5.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace kx {

// Which numbers a typed text may hold.
enum class TypedNumberForm {
    Whole,    // digits with an optional sign
    Real,     // any number in the C form, read as a real
    Either,   // a whole number when the text is one, a real otherwise
};

struct TypedNumber {
    enum class Kind { Integer, UnsignedInteger, Real };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;            // Integer
    std::uint64_t unsignedInteger = 0;   // UnsignedInteger: above 2^63 - 1 only
    double real = 0;                     // Real
    // The number as a double (a whole one above 2^53 rounded).
    double toDouble() const;
};

enum class TypedNumberRefusal {
    None,
    NotANumber,        // not in the C form at all (nothing typed included)
    NotWhole,          // a whole number was asked for and the text is none
    RealNotWhole,      // the same, where the text is a real number
    WholeOutOfRange,   // beyond -2^63 to 2^64 - 1
    RealOutOfRange,    // too large for a double, or too close to zero
};

struct TypedNumberReading {
    std::optional<TypedNumber> number;
    TypedNumberRefusal refusal = TypedNumberRefusal::None;
    // The refusal in words, quoting the text; empty when read.
    QString reason;
    explicit operator bool() const { return number.has_value(); }
};

TypedNumberReading readTypedNumber(const QString& text, TypedNumberForm form);

double numberFromText(const QString& text, const QLocale& locale);
// In the user's number format (numberLocale()).
double numberFromText(const QString& text);

// The whole part of the number that numberFromText reads, taken digit by
// digit so that no integer passes through a double ("9007199254740993" stays
// odd); an exponent moves the point first ("2.5e3" is 2500, "1e-3" 0). Text
// without a number is 0. None when the whole part lies outside -2^63 to
// 2^64 - 1.
struct WholeNumber {
    bool negative = false;
    std::uint64_t magnitude = 0;
};
std::optional<WholeNumber> wholeNumberFromText(const QString& text, const QLocale& locale);

// The user's number format: the system locale, unless one was set.
QLocale numberLocale();
// Sets the format numberFromText(text) reads in (tests); none: the system's.
void setNumberLocale(std::optional<QLocale> locale);

} // namespace kx
