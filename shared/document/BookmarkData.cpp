#include "shared/document/BookmarkData.h"

#include <QStringList>
#include <QtEndian>

namespace BookmarkData {

namespace {

constexpr quint32 kTypeString = 0x0101;
constexpr quint32 kTypeArray = 0x0601;
constexpr quint32 kTocMagic = 0xFFFFFFFE;
constexpr quint32 kKeyPathComponents = 0x1004;
constexpr int kMaxTables = 64;

// The data after the header; every offset of the format counts from there.
class Body {
public:
    explicit Body(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    std::optional<quint32> u32(quint64 offset) const
    {
        if (offset > quint64(m_bytes.size()) || quint64(m_bytes.size()) - offset < 4)
            return std::nullopt;
        return qFromLittleEndian<quint32>(m_bytes.constData() + offset);
    }

    // An item's payload of the wanted type: its length, then its type, then the bytes.
    std::optional<QByteArray> item(quint64 offset, quint32 wantedType) const
    {
        const auto length = u32(offset);
        const auto type = u32(offset + 4);
        if (!length || !type || *type != wantedType)
            return std::nullopt;
        const quint64 start = offset + 8;
        if (start > quint64(m_bytes.size()) || quint64(m_bytes.size()) - start < *length)
            return std::nullopt;
        return m_bytes.mid(qsizetype(start), qsizetype(*length));
    }

private:
    QByteArray m_bytes;
};

std::optional<quint64> pathComponentsItem(const Body& body, quint32 firstTable)
{
    quint64 table = firstTable;
    for (int visited = 0; table != 0 && visited < kMaxTables; ++visited) {
        const auto magic = body.u32(table + 4);
        const auto next = body.u32(table + 12);
        const auto count = body.u32(table + 16);
        if (!magic || *magic != kTocMagic || !next || !count)
            return std::nullopt;
        for (quint64 entry = 0; entry < *count; ++entry) {
            const quint64 at = table + 20 + entry * 12;
            const auto key = body.u32(at);
            const auto offset = body.u32(at + 4);
            if (!key || !offset)
                return std::nullopt;
            if (*key == kKeyPathComponents)
                return *offset;
        }
        table = *next;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> path(const QByteArray& data)
{
    if (data.size() < 16 || !data.startsWith("book"))
        return std::nullopt;
    const quint32 headerSize = qFromLittleEndian<quint32>(data.constData() + 12);
    if (headerSize < 16 || headerSize > quint32(data.size()))
        return std::nullopt;
    const Body body(data.mid(qsizetype(headerSize)));
    const auto firstTable = body.u32(0);
    if (!firstTable)
        return std::nullopt;
    const auto itemOffset = pathComponentsItem(body, *firstTable);
    if (!itemOffset)
        return std::nullopt;
    const auto array = body.item(*itemOffset, kTypeArray);
    if (!array || array->size() % 4 != 0)
        return std::nullopt;
    QStringList components;
    for (qsizetype at = 0; at < array->size(); at += 4) {
        const quint32 componentOffset = qFromLittleEndian<quint32>(array->constData() + at);
        const auto text = body.item(componentOffset, kTypeString);
        if (!text)
            return std::nullopt;
        const QString component = QString::fromUtf8(*text);
        // A component is one name; anything else is not a path we take.
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String("..")
            || component.contains(QLatin1Char('/')) || component.contains(QChar(u'\0')))
            return std::nullopt;
        components << component;
    }
    return QLatin1Char('/') + components.join(QLatin1Char('/'));
}

} // namespace BookmarkData
