/*
 * Renders a dictionary to bytes, leaving the printing to the caller: XML comes from the property
 * list writer, JSON from a recursive walk that builds the text itself. The password reader stands
 * apart and shares no state with them.
 */
#include "platform/tools/notary/ToolOutput.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace kx::notary {

namespace {

QString quotedJson(const QString& text)
{
    // QJsonDocument takes an array or object at its top, so the string is escaped inside a
    // one-element array and the brackets cut off: a"b gives ["a\"b"], then "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString json(const ns::Object* object)
{
    if (!object)
        return QStringLiteral("null");
    // Joined by hand because QJsonObject would sort the keys and lose their order.
    if (const auto* dictionary = dynamic_cast<const ns::Dictionary*>(object)) {
        QStringList members;
        for (const QString& key : dictionary->keys())
            members.append(quotedJson(key) + QLatin1Char(':') + json(dictionary->borrowObjectForKey(key)));
        return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    if (const auto* array = dynamic_cast<const ns::Array*>(object)) {
        QStringList elements;
        for (std::uint64_t i = 0; i < array->count(); ++i)
            elements.append(json(array->objectAtIndex(i).get()));
        return QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (const auto* number = dynamic_cast<const ns::Number*>(object))
        return number->isBoolean() ? (number->boolValue() ? QStringLiteral("true") : QStringLiteral("false"))
                                   : number->description();
    // Strings land here, as does any other type, quoted by its description.
    return quotedJson(object->description());
}

} // namespace

QByteArray plistText(const ns::Dictionary& dictionary)
{
    auto xml = ns::PropertyListSerialization::dataWithPropertyList(&dictionary, ns::PropertyListFormat::XML);
    // A failed conversion shows only as empty bytes.
    return xml ? *xml : QByteArray();
}

QByteArray jsonText(const ns::Dictionary& dictionary)
{
    return json(&dictionary).toUtf8() + '\n';
}

QByteArray passwordFromStandardInput()
{
    QByteArray line;
    // An int, so that byte 0xFF stays distinct from EOF.
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.append(char(c));
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace kx::notary
