/*
 * Collects a window's log entries in a string list and announces new ones on the notification bus.
 * The two append() forms build their line from fixed-width columns, mirror the bare text to the
 * log file when capture is on, store the line and then announce it. insertLog() takes text in bulk
 * without a time column or an announcement.
 */
#include "app/controls/small/windowLog.h"

#include "shared/kit/Formatting.h"
#include "shared/kit/Log.h"
#include "shared/kit/NotificationBus.h"

#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

#include <QLocale>

#include <cmath>

windowLog::windowLog()
{
    created = kx::Clock::current().ticks();
    // Stored directly, not announced: weak_from_this() is still empty while the constructor runs.
    data.append(QStringLiteral("Logging started ") + kx::DateTime::now().sqlDateTime());
}

QString windowLog::allData() const
{
    return data.join(kEndOfLine);
}

void windowLog::insertLog(const QString& text)
{
    if (Tarnkit::log_shouldCaptureToFile())
        Tarnkit::log_writeDirectlyToLogFile(text);
    // Split so that no entry holds a line end: "a\nb" adds two entries, and a trailing line end
    // adds an empty one.
    data.append(text.split(kEndOfLine));
}

void windowLog::addDivider(const QString& text)
{
    const QString divider = QStringLiteral("! ------ ") + text + QStringLiteral(" ------ !");
    data.append(QString());
    data.append(divider);
    // Two entries but one announcement, with the line end standing for the blank entry before the
    // divider.
    announce(kEndOfLine + divider);
}

void windowLog::append(const QString& text)
{
    if (Tarnkit::log_shouldCaptureToFile())
        Tarnkit::log_writeDirectlyToLogFile(text);
    const QString entry = timeColumn(elapsedTicks()) + u'\t' + text;
    data.append(entry);
    announce(entry);
}

void windowLog::resetTimer()
{
    // Entries already stored keep their times, so the column can step back to a smaller number
    // after this.
    created = kx::Clock::current().ticks();
}

void windowLog::append(const QString& label, const QString& text, double duration)
{
    if (Tarnkit::log_shouldCaptureToFile())
        Tarnkit::log_writeDirectlyToLogFile(text);
    const double ticks = duration == -1 ? elapsedTicks() : duration;
    const QString entry = timeColumn(ticks) + u'\t' + labelColumn(label) + u'\t' + text;
    data.append(entry);
    announce(entry);
}

QString windowLog::timeColumn(double ticks)
{
    // The grouping mask writes whole numbers: the fraction of a tick rounds.
    const auto whole = qint64(std::llround(ticks));
    // With a comma as separator, 1234.6 ticks become "1,235" after four blanks, and 12345678 is
    // cut to "2,345,678".
    const QString grouped = Tarnkit::formatGroupedCount(whole, QLocale().groupSeparator());
    // Right-aligned in nine characters; a longer number keeps its last nine.
    return grouped.size() >= 9 ? grouped.right(9) : grouped.rightJustified(9, u' ');
}

QString windowLog::labelColumn(const QString& label)
{
    // "Signing" and its colon take 8 characters, so 12 blanks follow.
    return (label + u':').leftJustified(20, u' ');
}

void windowLog::announce(const QString& value)
{
    // The weak pointer names the sending log without keeping it alive.
    twNotificationCenter::send(kEntryAddedNotification, kx::Variant(value),
                               kx::Variant::fromGuardedObject(weak_from_this()));
}

double windowLog::elapsedTicks() const
{
    return kx::Clock::current().ticks() - created;
}
