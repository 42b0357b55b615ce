// Taking a kx4:// URL apart into its items and value table.
#include "app/shell/URLValueTable.h"

#include "shared/kit/LetterCase.h"
#include "platform/core/HexDigits.h"

namespace {

// Works on bytes, so a character spread over several escapes is whole before the caller reads it
// as UTF-8: %C3%A9 gives the two bytes of one é.
QByteArray percentDecodedBytes(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The length test comes first and keeps both look-aheads in range; in "50%" or "%4" it
        // fails and the sign is kept as written.
        if (text.at(i) == '%' && i + 2 < text.size() && kx::hexDigitValue(text.at(i + 1)) >= 0 && kx::hexDigitValue(text.at(i + 2)) >= 0) {
            out.append(char(kx::hexDigitValue(text.at(i + 1)) * 16 + kx::hexDigitValue(text.at(i + 2))));
            // The whole escape is passed over, so nothing is decoded twice: %2541 gives %41, not
            // A.
            i += 2;
        } else {
            out.append(text.at(i));
        }
    }
    return out;
}

} // namespace

QString URLValueTable::percentDecoded(const QString& text)
{
    return QString::fromUtf8(percentDecodedBytes(text.toUtf8()));
}

URLValueTable URLValueTable::parse(const QByteArray& url)
{
    URLValueTable table;
    const QByteArray separator = QByteArrayLiteral("://");
    const qsizetype start = url.indexOf(separator);
    if (start < 0)
        return table;
    QByteArray body = url.mid(start + separator.size());
    const qsizetype end = body.indexOf(separator);
    if (end >= 0)
        body.truncate(end);

    // Splitting comes before decoding, so an escaped & or = stays inside its value. An empty body
    // still gives one item, with an empty key.
    for (const QByteArray& item : body.split('&')) {
        // Only the first = divides: a=b=c gives the key a and the value b=c.
        const qsizetype equals = item.indexOf('=');
        Item entry;
        if (equals < 0) {
            entry.key = QString::fromUtf8(item);
            entry.value = entry.key;
        } else {
            entry.key = QString::fromUtf8(item.left(equals));
            entry.value = QString::fromUtf8(percentDecodedBytes(item.mid(equals + 1)));
        }
        table.m_items.append(entry);
        // For a=1&A=2 the items keep both, while the table holds one entry, a with 2.
        table.set(entry.key, entry.value);
    }
    return table;
}

std::optional<QString> URLValueTable::find(const QString& key) const
{
    for (const auto& [name, value] : m_entries)
        if (Tarnkit::sameText(name, key))
            return value;
    return std::nullopt;
}

bool URLValueTable::contains(const QString& key) const
{
    return find(key).has_value();
}

QString URLValueTable::value(const QString& key) const
{
    return find(key).value_or(QString());
}

void URLValueTable::set(const QString& key, const QString& value)
{
    for (auto& [name, stored] : m_entries) {
        if (Tarnkit::sameText(name, key)) {
            stored = value;
            return;
        }
    }
    m_entries.append({key, value});
}
