/*
 * Builds the quarantine value of a download and writes it as an extended attribute, on a name
 * beneath an open folder or on an open descriptor. Each call forms the value anew, with its own
 * time and event UUID, and of the properties only the agent name enters it.
 */
#include "platform/system/Quarantine.h"

#include "platform/core/Clock.h"
#include "platform/core/ExtendedAttributes.h"

#include <QUuid>

namespace kx::quarantine {

namespace {

QByteArray valueOf(const Properties& properties)
{
    const qint64 seconds = kx::Clock::current().wallMilliseconds() / 1000;
    QString agent = properties.agentName;
    agent.replace(QLatin1Char(';'), QLatin1Char(' '));   // the field separator cannot appear inside a field
    // 1700000000 seconds become 6553f100. Agent and UUID go in together, so a "%3" in the agent
    // name stays text.
    return QStringLiteral("0083;%1;%2;%3")
        .arg(seconds, 8, 16, QLatin1Char('0'))
        .arg(agent, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
        .toUtf8();
}

bool wasWritten(const kx::Expected<void, kx::xattr::Failure>& written, QString& error)
{
    if (written)
        return true;
    error = written.error().message;
    return false;
}

} // namespace

bool setPropertiesIn(int folder, const QString& item, const Properties& properties, QString& error)
{
    return wasWritten(kx::xattr::setIn(folder, item, QString::fromLatin1(kAttributeName), valueOf(properties)), error);
}

bool setPropertiesOn(int descriptor, const Properties& properties, QString& error)
{
    return wasWritten(kx::xattr::setOn(descriptor, QString::fromLatin1(kAttributeName), valueOf(properties)), error);
}

} // namespace kx::quarantine
