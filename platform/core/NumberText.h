// The framework's reading of text as a number, in the user's number format:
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
