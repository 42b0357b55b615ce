// Sizes and durations as the user reads them. Byte counts follow the Finder's
// file style (decimal units, 1 KB = 1000 bytes); durations come in five layouts
// chosen by option bits:
//
//   bit 8 set            clock with days   90061 → "1 day, 1:01:01", 5 → "5 s"
//   0 or 1               clock             3725 → "01:02:05"
//   bit 2 set            clock with hours  65 → "00:01:05"
//   bit 4 set            words             3725 → "an hour, 2 mins, 5 seconds"
//   bit 16 set           days/hours/mins   7260 → "2 hours & 1min"
//   anything else        empty text
//
// Bit 1 adds fractions of a second. Decimal marks and thousands separators are
// the current locale's. Unlike the framework's own number formats, a field
// that is zero prints "0", never nothing ("2 days, 0:00:00").
#pragma once

#include "platform/core/LocalizedText.h"

#include <QString>

namespace Tarnkit {

// Words of the word layout; "<x>" stands for the number.
inline constexpr kx::LocalizedText kTimeFormatAMinute{"Tarnkit.kTimeFormatAMinute", "1 minute"};
inline constexpr kx::LocalizedText kTimeFormatASecond{"Tarnkit.kTimeFormatASecond", "1 second"};
inline constexpr kx::LocalizedText kTimeFormatHour{"Tarnkit.kTimeFormatHour", "an hour"};
inline constexpr kx::LocalizedText kTimeFormatHours{"Tarnkit.kTimeFormatHours", "<x> hours"};
inline constexpr kx::LocalizedText kTimeFormatLessThanASecond{"Tarnkit.kTimeFormatLessThanASecond",
                                                              "less than a second"};
inline constexpr kx::LocalizedText kTimeFormatMinutes{"Tarnkit.kTimeFormatMinutes", "<x> mins"};
inline constexpr kx::LocalizedText kTimeFormatSeconds{"Tarnkit.kTimeFormatSeconds", "<x> seconds"};

// Option bits of formatTimeDuration.
inline constexpr quint64 kTimeFraction = 1;
inline constexpr quint64 kTimeClockWithHours = 2;
inline constexpr quint64 kTimeWords = 4;
inline constexpr quint64 kTimeClockWithDays = 8;
inline constexpr quint64 kTimeDaysHoursMinutes = 16;

// "Zero KB", "1 byte", "999 bytes", "1 KB", "1.5 MB", "1.23 GB". `decimals` is
// accepted for the callers' sake and has no effect.
QString formatBytes(quint64 byteCount, const QString& decimals = QStringLiteral(".00"));

QString formatTimeDuration(double seconds, quint64 options);

// A count as the mask "###,###,###" writes it: thousands grouped with commas
// whatever the locale, no leading zeros, "0" for none.
QString formatGroupedCount(qint64 count);
// The same with the given grouping separator (a window log passes its
// locale's), so a log's time column groups as the user reads numbers.
QString formatGroupedCount(qint64 count, const QString& separator);

} // namespace Tarnkit
