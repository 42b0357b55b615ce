// Bookmark data in the "book" layout, as the previous product generation
// stored folder references: a 48-byte header, then items (length, type,
// payload padded to 4 bytes) and one table of contents whose path-components
// entry (key 0x1004) points at an array of string items.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtEndian>

namespace kxtest {

inline void appendU32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian<quint32>(value, raw);
    bytes.append(raw, 4);
}

inline quint32 appendItem(QByteArray& body, quint32 type, const QByteArray& payload)
{
    const quint32 offset = quint32(body.size());
    appendU32(body, quint32(payload.size()));
    appendU32(body, type);
    body.append(payload);
    while (body.size() % 4)
        body.append('\0');
    return offset;
}

// `tocNext` lets a test make a table that points at itself.
inline QByteArray makeBookmark(const QStringList& components, bool selfLinkedTable = false)
{
    QByteArray body;
    appendU32(body, 0); // first table offset, filled below
    QByteArray offsets;
    for (const QString& component : components)
        appendU32(offsets, appendItem(body, 0x0101, component.toUtf8()));
    const quint32 array = appendItem(body, 0x0601, offsets);
    const quint32 table = quint32(body.size());
    appendU32(body, 20);
    appendU32(body, 0xFFFFFFFE);
    appendU32(body, 1);
    appendU32(body, selfLinkedTable ? table : 0);
    appendU32(body, selfLinkedTable ? 0 : 1);
    if (!selfLinkedTable) {
        appendU32(body, 0x1004);
        appendU32(body, array);
        appendU32(body, 0);
    }
    qToLittleEndian<quint32>(table, body.data());

    QByteArray data("book");
    appendU32(data, quint32(48 + body.size()));
    appendU32(data, 0x10040000);
    appendU32(data, 48);
    data.append(QByteArray(48 - data.size(), '\0'));
    return data + body;
}

// The stored text form: a 9-byte prefix, then the data in hexadecimal.
inline QString bookmarkText(const QByteArray& data)
{
    return QStringLiteral("123456789") + QString::fromLatin1(data.toHex());
}

} // namespace kxtest
