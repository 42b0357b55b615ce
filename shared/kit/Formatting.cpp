#include "shared/kit/Formatting.h"

#include "shared/bridge/ByteCountFormatter.h"

#include <QLocale>

#include <cmath>

namespace Tarnkit {

namespace {

// A number by a digit pattern: "0" is a digit always printed, "#" one printed
// when significant, "," groups thousands, and the digits after "." are the
// decimals, always printed. No sign. The integer part is never cut short, and
// always has at least one digit, so zero shows as "0".
QString byPattern(double value, QStringView pattern)
{
    const QLocale locale;
    const qsizetype point = pattern.indexOf(u'.');
    const QStringView integerPattern = point < 0 ? pattern : pattern.left(point);
    const int decimals = point < 0 ? 0 : int(pattern.size() - point - 1);
    const qsizetype minimumDigits = std::max<qsizetype>(1, integerPattern.count(u'0'));
    const bool grouped = integerPattern.contains(u',');

    const QString plain = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype plainPoint = plain.indexOf(u'.');
    QString integerDigits = plainPoint < 0 ? plain : plain.left(plainPoint);
    if (integerDigits.size() < minimumDigits)
        integerDigits.prepend(QString(minimumDigits - integerDigits.size(), u'0'));
    if (grouped) {
        for (qsizetype at = integerDigits.size() - 3; at > 0; at -= 3)
            integerDigits.insert(at, locale.groupSeparator());
    }
    if (plainPoint < 0)
        return integerDigits;
    return integerDigits + locale.decimalPoint() + plain.mid(plainPoint + 1);
}

QString withNumber(const kx::LocalizedText& text, const QString& number)
{
    QString words = text();
    const qsizetype at = words.indexOf(QLatin1String("<x>"));
    if (at >= 0)
        words.replace(at, 3, number);
    return words;
}

QString clockWithDays(double duration, bool fraction)
{
    // Negative durations pass none of the thresholds below and show as "-N s".
    const QString sign = duration < 0 ? QStringLiteral("-") : QString();
    double days = 0, hours = 0, minutes = 0, seconds = duration;
    if (seconds > 3599) {
        hours = std::floor(seconds / 3600);
        seconds -= 3600 * hours;
    }
    // Exactly 24 hours still reads as 24:00:00.
    if (hours > 24) {
        days = std::floor(hours / 24);
        hours -= 24 * days;
    }
    if (seconds > 59) {
        minutes = std::floor(seconds / 60);
        seconds -= 60 * minutes;
    }
    const QStringView secondsPattern = fraction ? u"00.00" : u"00";
    QString text;
    if (days >= 1) {
        text = byPattern(days, u"###") + QStringLiteral(" day") + (days > 1 ? QStringLiteral("s") : QString())
            + QStringLiteral(", ") + byPattern(hours, u"###") + u':' + byPattern(minutes, u"00") + u':'
            + byPattern(seconds, secondsPattern);
    } else if (hours >= 1) {
        text = byPattern(hours, u"###") + u':' + byPattern(minutes, u"00") + u':' + byPattern(seconds, secondsPattern);
    } else if (minutes >= 1) {
        text = byPattern(minutes, u"##") + u':' + byPattern(seconds, secondsPattern);
    } else {
        text = byPattern(seconds, fraction ? u"#0.00" : u"#0") + QStringLiteral(" s");
    }
    // Whole seconds drop their ".00"; a comma locale keeps its ",00".
    text.remove(QLatin1String(".00"));
    return sign + text;
}

struct Split {
    double hours;
    double minutes;
    double seconds;
};

Split split(double duration)
{
    const double hours = std::floor(duration / 3600);
    const double rest = duration - 3600 * hours;
    const double minutes = std::floor(rest / 60);
    return {hours, minutes, rest - 60 * minutes};
}

QString clock(double duration, bool fraction)
{
    const Split s = split(duration);
    QString text;
    if (s.hours > 0)
        text = byPattern(s.hours, u"00") + u':';
    return text + byPattern(s.minutes, u"00") + u':' + byPattern(s.seconds, fraction ? u"00.0" : u"00");
}

QString clockWithHours(double duration, bool fraction)
{
    const Split s = split(duration);
    return byPattern(s.hours, u"##00") + u':' + byPattern(s.minutes, u"00") + u':'
        + byPattern(s.seconds, fraction ? u"00.0" : u"00");
}

QString words(double duration, bool fraction)
{
    const Split s = split(duration);
    QStringList parts;
    if (s.hours > 0)
        parts << (s.hours == 1 ? kTimeFormatHour() : withNumber(kTimeFormatHours, byPattern(s.hours, u"###,###,###,###")));
    if (s.minutes > 0)
        parts << (s.minutes == 1 ? kTimeFormatAMinute() : withNumber(kTimeFormatMinutes, byPattern(s.minutes, u"##")));
    if (s.seconds == 1)
        parts << kTimeFormatASecond();
    else if (s.seconds > 1)
        parts << withNumber(kTimeFormatSeconds, byPattern(s.seconds, fraction ? u"##.0" : u"##"));
    else if (s.seconds > 0)
        parts << kTimeFormatLessThanASecond();
    return parts.join(QStringLiteral(", "));
}

QString daysHoursMinutes(double duration, bool fraction)
{
    Split s = split(duration);
    double days = 0;
    if (s.hours > 24) {
        days = std::floor(s.hours / 24);
        s.hours -= 24 * days;
    }
    if (days >= 1)
        return byPattern(days, u"###") + u' ' + (days > 1 ? QStringLiteral("days") : QStringLiteral("day"));
    if (s.hours >= 1) {
        return byPattern(s.hours, u"##") + u' ' + (s.hours > 1 ? QStringLiteral("hours") : QStringLiteral("hour"))
            + QStringLiteral(" & ") + byPattern(s.minutes, u"##")
            + (s.minutes > 1 ? QStringLiteral("mins") : QStringLiteral("min"));
    }
    if (s.minutes >= 1)
        return byPattern(s.minutes, u"##") + u':' + byPattern(s.seconds, fraction ? u"00.00" : u"00");
    return byPattern(s.seconds, fraction ? u"#0.00" : u"#0") + QStringLiteral(" s");
}

} // namespace

QString formatBytes(quint64 byteCount, const QString& /*decimals*/)
{
    if (byteCount == 0)
        return QStringLiteral("Zero KB");
    if (byteCount == 1)
        return QStringLiteral("1 byte");
    if (byteCount < 1000)
        return QString::number(byteCount) + QStringLiteral(" bytes");

    using Foundation::kByteCountUnitCount;
    int unit = 0;
    double scale = 1000;
    while (unit + 1 < kByteCountUnitCount && double(byteCount) / scale >= 1000) {
        ++unit;
        scale *= 1000;
    }
    double value = double(byteCount) / scale;
    // 999,999 bytes round to 1000 KB: show the next unit instead.
    const double factor = std::pow(10.0, Foundation::byteCountDecimals(unit));
    if (std::round(value * factor) / factor >= 1000 && unit + 1 < kByteCountUnitCount) {
        ++unit;
        value /= 1000;
    }
    // The number in the user's own decimal point.
    return Foundation::byteCountNumber(value, unit).replace(u'.', QLocale().decimalPoint()) + u' '
           + QLatin1String(Foundation::kByteCountUnits[unit]);
}

QString formatTimeDuration(double seconds, quint64 options)
{
    const bool fraction = options & kTimeFraction;
    if (options & kTimeClockWithDays)
        return clockWithDays(seconds, fraction);
    if (options == 0 || options == kTimeFraction)
        return clock(seconds, fraction);
    if (options & kTimeClockWithHours)
        return clockWithHours(seconds, fraction);
    if (options & kTimeWords)
        return words(seconds, fraction);
    if (options & kTimeDaysHoursMinutes)
        return daysHoursMinutes(seconds, fraction);
    return {};
}

QString formatGroupedCount(qint64 count)
{
    // Made once per thread: logs format a count for every line they write.
    thread_local const QLocale english = [] {
        QLocale made(QLocale::English, QLocale::UnitedStates);
        made.setNumberOptions(QLocale::DefaultNumberOptions);
        return made;
    }();
    return english.toString(count);
}

QString formatGroupedCount(qint64 count, const QString& separator)
{
    QString grouped = formatGroupedCount(count);
    if (separator != QLatin1String(","))
        grouped.replace(u',', separator);
    return grouped;
}

} // namespace Tarnkit
