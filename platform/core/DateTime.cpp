/*
 * Stores a moment in UTC milliseconds and an offset, and computes the clock fields from their sum
 * when asked. Setters work the other way: fields, SQL text and total seconds all become wall-clock
 * milliseconds and pass through setWallMilliseconds, which turns them back into a moment. There a
 * date that follows the local zone gets a fresh offset, while a pinned one keeps its own.
 */
#include "platform/core/DateTime.h"

#include "platform/core/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace kx {

namespace {

// 1904-01-01 to 1970-01-01: 66 years, 17 of them leap years.
constexpr qint64 kSeconds1904To1970 = (66LL * 365 + 17) * 86400;

qint64 offsetMs(double hours)
{
    // 5.5 hours give 19,800,000 ms. Rounding matters because an offset that is not a binary
    // fraction of an hour could otherwise lose a millisecond.
    return qint64(std::llround(hours * 3600.0 * 1000.0));
}

QDateTime wallClock(qint64 wallMs)
{
    // The offset is already added to wallMs, so it is read as UTC: a real zone here would shift
    // the fields a second time.
    return QDateTime::fromMSecsSinceEpoch(wallMs, QTimeZone::utc());
}

// ms since 1970 of a wall-clock time in the local zone (DST gaps move forward
// as the system's own conversion does).
qint64 localWallToMoment(qint64 wallMs)
{
    const QDateTime wall = wallClock(wallMs);
    QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
    if (!local.isValid()) // inside a spring-forward gap: take the moment an hour on
        local = QDateTime(wall.date(), wall.time().addSecs(3600), Qt::LocalTime);
    return local.toMSecsSinceEpoch();
}

} // namespace

DateTime::DateTime()
{
    m_ms = Clock::current().wallMilliseconds();
    m_offsetHours = localOffsetAt(m_ms);
    m_local = true;
}

double DateTime::localOffsetAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc() / 3600.0;
}

DateTime DateTime::fromMSecsSinceEpoch(qint64 ms, std::optional<double> gmtOffsetHours)
{
    // An offset of 0 is still an explicit one and pins the date to GMT; only a missing one makes
    // it follow the local zone.
    if (gmtOffsetHours)
        return DateTime(ms, *gmtOffsetHours, false);
    return DateTime(ms, localOffsetAt(ms), true);
}

DateTime DateTime::fromFields(int year, int month, int day, int hour, int minute, int second,
                              std::optional<double> gmtOffsetHours)
{
    // The moment 0 is only a placeholder that settles the zone mode; setFields replaces it.
    DateTime date = fromMSecsSinceEpoch(0, gmtOffsetHours);
    date.setFields(year, month, day, hour, minute, second);
    return date;
}

std::optional<DateTime> DateTime::fromSQLDateTime(const QString& text, std::optional<double> gmtOffsetHours)
{
    DateTime date = fromMSecsSinceEpoch(0, gmtOffsetHours);
    if (!date.setSQLDateTime(text))
        return std::nullopt;
    return date;
}

void DateTime::setGmtOffset(double hours)
{
    // m_ms stays: 12:00 at offset 0 reads 14:00 after setting 2.
    m_offsetHours = hours;
    m_local = false;
}

qint64 DateTime::wallMilliseconds() const
{
    return m_ms + offsetMs(m_offsetHours);
}

void DateTime::setWallMilliseconds(qint64 wallMs)
{
    if (m_local) {
        // The moment comes first, since the offset depends on it. In a zone at +1 in winter and +2
        // in summer, a January date set to 1 July 12:00 becomes 10:00 UTC with offset 2; the old
        // offset would give 11:00 UTC.
        m_ms = localWallToMoment(wallMs);
        m_offsetHours = localOffsetAt(m_ms);
    } else {
        m_ms = wallMs - offsetMs(m_offsetHours);
    }
}

int DateTime::year() const { return wallClock(wallMilliseconds()).date().year(); }
int DateTime::month() const { return wallClock(wallMilliseconds()).date().month(); }
int DateTime::day() const { return wallClock(wallMilliseconds()).date().day(); }
int DateTime::hour() const { return wallClock(wallMilliseconds()).time().hour(); }
int DateTime::minute() const { return wallClock(wallMilliseconds()).time().minute(); }
int DateTime::second() const { return wallClock(wallMilliseconds()).time().second(); }
int DateTime::dayOfYear() const { return wallClock(wallMilliseconds()).date().dayOfYear(); }
// Qt counts Monday 1 to Sunday 7: Sunday gives 7 % 7 + 1 = 1, Saturday 6 + 1 = 7.
int DateTime::dayOfWeek() const { return wallClock(wallMilliseconds()).date().dayOfWeek() % 7 + 1; }

double DateTime::totalSeconds() const
{
    // 1970-01-01 00:00:00 on the date's own clock gives 2,082,844,800; earlier dates than 1904
    // come out negative.
    return double(wallMilliseconds()) / 1000.0 + double(kSeconds1904To1970);
}

void DateTime::setTotalSeconds(double seconds)
{
    setWallMilliseconds(std::llround((seconds - double(kSeconds1904To1970)) * 1000.0));
}

void DateTime::setFields(int year, int month, int day, int hour, int minute, int second)
{
    // Out-of-range fields carry over (month 13 is January of the next year),
    // as a date's field setters do.
    QDate date(year, 1, 1);
    // Starting from 1 January, addMonths never has to shorten a day to fit its month. Day 0 is the
    // last day of the month before: 2024, 3, 0 gives 2024-02-29.
    date = date.addMonths(month - 1).addDays(day - 1);
    const qint64 dayStart = QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    // Hours, minutes and seconds carry too: hour 24 is midnight of the next day.
    setWallMilliseconds(dayStart + ((qint64(hour) * 60 + minute) * 60 + second) * 1000);
}

QString DateTime::sqlDateTime() const
{
    return wallClock(wallMilliseconds()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString DateTime::sqlDate() const
{
    return wallClock(wallMilliseconds()).toString(QStringLiteral("yyyy-MM-dd"));
}

bool DateTime::setSQLDateTime(const QString& text)
{
    // The time, and the seconds within it, may be left out; their captures are then empty and
    // toInt makes them 0, so a bare date means midnight.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    const int y = m.captured(1).toInt(), mo = m.captured(2).toInt(), d = m.captured(3).toInt();
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    // Checked before setFields, which would carry 2023-02-30 over to 2 March instead of refusing
    // it.
    if (!QDate(y, mo, d).isValid() || h > 23 || mi > 59 || s > 59)
        return false;
    setFields(y, mo, d, h, mi, s);
    return true;
}

} // namespace kx
