// A date: one moment and the GMT offset (in hours) under which its clock
// fields are read. A value type: copies are independent.
//
// totalSeconds counts the seconds from 1904-01-01 00:00:00 on the date's own
// clock, so the same moment reads differently at different offsets; sort keys
// and stored values of the program use it.
//
// A date made in the local zone follows that zone: whenever its moment changes
// (setting fields, seconds or SQL text) the offset is the local zone's offset at
// the new moment, so dates on either side of a daylight-saving change keep their
// wall-clock time. Setting an explicit offset pins it.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kx {

class DateTime {
public:
    // Now, in the local zone (read from the installed clock).
    DateTime();

    static DateTime now() { return DateTime(); }
    // A moment (ms since 1970 UTC); without an offset it follows the local zone.
    static DateTime fromMSecsSinceEpoch(qint64 ms, std::optional<double> gmtOffsetHours = {});
    // Clock fields read at the offset, or in the local zone without one.
    static DateTime fromFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                               std::optional<double> gmtOffsetHours = {});
    // "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD", read at the offset (local zone without one).
    static std::optional<DateTime> fromSQLDateTime(const QString& text, std::optional<double> gmtOffsetHours = {});

    qint64 msecsSinceEpoch() const { return m_ms; }
    double secondsSinceEpoch() const { return double(m_ms) / 1000.0; }

    double gmtOffset() const { return m_offsetHours; }
    // Keeps the moment; the clock fields move. Pins the offset.
    void setGmtOffset(double hours);
    bool followsLocalZone() const { return m_local; }

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int dayOfYear() const;  // 1..366
    int dayOfWeek() const;  // 1 Sunday .. 7 Saturday

    // Seconds since 1904-01-01 00:00:00 on this date's clock (fractions kept).
    double totalSeconds() const;
    void setTotalSeconds(double seconds);

    // Sets the clock fields at the date's offset (or its local zone).
    void setFields(int year, int month, int day, int hour, int minute, int second);

    QString sqlDateTime() const;   // "YYYY-MM-DD HH:MM:SS"
    QString sqlDate() const;       // "YYYY-MM-DD"
    // False (date unchanged) when the text is not an SQL date or date-time.
    bool setSQLDateTime(const QString& text);
    bool setSQLDate(const QString& text) { return setSQLDateTime(text); }

    // Same moment.
    friend bool operator==(const DateTime& a, const DateTime& b) { return a.m_ms == b.m_ms; }
    friend bool operator<(const DateTime& a, const DateTime& b) { return a.m_ms < b.m_ms; }

private:
    DateTime(qint64 ms, double offsetHours, bool local) : m_ms(ms), m_offsetHours(offsetHours), m_local(local) {}
    void setWallMilliseconds(qint64 wallMs);   // ms since 1970 on this date's clock
    qint64 wallMilliseconds() const;
    static double localOffsetAt(qint64 ms);

    qint64 m_ms = 0;
    double m_offsetHours = 0;
    bool m_local = true;
};

} // namespace kx
