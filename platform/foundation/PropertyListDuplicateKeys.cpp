#include "platform/foundation/PropertyListDuplicateKeys.h"

#include <QList>
#include <QSet>
#include <QXmlStreamReader>

namespace kx::ns {

namespace {

struct Container {
    bool dictionary = false;
    QString path;
    QSet<QString> keys;
    QString lastKey;
    qint64 items = 0;
};

// The path of the value that starts now inside `parent`.
QString childPath(Container& parent)
{
    if (parent.dictionary)
        return parent.path.isEmpty() ? parent.lastKey : parent.path + QLatin1Char('.') + parent.lastKey;
    return parent.path + QStringLiteral("[%1]").arg(parent.items++);
}

} // namespace

QStringList duplicateKeys(const QByteArray& bytes)
{
    if (bytes.startsWith("bplist"))
        return {};
    QStringList found;
    QXmlStreamReader xml(bytes);
    QList<Container> open;
    bool inPlist = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (!inPlist && name == QLatin1String("plist")) {
                inPlist = true;
                continue;
            }
            if (!open.isEmpty() && open.last().dictionary && name == QLatin1String("key")) {
                Container& dictionary = open.last();
                const QString key = xml.readElementText();
                if (dictionary.keys.contains(key)) {
                    const QString path = dictionary.path.isEmpty() ? key : dictionary.path + QLatin1Char('.') + key;
                    if (!found.contains(path))
                        found.append(path);
                }
                dictionary.keys.insert(key);
                dictionary.lastKey = key;
                continue;
            }
            const QString path = open.isEmpty() ? QString() : childPath(open.last());
            if (name == QLatin1String("dict") || name == QLatin1String("array")) {
                Container container;
                container.dictionary = name == QLatin1String("dict");
                container.path = path;
                open.append(container);
            } else
                xml.skipCurrentElement();
        } else if (token == QXmlStreamReader::EndElement) {
            if ((xml.name() == QLatin1String("dict") || xml.name() == QLatin1String("array")) && !open.isEmpty())
                open.removeLast();
        }
    }
    return xml.hasError() ? QStringList() : found;
}

} // namespace kx::ns
