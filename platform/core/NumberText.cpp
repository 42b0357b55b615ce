#include "platform/core/NumberText.h"

#include <QByteArray>

#include <algorithm>
#include <limits>

namespace kx {

namespace {

std::optional<QLocale>& chosenLocale()
{
    static std::optional<QLocale> locale;
    return locale;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number the text begins with, taken apart: its sign, the digits before
// and after the decimal separator, and the exponent; found is false when the
// text begins with no number.
struct ScannedNumber {
    bool found = false;
    bool negative = false;
    QByteArray whole;
    QByteArray fraction;
    QByteArray exponent;   // "e", an optional sign and digits; empty when none
};

ScannedNumber scanNumber(const QString& text, const QLocale& locale)
{
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    const QString minus = locale.negativeSign();
    const QString plus = locale.positiveSign();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i).isSpace())
        ++i;
    ScannedNumber scanned;
    if (text.mid(i).startsWith(minus) || text.mid(i).startsWith(QLatin1Char('-'))) {
        scanned.negative = true;
        i += text.mid(i).startsWith(minus) ? minus.size() : 1;
    } else if (text.mid(i).startsWith(plus) || text.mid(i).startsWith(QLatin1Char('+'))) {
        i += text.mid(i).startsWith(plus) ? plus.size() : 1;
    }
    while (i < n) {
        if (isDigit(text.at(i))) {
            scanned.whole += char(text.at(i).unicode());
            ++i;
        } else if (!scanned.whole.isEmpty() && !group.isEmpty() && text.mid(i).startsWith(group)
                   && i + group.size() < n && isDigit(text.at(i + group.size()))) {
            i += group.size();
        } else {
            break;
        }
    }
    if (!decimal.isEmpty() && text.mid(i).startsWith(decimal) && i + decimal.size() < n
        && isDigit(text.at(i + decimal.size()))) {
        i += decimal.size();
        while (i < n && isDigit(text.at(i)))
            scanned.fraction += char(text.at(i++).unicode());
    }
    scanned.found = !scanned.whole.isEmpty() || !scanned.fraction.isEmpty();
    if (!scanned.found)
        return scanned;
    // An exponent counts only when digits follow it.
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        QByteArray exponent = "e";
        if (j < n && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+')))
            exponent += char(text.at(j++).unicode());
        bool exponentDigits = false;
        while (j < n && isDigit(text.at(j))) {
            exponent += char(text.at(j++).unicode());
            exponentDigits = true;
        }
        if (exponentDigits)
            scanned.exponent = exponent;
    }
    return scanned;
}

} // namespace

double numberFromText(const QString& text, const QLocale& locale)
{
    const ScannedNumber scanned = scanNumber(text, locale);
    if (!scanned.found)
        return 0;
    // The C form, which QByteArray reads whatever the C library's locale is
    // (strtod would stop at the point under a locale with a decimal comma).
    QByteArray c = scanned.negative ? "-" : "";
    c += scanned.whole;
    if (!scanned.fraction.isEmpty())
        c += '.' + scanned.fraction;
    c += scanned.exponent;
    return c.toDouble();
}

std::optional<WholeNumber> wholeNumberFromText(const QString& text, const QLocale& locale)
{
    const ScannedNumber scanned = scanNumber(text, locale);
    WholeNumber number;
    if (!scanned.found)
        return number;
    // The digits before the point once the exponent has moved it; leading
    // zeros dropped, so more than twenty digits never fit.
    QByteArray digits = scanned.whole + scanned.fraction;
    qlonglong point = scanned.whole.size();
    while (!digits.isEmpty() && digits.front() == '0') {
        digits.remove(0, 1);
        --point;
    }
    if (digits.isEmpty())
        return number;
    if (!scanned.exponent.isEmpty()) {
        bool ok = false;
        const qlonglong shift = scanned.exponent.mid(1).toLongLong(&ok);
        if (!ok)
            return scanned.exponent.at(1) == '-' ? std::optional<WholeNumber>(number) : std::nullopt;
        if (shift > 20)
            return std::nullopt;
        point += shift;
    }
    if (point > 20)
        return std::nullopt;
    if (point <= 0)
        return number;
    if (point > digits.size())
        digits += QByteArray(qsizetype(point) - digits.size(), '0');
    digits.truncate(qsizetype(point));
    for (const char digit : digits) {
        const std::uint64_t d = std::uint64_t(digit - '0');
        if (number.magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
            return std::nullopt;
        number.magnitude = number.magnitude * 10 + d;
    }
    number.negative = scanned.negative && number.magnitude != 0;
    if (number.negative && number.magnitude > std::uint64_t(1) << 63)
        return std::nullopt;
    return number;
}

double numberFromText(const QString& text)
{
    return numberFromText(text, numberLocale());
}

QLocale numberLocale()
{
    return chosenLocale().value_or(QLocale::system());
}

void setNumberLocale(std::optional<QLocale> locale)
{
    chosenLocale() = std::move(locale);
}

} // namespace kx
