#include "platform/core/NumberText.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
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

double TypedNumber::toDouble() const
{
    switch (kind) {
    case Kind::Integer: return double(integer);
    case Kind::UnsignedInteger: return double(unsignedInteger);
    case Kind::Real: return real;
    }
    return real;
}

TypedNumberReading readTypedNumber(const QString& typed, TypedNumberForm form)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression real(QStringLiteral(
        "^[+-]?(?:(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?|inf|nan)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = typed.trimmed();
    TypedNumberReading reading;
    const auto refuse = [&](TypedNumberRefusal why, const QString& words) {
        reading.refusal = why;
        reading.reason = words;
        return reading;
    };
    const bool isWhole = whole.match(text).hasMatch();
    if (form == TypedNumberForm::Real || (form == TypedNumberForm::Either && !isWhole)) {
        if (!real.match(text).hasMatch())
            return refuse(TypedNumberRefusal::NotANumber,
                          QStringLiteral("\"%1\" is not a number. Type it as 2.5, -3 or 1e-3: digits, a full stop "
                                         "before any fraction, and an optional exponent.")
                              .arg(text));
        const bool negative = text.startsWith(QLatin1Char('-'));
        const QString unsignedText = negative || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
        double number = 0;
        if (unsignedText.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0) {
            // The sign of a NaN is one of its bits, and the C form reader
            // takes no sign before it.
            number = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
        } else {
            bool ok = false;
            number = QLocale::c().toDouble(text, &ok);
            if (!ok)
                return refuse(TypedNumberRefusal::RealOutOfRange,
                              QStringLiteral("\"%1\" is beyond the real numbers: it is too large, or too close to zero.")
                                  .arg(text));
        }
        TypedNumber typedNumber;
        typedNumber.kind = TypedNumber::Kind::Real;
        typedNumber.real = number;
        reading.number = typedNumber;
        return reading;
    }
    if (!isWhole)
        return real.match(text).hasMatch()
                   ? refuse(TypedNumberRefusal::RealNotWhole,
                            QStringLiteral("\"%1\" is not a whole number. Type it in digits, such as 42 or -7, with no "
                                           "point or exponent.")
                                .arg(text))
                   : refuse(TypedNumberRefusal::NotWhole,
                            QStringLiteral("\"%1\" is not a whole number. Type it in digits, such as 42 or -7, with "
                                           "no separators.")
                                .arg(text));
    const std::optional<WholeNumber> number = wholeNumberFromText(text, QLocale::c());
    if (!number)
        return refuse(TypedNumberRefusal::WholeOutOfRange,
                      QStringLiteral("\"%1\" is beyond the whole numbers, -9223372036854775808 to 18446744073709551615.")
                          .arg(text));
    TypedNumber typedNumber;
    if (number->negative) {
        typedNumber.integer = std::int64_t(0 - number->magnitude);
    } else if (number->magnitude > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
        typedNumber.kind = TypedNumber::Kind::UnsignedInteger;
        typedNumber.unsignedInteger = number->magnitude;
    } else {
        typedNumber.integer = std::int64_t(number->magnitude);
    }
    reading.number = typedNumber;
    return reading;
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
