/*
 * Decodes a binary property list into Foundation objects and, in a separate walk, lists the keys
 * its dictionaries repeat. Each entry point builds a Reader over the caller's bytes, which takes
 * the field widths and the offset table's place from the trailer. The walk starts at the top
 * object: an index leads through the offset table to an Item, and a container's references give
 * the next indexes. Nothing is cached, so an object referenced twice is decoded twice.
 */
#include "platform/foundation/PropertyListBinaryReader.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QHash>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace kx::ns::binaryplist {

namespace {

constexpr qsizetype kTrailerSize = 32;

// One object's marker and where its content starts; a container's or a
// string's count follows the marker, in the marker itself or as an integer.
struct Item {
    std::uint8_t marker = 0;
    int kind = 0;
    qsizetype content = 0;
    // For a dictionary this counts pairs, for a UTF-16 string 16-bit units; for kinds without a
    // count it is merely the marker's low four bits.
    std::uint64_t count = 0;
    bool sound = true;   // its count lies in the object area
};

class Reader {
public:
    // Needs at least the 32 trailer bytes. The object count at t + 8 is not read, because the
    // checks have already held every reference below it.
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes)
    {
        const qsizetype t = bytes.size() - kTrailerSize;
        m_offsetSize = static_cast<std::uint8_t>(bytes[t + 6]);
        m_refSize = static_cast<std::uint8_t>(bytes[t + 7]);
        m_top = number(t + 16, 8);
        m_table = static_cast<qsizetype>(number(t + 24, 8));
    }

    std::uint64_t top() const { return m_top; }

    // Big-endian, at most 8 bytes wide: the bytes 01 02 give 258. The cast to an unsigned byte
    // keeps values from 0x80 up from being sign-extended over the bytes already gathered.
    std::uint64_t number(qsizetype at, int width) const
    {
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | static_cast<std::uint8_t>(m_bytes[at + i]);
        return value;
    }

    Item item(std::uint64_t index) const
    {
        Item item;
        // Table entries are m_offsetSize bytes each: with 2-byte offsets, object 3 has its entry 6
        // bytes into the table.
        qsizetype at = static_cast<qsizetype>(number(m_table + static_cast<qsizetype>(index) * m_offsetSize, m_offsetSize));
        item.marker = static_cast<std::uint8_t>(m_bytes[at++]);
        item.kind = item.marker >> 4;
        item.count = item.marker & 0x0F;
        const bool counted = item.kind == 0x4 || item.kind == 0x5 || item.kind == 0x6 || item.kind == 0xA || item.kind == 0xC
                             || item.kind == 0xD;
        // A low half of 0x0F says that an integer object with the real count follows. For 5F 10
        // 14, the byte 10 gives a width of 1, the count is 0x14 = 20, and the content starts 3
        // bytes after the marker's own position.
        if (counted && item.count == 0x0F) {
            // With no byte left before the table, the width 16 makes the next test fail. That test
            // matters for data objects, whose counts checkBinary does not examine.
            const int width = at < m_table ? 1 << (static_cast<std::uint8_t>(m_bytes[at++]) & 0x0F) : 16;
            if (width > 8 || !fits(at, std::uint64_t(width))) {
                item.sound = false;
                return item;
            }
            item.count = number(at, width);
            at += width;
        }
        item.content = at;
        return item;
    }

    // Whether `length` bytes from `at` lie in the object area.
    bool fits(qsizetype at, std::uint64_t length) const
    {
        // The length is compared with the room left, not added to `at`, so a huge 64-bit count
        // cannot wrap round and pass.
        return at >= 0 && at <= m_table && length <= std::uint64_t(m_table - at);
    }

    // The object a container holds at `position` of its references.
    std::uint64_t reference(const Item& container, std::uint64_t position) const
    {
        return number(container.content + static_cast<qsizetype>(position) * m_refSize, m_refSize);
    }

    // The text of a string object; none for another kind.
    std::optional<QString> text(std::uint64_t index) const
    {
        const Item string = item(index);
        if (string.kind == 0x5)
            return QString::fromLatin1(m_bytes.sliced(string.content, static_cast<qsizetype>(string.count)));
        if (string.kind != 0x6)
            return std::nullopt;
        QString text;
        text.resize(static_cast<qsizetype>(string.count));
        // The units are stored big-endian, so each is assembled separately; a surrogate pair
        // arrives as two units in order.
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(static_cast<char16_t>(number(string.content + i * 2, 2)));
        return text;
    }

    // The checks bound the depth, so this recursion is bounded too.
    Expected<Ref<Object>> read(std::uint64_t index, PropertyListMutability options, const QString& under) const
    {
        const bool mutableContainers = options != PropertyListMutability::Immutable;
        const bool mutableLeaves = options == PropertyListMutability::MutableContainersAndLeaves;
        const Item object = item(index);
        const auto place = [&under]() {
            return under.isEmpty() ? QStringLiteral("at the top level") : QStringLiteral("under %1").arg(under);
        };
        // The checks bound strings and containers; the other values' bytes
        // must lie in the object area too.
        std::uint64_t size = 0;
        // Sizes the values whose bytes are still unchecked: marker 0x12 needs 4 bytes, 0x81 needs
        // 2. Markers that are refused further down may get a nominal size here.
        switch (object.kind) {
        case 0x1: size = (object.marker & 0x0F) <= 4 ? std::uint64_t(1) << (object.marker & 0x0F) : 0; break;
        case 0x2: size = object.marker == 0x22 ? 4 : 8; break;
        case 0x3: size = 8; break;
        case 0x4: size = object.count; break;
        case 0x8: size = (object.marker & 0x0F) + 1; break;
        default: break;
        }
        if (!object.sound || !fits(object.content, size))
            return unexpected(QStringLiteral("binary property list: the value %1 extends past the object area").arg(place()));
        switch (object.kind) {
        case 0x0:
            if (object.marker == 0x08 || object.marker == 0x09)
                return Ref<Object>(Number::withBool(object.marker == 0x09));
            break;
        case 0x1: {
            const int width = 1 << (object.marker & 0x0F);
            if (width > 16)
                break;
            // The 16-byte form's high half is zero (the checks refuse any
            // other): its value is in the low half, unsigned.
            const std::uint64_t value = number(object.content + (width == 16 ? 8 : 0), width == 16 ? 8 : width);
            if (width == 16 && value > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                return Ref<Object>(Number::withUnsignedLongLong(value));
            // Widths of 1, 2 and 4 bytes are zero-extended, so the byte FF is 255, while eight
            // bytes of FF become -1. A 16-byte value that fits the signed range also ends here.
            return Ref<Object>(Number::withLongLong(static_cast<std::int64_t>(value)));
        }
        case 0x2: {
            if (object.marker == 0x22)
                return Ref<Object>(Number::withDouble(double(std::bit_cast<float>(std::uint32_t(number(object.content, 4))))));
            if (object.marker == 0x23)
                return Ref<Object>(Number::withDouble(std::bit_cast<double>(number(object.content, 8))));
            break;
        }
        case 0x3:
            if (object.marker == 0x33)
                return Ref<Object>(Date::withTimeIntervalSinceReferenceDate(std::bit_cast<double>(number(object.content, 8))));
            break;
        case 0x4: {
            // The bytes are copied, so the data object does not depend on the caller's buffer.
            const QByteArray data(m_bytes.sliced(object.content, static_cast<qsizetype>(object.count)).toByteArray());
            return Ref<Object>(mutableLeaves ? Data::makeMutable(data) : Data::make(data));
        }
        case 0x5:
        case 0x6: {
            // Dereferencing is sound because text() has a value for both of these kinds.
            const QString string = *text(index);
            return Ref<Object>(mutableLeaves ? String::makeMutable(string) : String::make(string));
        }
        case 0x8: {
            // A low half of 8 or more would mean over 8 bytes, more than number() can hold.
            if ((object.marker & 0x0F) >= 8)
                break;
            // Keyed archives refer to objects by UID; XML writes it as this dictionary.
            const std::uint64_t value = number(object.content, (object.marker & 0x0F) + 1);
            return Ref<Object>(Dictionary::make({{QStringLiteral("CF$UID"), Number::withLongLong(static_cast<std::int64_t>(value))}}));
        }
        case 0xA:
        case 0xC: {
            QList<Ref<Object>> elements;
            elements.reserve(static_cast<qsizetype>(object.count));
            for (std::uint64_t i = 0; i < object.count; ++i) {
                // Elements keep the list's own key, so an error inside a list names the key the
                // list lies under.
                auto element = read(reference(object, i), options, under);
                if (!element)
                    return element;
                elements.append(*element);
            }
            return Ref<Object>(mutableContainers ? Array::makeMutable(std::move(elements)) : Array::make(std::move(elements)));
        }
        case 0xD: {
            QList<std::pair<QString, Ref<Object>>> entries;
            entries.reserve(static_cast<qsizetype>(object.count));
            for (std::uint64_t i = 0; i < object.count; ++i) {
                const std::optional<QString> key = text(reference(object, i));
                if (!key)
                    return unexpected(QStringLiteral("binary property list: a dictionary %1 has a key that is no string").arg(place()));
                // All keys come first, then all values: with 3 pairs, the key at position 1 has
                // its value at position 4.
                auto value = read(reference(object, object.count + i), options, *key);
                if (!value)
                    return value;
                entries.append({*key, *value});
            }
            return Ref<Object>(mutableContainers ? Dictionary::makeMutable(entries) : Dictionary::make(entries));
        }
        default:
            break;
        }
        // Every case that breaks out of the switch ends in this error.
        return unexpected(QStringLiteral("binary property list: the value %1 is of a kind a property list does not hold (marker 0x%2)")
                              .arg(place())
                              .arg(object.marker, 2, 16, QLatin1Char('0')));
    }

    // Adds to `found` after visiting the children, so repeats in nested dictionaries come before
    // those of the dictionary around them.
    void duplicates(std::uint64_t index, const QList<DuplicateKey::Step>& place, QList<DuplicateKey>& found) const
    {
        const Item object = item(index);
        if (object.kind == 0xA) {
            for (std::uint64_t i = 0; i < object.count; ++i)
                duplicates(reference(object, i), place + QList<DuplicateKey::Step>{{QString(), qsizetype(i)}}, found);
            return;
        }
        if (object.kind != 0xD)
            return;
        QList<QString> order;
        QHash<QString, int> counts;
        for (std::uint64_t i = 0; i < object.count; ++i) {
            const QString key = text(reference(object, i)).value_or(QString());
            // QHash has no fixed order, so `order` keeps each key at its first appearance. Keys a,
            // b, a give the order a, b and a single entry: a, counted 2.
            if (counts[key]++ == 0)
                order.append(key);
            // Each value is visited, even under a repeated key. The position -1 marks a step by
            // key; steps into an array carry an index instead.
            duplicates(reference(object, object.count + i), place + QList<DuplicateKey::Step>{{key, -1}}, found);
        }
        for (const QString& key : order)
            if (counts.value(key) > 1)
                found.append({place, key, counts.value(key), 0});
    }

private:
    // Only a view: the caller's bytes must outlive the Reader.
    QByteArrayView m_bytes;
    int m_offsetSize = 1;
    int m_refSize = 1;
    std::uint64_t m_top = 0;
    // Also the end of the object area, which is the limit fits() measures against.
    qsizetype m_table = 0;
};

} // namespace

Expected<Ref<Object>> read(QByteArrayView bytes, PropertyListMutability options)
{
    const Reader reader(bytes);
    return reader.read(reader.top(), options, QString());
}

QList<DuplicateKey> duplicates(QByteArrayView bytes)
{
    const Reader reader(bytes);
    QList<DuplicateKey> found;
    // The path starts empty, so every place is given relative to the root.
    reader.duplicates(reader.top(), {}, found);
    return found;
}

} // namespace kx::ns::binaryplist
