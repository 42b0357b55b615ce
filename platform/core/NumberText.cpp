#include "platform/core/NumberText.h"

#include <QByteArray>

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

} // namespace

double numberFromText(const QString& text, const QLocale& locale)
{
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    const QString minus = locale.negativeSign();
    const QString plus = locale.positiveSign();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i).isSpace())
        ++i;
    // The number rewritten in the C form strtod reads.
    QByteArray c;
    if (text.mid(i).startsWith(minus) || text.mid(i).startsWith(QLatin1Char('-'))) {
        c += '-';
        i += text.mid(i).startsWith(minus) ? minus.size() : 1;
    } else if (text.mid(i).startsWith(plus) || text.mid(i).startsWith(QLatin1Char('+'))) {
        i += text.mid(i).startsWith(plus) ? plus.size() : 1;
    }
    bool digits = false;
    while (i < n) {
        if (isDigit(text.at(i))) {
            c += char(text.at(i).unicode());
            digits = true;
            ++i;
        } else if (digits && !group.isEmpty() && text.mid(i).startsWith(group) && i + group.size() < n
                   && isDigit(text.at(i + group.size()))) {
            i += group.size();
        } else {
            break;
        }
    }
    if (!decimal.isEmpty() && text.mid(i).startsWith(decimal) && i + decimal.size() < n
        && isDigit(text.at(i + decimal.size()))) {
        c += '.';
        i += decimal.size();
        while (i < n && isDigit(text.at(i))) {
            c += char(text.at(i).unicode());
            digits = true;
            ++i;
        }
    }
    if (!digits)
        return 0;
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
            c += exponent;
    }
    // QByteArray reads the C form whatever the C library's locale is (strtod
    // would stop at the point under a locale with a decimal comma).
    return c.toDouble();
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
