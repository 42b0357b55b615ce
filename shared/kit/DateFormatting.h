// Dates as the user reads them: "Today", "Yesterday", "Tomorrow", "<x> days
// ago" for nearby days, the locale's medium date otherwise, and SQL date-times
// read and written in GMT.
//
// Two kinds of date are shown: kx::DateTime (a moment with a GMT offset, the
// framework's date) and QDateTime (a moment with a time zone). Nearness is
// counted in calendar days: the date's own day against today's in the local
// zone, so leap years and daylight-saving changes do not shift it. "Today" is
// read from the program's clock (kx::Clock).
#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/LocalizedText.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Tarnkit {

inline constexpr kx::LocalizedText kDateCaptionToday{"Tarnkit.kDateCaptionToday", "Today"};
inline constexpr kx::LocalizedText kDateCaptionYesterday{"Tarnkit.kDateCaptionYesterday", "Yesterday"};
inline constexpr kx::LocalizedText kDateCaptionXDaysAgo{"Tarnkit.kDateCaptionXDaysAgo", "<x> days ago"};
inline constexpr kx::LocalizedText kDateCaptionAt{"Tarnkit.kDateCaptionAt", " at "};
inline constexpr kx::LocalizedText kDateCaptionTomorrow{"Tarnkit.kDateCaptionTomorrow", "Tomorrow"};

// "Tomorrow", "Today", "Yesterday", "2 days ago" … "10 days ago", else the
// medium date ("Jan 5, 2024").
QString relativeDate(const kx::DateTime& date);
QString relativeDate(const QDateTime& date);
// The relative date, " at " and the time: with seconds for a kx::DateTime
// ("Today at 3:45:12 PM"), without for a QDateTime ("Today at 3:45 PM").
QString relativeDateAndTime(const kx::DateTime& date);
QString relativeDateAndTime(const QDateTime& date);
// The medium date alone ("Jan 5, 2024").
QString abbreviatedDate(const kx::DateTime& date);
// "Jan 5, 2024 at 3:45 PM".
QString abbreviatedDateAndTime(const kx::DateTime& date);

// The date's moment as "YYYY-MM-DD HH:MM:SS" in GMT.
QString SQLDateTimeAtGMT(const kx::DateTime& date);
// Sets the date to the moment that `text` names in GMT; the date keeps its own
// zone. Raises kx::UnsupportedFormatException (date unchanged) for a text that
// is not an SQL date-time.
void setSQLDateTimeAtGMT(kx::DateTime& date, const QString& text);
// The moment that `text` names in GMT, as a date in the local zone; nothing for
// a text that is not an SQL date-time. A trailing zone field ("+0000", as
// notarization histories write) is accepted and does not move the moment.
std::optional<kx::DateTime> dateFromSQLDateTime(const QString& text);

} // namespace Tarnkit
