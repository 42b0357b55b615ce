/*
 * Writes a team as JSON text and reads it back. Writing assembles the object by hand around
 * escaped strings; reading parses it with Qt and turns each of the two members into text whatever
 * its JSON kind.
 */
#include "shared/signing/TeamText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QVariant>

namespace Security {

namespace {

// A JSON string with the escapes JSON requires.
QString jsonString(const QString& text)
{
    // The text is wrapped in a one-element array to get Qt's escaping, then the two brackets are
    // cut off: ["Acme"] leaves "Acme" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString memberText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // Seventeen significant digits are enough to tell any two doubles apart; a whole number such
    // as 12 still reads as "12".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isNull())
        return {};
    return QString::fromUtf8(value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                              : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

} // namespace

QString teamText(const QString& name, const QString& teamID)
{
    // Built by hand because QJsonObject orders its keys and would write "ID" before "name".
    return QStringLiteral("{\"name\":") + jsonString(name) + QStringLiteral(",\"ID\":") + jsonString(teamID)
         + QLatin1Char('}');
}

bool readTeamText(const QString& text, QString& name, QString& teamID, QString& errorText)
{
    const QString trimmed = text.trimmed();
    QJsonObject object;
    if (!trimmed.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            errorText = error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset);
            return false;
        }
        if (!document.isObject()) {
            errorText = QStringLiteral("The stored team is a JSON array, not an object.");
            return false;
        }
        object = document.object();
    }
    // Only presence is tested, so a member that is null passes and reads as empty text.
    for (const char* member : {"name", "ID"}) {
        if (!object.contains(QLatin1String(member))) {
            errorText = QStringLiteral("The stored team has no \"%1\" member.").arg(QLatin1String(member));
            return false;
        }
    }
    // Both outputs are assigned after the last check, so a failed read leaves the caller's name
    // and teamID as they were.
    name = memberText(object.value(QStringLiteral("name")));
    teamID = memberText(object.value(QStringLiteral("ID")));
    return true;
}

} // namespace Security
