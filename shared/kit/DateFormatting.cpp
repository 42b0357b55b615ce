#include "shared/kit/DateFormatting.h"

#include "platform/core/Clock.h"
#include "platform/core/RuntimeException.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

namespace Tarnkit {

namespace {

// The format without any run of `letter` outside quoted literals.
QString withoutField(const QString& format, QChar letter)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted || c != letter) {
            out += c;
            continue;
        }
        while (i + 1 < format.size() && format.at(i + 1) == letter)
            ++i;
    }
    return out.trimmed();
}

// The medium date style ("Jan 5, 2024"): the locale's long date without the
// weekday and with the month's abbreviated name.
QString mediumDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("dddd[,\\s]*"));
    format.replace(weekday, QString());
    format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return format.trimmed();
}

// Hours, minutes and seconds in the locale's style, without a zone name.
QString longTimeFormat(const QLocale& locale)
{
    return withoutField(locale.timeFormat(QLocale::LongFormat), u't');
}

QDate calendarDay(const kx::DateTime& date)
{
    return QDate(date.year(), date.month(), date.day());
}

QTime clockTime(const kx::DateTime& date)
{
    return QTime(date.hour(), date.minute(), date.second());
}

QDate today()
{
    return QDateTime::fromMSecsSinceEpoch(kx::Clock::current().wallMilliseconds(), Qt::LocalTime).date();
}

// The caption of a day near today, or nothing.
std::optional<QString> nearbyDay(const QDate& day)
{
    const qint64 difference = today().daysTo(day);
    if (difference == 1)
        return kDateCaptionTomorrow();
    if (difference == 0)
        return kDateCaptionToday();
    if (difference == -1)
        return kDateCaptionYesterday();
    if (difference >= -10 && difference <= -2) {
        QString text = kDateCaptionXDaysAgo();
        const qsizetype at = text.indexOf(QLatin1String("<x>"));
        if (at >= 0)
            text.replace(at, 3, QString::number(-difference));
        return text;
    }
    return std::nullopt;
}

// SQL date-time text with an optional trailing zone field, which is ignored.
QString withoutZoneField(const QString& text)
{
    static const QRegularExpression zone(QStringLiteral("^(.*\\d)\\s+[+-]\\d{4}\\s*$"));
    const QRegularExpressionMatch match = zone.match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

} // namespace

QString abbreviatedDate(const kx::DateTime& date)
{
    const QLocale locale;
    return locale.toString(calendarDay(date), mediumDateFormat(locale));
}

QString relativeDate(const kx::DateTime& date)
{
    if (const auto caption = nearbyDay(calendarDay(date)))
        return *caption;
    return abbreviatedDate(date);
}

QString relativeDate(const QDateTime& date)
{
    if (const auto caption = nearbyDay(date.date()))
        return *caption;
    const QLocale locale;
    return locale.toString(date.date(), mediumDateFormat(locale));
}

QString relativeDateAndTime(const kx::DateTime& date)
{
    const QLocale locale;
    return relativeDate(date) + kDateCaptionAt() + locale.toString(clockTime(date), longTimeFormat(locale));
}

QString relativeDateAndTime(const QDateTime& date)
{
    const QLocale locale;
    return relativeDate(date) + kDateCaptionAt() + locale.toString(date.time(), QLocale::ShortFormat);
}

QString abbreviatedDateAndTime(const kx::DateTime& date)
{
    const QLocale locale;
    return abbreviatedDate(date) + kDateCaptionAt() + locale.toString(clockTime(date), QLocale::ShortFormat);
}

QString SQLDateTimeAtGMT(const kx::DateTime& date)
{
    kx::DateTime atGMT = date;
    atGMT.setGmtOffset(0);
    return atGMT.sqlDateTime();
}

void setSQLDateTimeAtGMT(kx::DateTime& date, const QString& text)
{
    const auto moment = kx::DateTime::fromSQLDateTime(text, 0.0);
    if (!moment)
        throw kx::UnsupportedFormatException(QStringLiteral("Not an SQL date-time: ") + text);
    // A date that follows the local zone keeps following it, so the new moment
    // gets the offset in force then, not the one saved before.
    if (date.followsLocalZone())
        date = kx::DateTime::fromMSecsSinceEpoch(moment->msecsSinceEpoch());
    else
        date = kx::DateTime::fromMSecsSinceEpoch(moment->msecsSinceEpoch(), date.gmtOffset());
}

std::optional<kx::DateTime> dateFromSQLDateTime(const QString& text)
{
    const auto moment = kx::DateTime::fromSQLDateTime(withoutZoneField(text), 0.0);
    if (!moment)
        return std::nullopt;
    return kx::DateTime::fromMSecsSinceEpoch(moment->msecsSinceEpoch());
}

} // namespace Tarnkit
