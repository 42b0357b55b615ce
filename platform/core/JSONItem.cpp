/*
 * Holds, reads and writes JSON while keeping members in the order they came. Parsing goes twice
 * over the text: QJsonDocument decides whether it is valid, then OrderedReader builds the items
 * through the same setValue and append that callers use. Writing runs the other way, with Writer
 * descending through the values and gathering one string. Accessors reach the shared JSONItemData
 * through d(), which refuses a none item, and then through objectData or arrayData, which refuse
 * the wrong shape or a bad index.
 */
#include "platform/core/JSONItem.h"

#include "platform/core/Dictionary.h"
#include "platform/core/RuntimeException.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace kx {

// For an object, keys and values run in parallel and index maps each key to its position in both,
// so a change to one must be carried to the others. An array uses values alone.
struct JSONItemData {
    bool array = false;
    // Writing takes this flag from the item toString is called on; the flags of nested items are
    // not consulted.
    bool compact = false;
    QStringList keys;            // objects only
    QList<Variant> values;
    QHash<QString, int> index;   // objects only: key → position
};

namespace {

// Reads text that QJsonDocument has already accepted, keeping member order.
class OrderedReader {
public:
    explicit OrderedReader(const QString& text) : m_text(text) {}

    // Expects an object or array at the top, which parse has checked: anything not starting with
    // '[' would be read as an object.
    JSONItem readRoot()
    {
        skipSpace();
        return readContainer();
    }

private:
    // Every read is bounds-checked, so text that the checker and this reader
    // see differently can at worst give odd members, never a read past the end.
    QChar peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : QChar(); }
    // Past the end this gives a null QChar, which equals none of the characters the reader looks
    // for, so its loops also test the position.
    QChar take() { return m_pos < m_text.size() ? m_text.at(m_pos++) : QChar(); }
    void skipSpace()
    {
        while (m_pos < m_text.size() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    // Reads one object or array from its opening bracket to just past its closing one, calling
    // itself through readValue for nested ones.
    JSONItem readContainer()
    {
        JSONItem item = peek() == '[' ? JSONItem::newArray() : JSONItem::newObject();
        const QChar close = peek() == '[' ? ']' : '}';
        ++m_pos;
        skipSpace();
        // An empty container has to leave here, because the loop below starts by reading a member.
        if (peek() == close) {
            ++m_pos;
            return item;
        }
        for (;;) {
            skipSpace();
            if (item.isArray()) {
                item.append(readValue());
            } else {
                const QString key = readString();
                skipSpace();
                ++m_pos; // ':'
                // A repeated key keeps its first place and takes the last value:
                // {"a":1,"b":2,"a":3} becomes a=3, b=2.
                item.setValue(key, readValue());
            }
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            take(); // close
            return item;
        }
    }

    Variant readValue()
    {
        skipSpace();
        const QChar c = peek();
        if (c == '{' || c == '[')
            return readContainer();
        if (c == '"')
            return readString();
        if (m_text.mid(m_pos, 4) == QLatin1String("true")) {
            m_pos += 4;
            return true;
        }
        if (m_text.mid(m_pos, 5) == QLatin1String("false")) {
            m_pos += 5;
            return false;
        }
        if (m_text.mid(m_pos, 4) == QLatin1String("null")) {
            m_pos += 4;
            return Variant();
        }
        // What is left can only be a number in checked text. 12 becomes a qint64, while 12.0 and
        // 1e3 become doubles because of the '.' or 'e'. 9223372036854775808 is one too large for a
        // qint64, so its conversion fails and it falls through to double.
        const qsizetype start = m_pos;
        bool integral = true;
        while (m_pos < m_text.size()) {
            const QChar d = peek();
            if (d == '.' || d == 'e' || d == 'E')
                integral = false;
            else if (!(d.isDigit() || d == '-' || d == '+'))
                break;
            ++m_pos;
        }
        const QString number = m_text.mid(start, m_pos - start);
        if (integral) {
            bool ok = false;
            const qint64 n = number.toLongLong(&ok);
            if (ok && !(n == 0 && number.startsWith('-')))   // -0 stays a double
                return n;
        }
        return number.toDouble();
    }

    QString readString()
    {
        ++m_pos; // opening quote
        QString out;
        while (m_pos < m_text.size()) {
            const QChar c = take();
            if (c == '"')
                break;
            if (c != '\\') {
                out.append(c);
                continue;
            }
            const QChar e = take();
            switch (e.unicode()) {
            case 'b': out.append('\b'); break;
            case 'f': out.append('\f'); break;
            case 'n': out.append('\n'); break;
            case 'r': out.append('\r'); break;
            case 't': out.append('\t'); break;
            case 'u':
                out.append(QChar(char16_t(m_text.mid(m_pos, 4).toUShort(nullptr, 16))));
                m_pos += 4;
                break;
            // Covers the escaped quote, backslash and slash, which stand for themselves.
            default: out.append(e); break;
            }
        }
        return out;
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

// Escapes only what JSON requires: the quote, the backslash and control characters below 0x20.
// Other characters, the slash and accented letters among them, go out unchanged.
QString quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out.append(QLatin1String("\\\"")); break;
        case '\\': out.append(QLatin1String("\\\\")); break;
        case '\b': out.append(QLatin1String("\\b")); break;
        case '\f': out.append(QLatin1String("\\f")); break;
        case '\n': out.append(QLatin1String("\\n")); break;
        case '\r': out.append(QLatin1String("\\r")); break;
        case '\t': out.append(QLatin1String("\\t")); break;
        default:
            if (c.unicode() < 0x20)
                out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
            else
                out.append(c);
        }
    }
    out.append('"');
    return out;
}

class Writer {
public:
    explicit Writer(bool compact) : m_compact(compact) {}

    // Writes one container; depth is its own nesting level and its members sit one deeper.
    // Expanded, {"a":1} puts the member on its own line after two spaces and the closing brace on
    // a third line at the left edge.
    void item(const JSONItemData& data, int depth)
    {
        const bool array = data.array;
        m_out.append(array ? '[' : '{');
        for (int i = 0; i < data.values.size(); ++i) {
            if (i > 0)
                m_out.append(',');
            newline(depth + 1);
            if (!array) {
                m_out.append(quoted(data.keys.at(i)));
                m_out.append(m_compact ? QLatin1String(":") : QLatin1String(": "));
            }
            value(data.values.at(i), depth + 1);
        }
        // Skipped for an empty container, which is written as {} or [] even in expanded form.
        if (!data.values.isEmpty())
            newline(depth);
        m_out.append(array ? ']' : '}');
    }

    QString text() const { return m_out; }

private:
    void newline(int depth)
    {
        if (m_compact)
            return;
        m_out.append('\n');
        m_out.append(QString(depth * 2, ' '));
    }

    void value(const Variant& v, int depth)
    {
        switch (v.kind()) {
        case Variant::Nil: m_out.append(QLatin1String("null")); return;
        case Variant::Boolean: m_out.append(v.toBool() ? QLatin1String("true") : QLatin1String("false")); return;
        case Variant::Int32:
        case Variant::Int64: m_out.append(QString::number(v.toInt64())); return;
        case Variant::Single:
        case Variant::Double: {
            const double d = v.toDouble();
            // JSON has no notation for NaN or infinity, so raising here keeps the output readable
            // by other parsers.
            if (!std::isfinite(d))
                throw JSONException(QStringLiteral("A number that is not finite cannot be written as JSON"));
            // Gives the fewest digits that still read back as the same double: 0.1 stays 0.1.
            m_out.append(QString::number(d, 'g', QLocale::FloatingPointShortest));
            return;
        }
        case Variant::String: m_out.append(quoted(v.toString())); return;
        // JSON has no date type, so a date goes out as a string and parses back as one.
        case Variant::Date: m_out.append(quoted(v.toString())); return;
        case Variant::Array: {
            // A temporary wrapper lets a plain variant array go through item() like a JSON array.
            JSONItemData list;
            list.array = true;
            list.values = v.toArray();
            item(list, depth);
            return;
        }
        default: break;
        }
        // The remaining kinds are tried by conversion, JSON item first and then Dictionary; a
        // value that yields neither raises below.
        if (const JSONItem child = v.toJSONItem()) {
            item(*child.data(), depth);
            return;
        }
        if (const Dictionary dict = v.toDictionary()) {
            // The index is left empty because item() reads only keys and values.
            JSONItemData object;
            for (int i = 0; i < dict.count(); ++i) {
                object.keys.append(dict.key(i).toString());
                object.values.append(dict.valueAt(i));
            }
            item(object, depth);
            return;
        }
        throw JSONException(QStringLiteral("A value of kind %1 cannot be written as JSON").arg(v.kind()));
    }

    bool m_compact;
    QString m_out;
};

} // namespace

JSONItem::JSONItem() : m_data(std::make_shared<JSONItemData>()) {}

JSONItem JSONItem::newArray()
{
    JSONItem item;
    item.m_data->array = true;
    return item;
}

JSONItem JSONItem::parse(const QString& text)
{
    if (text.trimmed().isEmpty())
        return JSONItem();
    QJsonParseError error;
    const QByteArray utf8 = text.toUtf8();
    const QJsonDocument checked = QJsonDocument::fromJson(utf8, &error);
    // The offset counts bytes of the UTF-8 form, so each "é" before the error adds two, not one.
    if (error.error != QJsonParseError::NoError)
        throw JSONException(QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset),
                            int(error.error));
    if (!checked.isObject() && !checked.isArray())
        throw JSONException(QStringLiteral("JSON text is not an object or an array"));
    return OrderedReader(text).readRoot();
}

// Const, yet it returns a changeable reference: constness covers this handle, not the item it
// shares with its copies.
JSONItemData& JSONItem::d() const
{
    if (!m_data)
        throw NilObjectException(QStringLiteral("JSONItem is nil"));
    return *m_data;
}

bool JSONItem::isArray() const { return d().array; }
bool JSONItem::compact() const { return d().compact; }
void JSONItem::setCompact(bool compact) { d().compact = compact; }
int JSONItem::count() const { return int(d().values.size()); }

namespace {

JSONItemData& objectData(JSONItemData& data)
{
    if (data.array)
        throw TypeMismatchException(QStringLiteral("JSONItem is an array, not an object"));
    return data;
}

// Valid indexes are 0 to size - 1 + extra. With three elements, valueAt(3) raises, while insert
// passes extra = 1 and may use 3 to add at the end.
JSONItemData& arrayData(JSONItemData& data, int index, int extra = 0)
{
    if (!data.array)
        throw TypeMismatchException(QStringLiteral("JSONItem is an object, not an array"));
    if (index < 0 || index >= data.values.size() + extra)
        throw OutOfBoundsException(QStringLiteral("JSON array index %1 out of bounds").arg(index));
    return data;
}

} // namespace

bool JSONItem::hasKey(const QString& key) const
{
    return objectData(d()).index.contains(key);
}

Variant JSONItem::value(const QString& key) const
{
    JSONItemData& data = objectData(d());
    const auto it = data.index.constFind(key);
    if (it == data.index.cend())
        throw KeyNotFoundException(QStringLiteral("JSON key not found: ") + key);
    return data.values.at(*it);
}

// The fallback stands in only for an absent key; a member stored as nil is returned as nil.
Variant JSONItem::lookup(const QString& key, const Variant& fallback) const
{
    JSONItemData& data = objectData(d());
    const auto it = data.index.constFind(key);
    return it == data.index.cend() ? fallback : data.values.at(*it);
}

void JSONItem::setValue(const QString& key, const Variant& value)
{
    JSONItemData& data = objectData(d());
    const auto it = data.index.constFind(key);
    if (it != data.index.cend()) {
        // Replacing a value leaves the key's position alone, so the written order does not change.
        data.values[*it] = value;
        return;
    }
    // The size must be taken before the key is appended, when it equals the new member's position.
    data.index.insert(key, int(data.keys.size()));
    data.keys.append(key);
    data.values.append(value);
}

bool JSONItem::remove(const QString& key)
{
    JSONItemData& data = objectData(d());
    const auto it = data.index.constFind(key);
    if (it == data.index.cend())
        return false;
    const int at = *it;
    data.keys.removeAt(at);
    data.values.removeAt(at);
    // Each later member has moved down by one, so the index is rebuilt: removing a from a, b, c
    // leaves b at 0 and c at 1. The cost grows with the number of members.
    data.index.clear();
    for (int i = 0; i < data.keys.size(); ++i)
        data.index.insert(data.keys.at(i), i);
    return true;
}

QStringList JSONItem::keys() const
{
    // Returned by value, so a caller can walk the list while removing members.
    return objectData(d()).keys;
}

JSONItem JSONItem::child(const QString& key) const
{
    return lookup(key, Variant()).toJSONItem();
}

Variant JSONItem::valueAt(int index) const
{
    return arrayData(d(), index).values.at(index);
}

void JSONItem::setValueAt(int index, const Variant& value)
{
    arrayData(d(), index).values[index] = value;
}

void JSONItem::append(const Variant& value)
{
    JSONItemData& data = d();
    // The index equals the size, which extra = 1 allows, so only the check for an array can raise.
    arrayData(data, int(data.values.size()), 1).values.append(value);
}

void JSONItem::insert(int index, const Variant& value)
{
    arrayData(d(), index, 1).values.insert(index, value);
}

void JSONItem::removeAt(int index)
{
    arrayData(d(), index).values.removeAt(index);
}

JSONItem JSONItem::childAt(int index) const
{
    return valueAt(index).toJSONItem();
}

QString JSONItem::toString() const
{
    Writer writer(d().compact);
    writer.item(d(), 0);
    return writer.text();
}

} // namespace kx
