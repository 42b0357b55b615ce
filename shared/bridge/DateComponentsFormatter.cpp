/*
 * Renders a length in seconds as English text. stringFromTimeInterval sets the sign and the
 * fraction aside, then either writes a clock form or takes units off the remainder through kUnits
 * and joins the parts that are not zero. The sign and the optional phrases go around the finished
 * text. Style and phrase flags are read at each call, so one formatter can be changed between
 * calls.
 */
#include "shared/bridge/DateComponentsFormatter.h"

#include <QStringList>

#include <cmath>
#include <cstdint>

namespace Foundation {

namespace {

struct Unit {
    std::int64_t seconds;
    const char* abbreviated;
    const char* shortName;
    const char* brief;
    const char* singular;
    const char* plural;
};

// Order matters: each unit takes its count from what the larger ones left, so sizes must fall from
// top to bottom. Seconds must stay last, since the zero case reads the last entry. There are no
// months: 30 days come out as 4 weeks and 2 days.
const Unit kUnits[] = {
    {365 * 86400, "y", "yr", "yr", "year", "years"},
    {7 * 86400, "w", "wk", "wk", "week", "weeks"},
    {86400, "d", "day", "day", "day", "days"},
    {3600, "h", "hr", "hr", "hour", "hours"},
    {60, "m", "min", "min", "minute", "minutes"},
    {1, "s", "sec", "sec", "second", "seconds"},
};

// Expects n of zero or more, as it indexes the tables directly. 342 gives "three hundred
// forty-two", the part below 100 coming from one further call; from 1000 on the number is written
// in digits.
QString spelled(std::int64_t n)
{
    static const char* const ones[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                                       "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
                                       "seventeen", "eighteen", "nineteen"};
    static const char* const tens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    if (n < 20)
        return QLatin1String(ones[n]);
    if (n < 100)
        return QLatin1String(tens[n / 10]) + (n % 10 ? u'-' + QLatin1String(ones[n % 10]) : QString());
    if (n < 1000)
        return QLatin1String(ones[n / 100]) + QStringLiteral(" hundred") + (n % 100 ? u' ' + spelled(n % 100) : QString());
    return QString::number(n);
}

} // namespace

DateComponentsFormatter::DateComponentsFormatter()
    : Object(kx::ns::Class::registerClass(QStringLiteral("NSDateComponentsFormatter"), kx::ns::Class::NSObject()))
{
}

kx::ns::Ref<DateComponentsFormatter> DateComponentsFormatter::make()
{
    return kx::ns::Ref<DateComponentsFormatter>::adopt(new DateComponentsFormatter());
}

QString DateComponentsFormatter::stringFromTimeInterval(double seconds) const
{
    // The bound also keeps the cast below within 64 bits, and within the range where a double
    // holds whole seconds exactly.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15)
        return {};
    const bool negative = seconds < 0;
    std::int64_t rest = std::int64_t(std::fabs(seconds));

    QString text;
    if (m_style == NSDateComponentsFormatterUnitsStylePositional) {
        // Hours are not carried into days: 100000 seconds give "27:46:40". Below an hour the
        // minutes stand unpadded, so 65 seconds give "1:05" and 5 give "0:05".
        const std::int64_t hours = rest / 3600;
        const std::int64_t minutes = rest % 3600 / 60;
        const std::int64_t secs = rest % 60;
        text = hours > 0 ? QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'))
                         : QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
    } else {
        QStringList parts;
        for (const Unit& unit : kUnits) {
            const std::int64_t count = rest / unit.seconds;
            rest %= unit.seconds;
            if (count == 0)
                continue;
            switch (m_style) {
            case NSDateComponentsFormatterUnitsStyleAbbreviated:
                parts.append(QString::number(count) + QLatin1String(unit.abbreviated));
                break;
            case NSDateComponentsFormatterUnitsStyleBrief:
                parts.append(QString::number(count) + QLatin1String(unit.brief));
                break;
            case NSDateComponentsFormatterUnitsStyleShort:
                parts.append(QString::number(count) + u' ' + QLatin1String(unit.shortName));
                break;
            case NSDateComponentsFormatterUnitsStyleSpellOut:
                parts.append(spelled(count) + u' ' + QLatin1String(count == 1 ? unit.singular : unit.plural));
                break;
            // The full style, and also a number outside the enum, since setUnitsStyle takes any
            // int.
            default:
                parts.append(QString::number(count) + u' ' + QLatin1String(count == 1 ? unit.singular : unit.plural));
                break;
            }
        }
        if (parts.isEmpty()) {
            // Zero shows in the smallest unit.
            const Unit& second = kUnits[std::size(kUnits) - 1];
            switch (m_style) {
            case NSDateComponentsFormatterUnitsStyleAbbreviated: parts.append(QStringLiteral("0") + QLatin1String(second.abbreviated)); break;
            case NSDateComponentsFormatterUnitsStyleBrief: parts.append(QStringLiteral("0") + QLatin1String(second.brief)); break;
            case NSDateComponentsFormatterUnitsStyleShort: parts.append(QStringLiteral("0 sec")); break;
            case NSDateComponentsFormatterUnitsStyleSpellOut: parts.append(QStringLiteral("zero seconds")); break;
            default: parts.append(QStringLiteral("0 seconds")); break;
            }
        }
        const bool listed = m_style == NSDateComponentsFormatterUnitsStyleShort || m_style == NSDateComponentsFormatterUnitsStyleFull
            || m_style == NSDateComponentsFormatterUnitsStyleSpellOut;
        text = parts.join(listed ? QStringLiteral(", ") : QStringLiteral(" "));
    }
    // The sign goes on before "About " so that it stays next to the number.
    if (negative)
        text.prepend(u'-');
    if (m_approximation)
        text.prepend(QStringLiteral("About "));
    if (m_remaining)
        text.append(QStringLiteral(" remaining"));
    return text;
}

} // namespace Foundation
