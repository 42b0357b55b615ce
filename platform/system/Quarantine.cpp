#include "platform/system/Quarantine.h"

#include "platform/core/ByPath.h"
#include "platform/core/Clock.h"
#include "platform/core/ExtendedAttributes.h"

#include <QUuid>

namespace kx::quarantine {

bool setProperties(const kx::FileItem& file, const Properties& properties, QString& error)
{
    const qint64 seconds = kx::Clock::current().wallMilliseconds() / 1000;
    QString agent = properties.agentName;
    agent.replace(QLatin1Char(';'), QLatin1Char(' '));   // the field separator cannot appear inside a field
    const QString value = QStringLiteral("0083;%1;%2;%3")
                              .arg(seconds, 8, 16, QLatin1Char('0'))
                              .arg(agent, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    KX_BY_PATH("the quarantine mark on the item the caller names; no descriptor of it is held")
    const auto written = kx::xattr::set(file.nativePath(), QString::fromLatin1(kAttributeName), value.toUtf8());
    KX_BY_PATH_END
    if (!written) {
        error = written.error().message;
        return false;
    }
    return true;
}

} // namespace kx::quarantine
