#include "helper/localizedLogging.h"

#include "helper/HelperOutput.h"

#include "platform/core/Clock.h"
#include "shared/kit/ApplicationInfo.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace kxhelper {

localizedLogging::localizedLogging()
{
    data.append(headerLine());
    created = kx::Clock::current().ticks();
}

void localizedLogging::append(const QString& text)
{
    if (passthrough) {
        writeLine(text);
        return;
    }
    const qint64 elapsed = qint64(std::llround(kx::Clock::current().ticks() - created));
    data.append(tickColumn(elapsed) + QLatin1Char('\t') + text);
}

QString localizedLogging::allData() const
{
    return data.join(QLatin1Char('\n'));
}

QString localizedLogging::tickColumn(qint64 ticks)
{
    QString digits = QString::number(ticks < 0 ? -ticks : ticks);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    if (ticks < 0)
        digits.prepend(QLatin1Char('-'));
    return digits.rightJustified(9, QLatin1Char(' ')).right(9);
}

QString localizedLogging::headerLine()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kx::Clock::current().wallMilliseconds());
    const int offsetHours = int(std::lround(now.offsetFromUtc() / 3600.0));
    const QString offset = (offsetHours < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                           + QString::number(std::abs(offsetHours));
    const Tarnkit::ApplicationObject& app = Tarnkit::application();
    const QString executable = app.executableFile.name();
    return QStringLiteral("---- ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" (")
           + offset + QStringLiteral(") ----\t") + escapeLineValue(executable) + QLatin1Char(' ')
           + Tarnkit::infoVersionString() + QStringLiteral(" was started. Running on macOS ")
           + Tarnkit::infoOSVersion().toLower();
}

} // namespace kxhelper
