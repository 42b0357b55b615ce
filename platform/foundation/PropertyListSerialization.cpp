#include "platform/foundation/PropertyListSerialization.h"

#include "platform/core/CLocale.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListBinaryReader.h"
#include "platform/foundation/PropertyListCheck.h"
#include "platform/foundation/PropertyListXmlWriter.h"
#include "platform/foundation/String.h"

#include <plist/plist.h>

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <limits>
#include <memory>

namespace kx::ns {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

Ref<Error> readError(const QString& reason)
{
    // The reason may be a sentence of its own (the XML reader's are): one
    // full stop ends the whole.
    QString text = reason;
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return Error::make(Error::kCocoaErrorDomain, Error::kPropertyListReadCorruptError,
                       QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format: %1.").arg(text));
}

// The reason reaches the user's alert as it is: the form is named in words,
// not by its format number.
Ref<Error> writeError(const QString& form, const QString& reason)
{
    return Error::make(Error::kCocoaErrorDomain, Error::kPropertyListWriteInvalidError,
                       form.isEmpty() ? QStringLiteral("The property list could not be written: %1.").arg(reason)
                                      : QStringLiteral("The property list could not be written in %1: %2.").arg(form, reason));
}

// The reader hands strings over as UTF-8; a U+FEFF at their start is part of
// the string, which QString::fromUtf8 would drop as a byte order mark. Each
// string is whole: bytes of a character cut short at its end are U+FFFD, as
// anywhere else, not held back for more input.
QString textOf(const char* text, qsizetype length)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder(QByteArrayView(text, length));
}

QString stringOf(plist_t node)
{
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text ? textOf(text, static_cast<qsizetype>(length)) : QString();
}

constexpr std::uint64_t kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// libplist 2.2 keeps an integer as its 64 bits and, beside them, whether it
// was read as an unsigned value beyond the signed range (digits above
// 2^63 - 1, or the binary 16-byte form). Its API gives only the bits; the
// flag shows in the form its binary writer chooses, a 16-byte integer
// (marker 0x14) after the 8-byte header, which is asked only for a value
// whose top bit is set.
bool isUnsignedWide(plist_t node)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    const bool wide = bytes && length > 8 && static_cast<std::uint8_t>(bytes[8]) == 0x14;
    if (bytes)
        plist_to_bin_free(bytes);
    return wide;
}

// libplist 2.2 makes every new integer a signed one; its XML reader is the one
// way to an unsigned integer above 2^63 - 1, which its binary writer then
// gives the 16-byte form every reader takes as unsigned.
PlistPtr unsignedNode(std::uint64_t value)
{
    if (value <= kMaxSigned)
        return PlistPtr(plist_new_uint(value));
    const QByteArray xml = "<plist version=\"1.0\"><integer>" + QByteArray::number(value) + "</integer></plist>";
    plist_t node = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &node);
    return PlistPtr(node);
}

// libplist 2.2 keeps a date as its 64-bit real of seconds since 2001, but
// its getter and maker take 32-bit seconds, which hold only 1932 to 2069. The
// real is read from the binary form its writer gives (marker 0x33, then the
// eight bytes, big-endian, after the 8-byte header)...
std::optional<double> dateSeconds(plist_t node)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    std::optional<double> seconds;
    if (bytes && length >= 17 && static_cast<std::uint8_t>(bytes[8]) == 0x33) {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | static_cast<std::uint8_t>(bytes[9 + i]);
        seconds = std::bit_cast<double>(bits);
    }
    if (bytes)
        plist_to_bin_free(bytes);
    return seconds;
}

// ...and made by its binary reader from a list of that one date.
PlistPtr dateNode(double since2001)
{
    QByteArray list("bplist00\x33", 9);
    const auto bits = std::bit_cast<std::uint64_t>(since2001);
    for (int shift = 56; shift >= 0; shift -= 8)
        list += char((bits >> shift) & 0xFF);
    list += char(8);                 // the offset table: the date at 8
    list += QByteArray(6, '\0');     // the trailer: unused,
    list += char(1);                 // offset size,
    list += char(1);                 // reference size,
    list += QByteArray(7, '\0') + char(1);  // one object,
    list += QByteArray(8, '\0');             // the top one first,
    list += QByteArray(7, '\0') + char(17); // the table at 17
    plist_t node = nullptr;
    plist_from_bin(list.constData(), static_cast<uint32_t>(list.size()), &node);
    return PlistPtr(node);
}

// Hands each entry of the libplist dictionary `node` to `visit(key, value)`,
// in file order and duplicates too, until `visit` returns false; whether
// every entry was handed over.
template <typename Visit>
bool forEachEntry(plist_t node, Visit&& visit)
{
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    bool whole = true;
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &key, &value);
        if (!value) {
            free(key);
            break;
        }
        const QString keyText = key ? textOf(key, qsizetype(std::strlen(key))) : QString();
        free(key);
        if (!visit(keyText, value)) {
            whole = false;
            break;
        }
    }
    free(iterator);
    return whole;
}

// The checks before parsing bound the depth, so this recursion is bounded too.
Expected<Ref<Object>> fromPlist(plist_t node, PropertyListMutability options)
{
    const bool mutableContainers = options != PropertyListMutability::Immutable;
    const bool mutableLeaves = options == PropertyListMutability::MutableContainersAndLeaves;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return Ref<Object>(Number::withBool(value != 0));
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        if (value > kMaxSigned && isUnsignedWide(node))
            return Ref<Object>(Number::withUnsignedLongLong(value));
        return Ref<Object>(Number::withLongLong(static_cast<std::int64_t>(value)));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return Ref<Object>(Number::withDouble(value));
    }
    case PLIST_STRING:
        return Ref<Object>(mutableLeaves ? String::makeMutable(stringOf(node)) : String::make(stringOf(node)));
    case PLIST_DATA: {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        const QByteArray data(bytes, static_cast<qsizetype>(length));
        free(bytes);
        return Ref<Object>(mutableLeaves ? Data::makeMutable(data) : Data::make(data));
    }
    case PLIST_DATE: {
        const auto seconds = dateSeconds(node);
        if (!seconds)
            return unexpected(QStringLiteral("a date could not be read"));
        return Ref<Object>(Date::withTimeIntervalSinceReferenceDate(*seconds));
    }
    case PLIST_UID: {
        // Keyed archives refer to objects by UID; XML writes it as this dictionary.
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        auto uid = Dictionary::make({{QStringLiteral("CF$UID"), Number::withLongLong(static_cast<std::int64_t>(value))}});
        return Ref<Object>(uid);
    }
    case PLIST_ARRAY: {
        QList<Ref<Object>> elements;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            auto element = fromPlist(plist_array_get_item(node, i), options);
            if (!element)
                return element;
            elements.append(*element);
        }
        return Ref<Object>(mutableContainers ? Array::makeMutable(std::move(elements)) : Array::make(std::move(elements)));
    }
    case PLIST_DICT: {
        QList<std::pair<QString, Ref<Object>>> entries;
        QString failure;
        const bool whole = forEachEntry(node, [&](const QString& key, plist_t value) {
            auto converted = fromPlist(value, options);
            if (!converted) {
                failure = converted.error();
                return false;
            }
            entries.append({key, *converted});
            return true;
        });
        if (!whole)
            return unexpected(failure);
        return Ref<Object>(mutableContainers ? Dictionary::makeMutable(entries) : Dictionary::make(entries));
    }
    default:
        return unexpected(QStringLiteral("it holds an element of an unknown type"));
    }
}

// libplist takes strings and keys as C strings and its binary reader ends
// an ASCII string and every key at U+0000: a text holding one would be cut
// silently, on writing or when read back. It is refused, as the XML writer
// refuses it, so whatever is written reads back whole.
// A lone surrogate, half of a character, has no UTF-8 form and no reader
// takes it: it is refused too, rather than written as U+FFFD.
Expected<void> checkWhole(const QString& text, const char* kind, const QString& where)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        return unexpected(QStringLiteral("%1: the %2 \"%3\" holds the character U+0000 at %4, which would not read back whole")
                              .arg(where, QString::fromLatin1(kind), text.left(nul))
                              .arg(nul));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return unexpected(QStringLiteral("%1: the %2 holds the lone surrogate U+%3 at %4, half of a character, which no property list can hold")
                                  .arg(where, QString::fromLatin1(kind))
                                  .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                  .arg(i));
    }
    return {};
}

Expected<PlistPtr> toPlist(const Object& object, int depth, const QString& where)
{
    if (depth > plistcheck::kMaxDepth)
        return unexpected(QStringLiteral("containers nest deeper than %1 levels").arg(plistcheck::kMaxDepth));
    if (const auto* string = dynamic_cast<const String*>(&object)) {
        if (auto whole = checkWhole(string->value(), "string", where); !whole)
            return unexpected(whole.error());
        return PlistPtr(plist_new_string(string->value().toUtf8().constData()));
    }
    if (const auto* number = dynamic_cast<const Number*>(&object)) {
        if (number->isBoolean())
            return PlistPtr(plist_new_bool(number->boolValue()));
        if (number->isFloatingPoint())
            return PlistPtr(plist_new_real(number->doubleValue()));
        if (number->isUnsigned()) {
            PlistPtr node = unsignedNode(number->unsignedLongLongValue());
            if (!node)
                return unexpected(QStringLiteral("the integer %1 could not be made").arg(number->description()));
            return node;
        }
        return PlistPtr(plist_new_uint(number->unsignedLongLongValue()));
    }
    if (const auto* data = dynamic_cast<const Data*>(&object))
        return PlistPtr(plist_new_data(data->bytes().constData(), static_cast<uint64_t>(data->bytes().size())));
    if (const auto* date = dynamic_cast<const Date*>(&object)) {
        PlistPtr node = dateNode(date->timeIntervalSinceReferenceDate());
        if (!node)
            return unexpected(QStringLiteral("%1: the date %2 could not be made").arg(where, date->description()));
        return node;
    }
    if (const auto* array = dynamic_cast<const Array*>(&object)) {
        PlistPtr result(plist_new_array());
        qsizetype index = 0;
        for (const auto& element : array->objects()) {
            auto child = toPlist(*element, depth + 1, QStringLiteral("%1, element %2").arg(where).arg(index++));
            if (!child)
                return child;
            plist_array_append_item(result.get(), child->release());
        }
        return result;
    }
    if (const auto* dictionary = dynamic_cast<const Dictionary*>(&object)) {
        // A keyed archive's object reference, as the reader gives it back.
        if (dictionary->count() == 1) {
            const auto* uid = dynamic_cast<const Number*>(dictionary->borrowObjectForKey(QStringLiteral("CF$UID")));
            if (uid && !uid->isBoolean() && !uid->isFloatingPoint())
                return PlistPtr(plist_new_uid(uid->unsignedLongLongValue()));
        }
        PlistPtr result(plist_new_dict());
        for (const QString& key : dictionary->keys()) {
            const QString place = QStringLiteral("%1, key \"%2\"").arg(where, key);
            if (auto whole = checkWhole(key, "key", place); !whole)
                return unexpected(whole.error());
            auto child = toPlist(*dictionary->borrowObjectForKey(key), depth + 1, place);
            if (!child)
                return child;
            plist_dict_set_item(result.get(), key.toUtf8().constData(), child->release());
        }
        return result;
    }
    return unexpected(QStringLiteral("property lists cannot contain objects of class %1").arg(object.className()));
}

using Place = QList<DuplicateKey::Step>;

Place placeOfKey(Place place, const QString& key)
{
    place.append({key, -1});
    return place;
}

Place placeOfIndex(Place place, qsizetype index)
{
    place.append({QString(), index});
    return place;
}

// One dictionary's keys as they come, the first appearance of each in order.
struct KeyCounts {
    QList<QString> order;
    QHash<QString, int> counts;
    QHash<QString, qint64> lastLine;

    void add(const QString& key, qint64 line)
    {
        if (counts[key]++ == 0)
            order.append(key);
        lastLine[key] = line;
    }
    void report(const Place& place, QList<DuplicateKey>& found) const
    {
        for (const QString& key : order)
            if (counts.value(key) > 1)
                found.append({place, key, counts.value(key), lastLine.value(key)});
    }
};

// libplist's XML reader keeps only the last of equal keys, so XML is walked
// here: each open dictionary or array with its place and what it has seen.
QList<DuplicateKey> xmlDuplicates(QByteArrayView data)
{
    struct Frame {
        bool dictionary = false;
        Place place;
        QString key;
        qsizetype index = 0;
        KeyCounts keys;
    };
    QList<DuplicateKey> found;
    QList<Frame> stack;
    QXmlStreamReader reader(QByteArray::fromRawData(data.data(), data.size()));
    const auto childPlace = [&stack]() {
        if (stack.isEmpty())
            return Place();
        Frame& parent = stack.last();
        return parent.dictionary ? placeOfKey(parent.place, parent.key) : placeOfIndex(parent.place, parent.index++);
    };
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = reader.name();
            if (name == QLatin1String("plist"))
                continue;
            if (name == QLatin1String("key") && !stack.isEmpty() && stack.last().dictionary) {
                Frame& frame = stack.last();
                const qint64 line = reader.lineNumber();
                frame.key = reader.readElementText();
                frame.keys.add(frame.key, line);
                continue;
            }
            const Place place = childPlace();
            if (name == QLatin1String("dict") || name == QLatin1String("array")) {
                Frame frame;
                frame.dictionary = name == QLatin1String("dict");
                frame.place = place;
                stack.append(frame);
            } else {
                reader.skipCurrentElement();
            }
        } else if (token == QXmlStreamReader::EndElement
                   && (reader.name() == QLatin1String("dict") || reader.name() == QLatin1String("array")) && !stack.isEmpty()) {
            const Frame frame = stack.takeLast();
            frame.keys.report(frame.place, found);
        }
    }
    return reader.hasError() ? QList<DuplicateKey>() : found;
}

// The dictionary's place as the editor shows it: "/inner/0", or the top level.
QString placeText(const Place& place)
{
    if (place.isEmpty())
        return QStringLiteral("the top level");
    QString path;
    for (const DuplicateKey::Step& step : place)
        path += QLatin1Char('/') + (step.index >= 0 ? QString::number(step.index) : step.key);
    return QLatin1Char('"') + path + QLatin1Char('"');
}

} // namespace

QString PropertyListSerialization::kindName(const Object& value)
{
    if (dynamic_cast<const Dictionary*>(&value))
        return QStringLiteral("a dictionary");
    if (dynamic_cast<const Array*>(&value))
        return QStringLiteral("a list");
    if (dynamic_cast<const String*>(&value))
        return QStringLiteral("a text");
    if (const auto* number = dynamic_cast<const Number*>(&value))
        return number->isBoolean() ? QStringLiteral("a Boolean") : QStringLiteral("a number");
    if (dynamic_cast<const Data*>(&value))
        return QStringLiteral("data");
    if (dynamic_cast<const Date*>(&value))
        return QStringLiteral("a date");
    return QStringLiteral("a value of class %1").arg(value.className());
}

Ref<Error> PropertyListSerialization::unreadableDataError(const QString& reason)
{
    return readError(reason);
}

Ref<Error> PropertyListSerialization::tooLargeError(const QString& size, const QString& fileName)
{
    const QString bound = QStringLiteral("it is %1 bytes long, and a property list may have at most %2 bytes.")
                              .arg(size)
                              .arg(plistcheck::kMaxBytes);
    if (fileName.isEmpty())
        return Error::make(Error::kCocoaErrorDomain, Error::kPropertyListReadCorruptError,
                           QStringLiteral("The data couldn\u2019t be read because it is too large: ") + bound);
    return Error::make(Error::kCocoaErrorDomain, Error::kFileReadTooLargeError,
                       QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened because it is too large: ").arg(fileName) + bound);
}

QList<DuplicateKey> PropertyListSerialization::duplicateKeyEntries(QByteArrayView data)
{
    if (data.isEmpty() || !plistcheck::checkSize(data))
        return {};
    if (!plistcheck::isBinary(data)) {
        const Expected<QByteArray> xml = plistcheck::xmlInUtf8(data);
        return xml && plistcheck::checkXml(*xml) ? xmlDuplicates(*xml) : QList<DuplicateKey>();
    }
    if (!plistcheck::checkBinary(data))
        return {};
    return binaryplist::duplicates(data);
}

QStringList PropertyListSerialization::duplicateKeys(QByteArrayView data)
{
    QStringList lines;
    for (const DuplicateKey& duplicate : duplicateKeyEntries(data)) {
        QString text = QStringLiteral("The key \"%1\" appears %2 times in the dictionary at %3")
                           .arg(duplicate.key)
                           .arg(duplicate.count)
                           .arg(placeText(duplicate.place));
        if (duplicate.lastLine > 0)
            text += QStringLiteral(" (the last on line %1)").arg(duplicate.lastLine);
        lines.append(text + QStringLiteral("; only its last value is kept."));
    }
    return lines;
}

QString PropertyListSerialization::xmlEncoding(QByteArrayView data)
{
    QString encoding;
    if (data.isEmpty() || plistcheck::isBinary(data) || !plistcheck::xmlInUtf8(data, &encoding))
        return {};
    return encoding;
}

Expected<Ref<Object>, Ref<Error>> PropertyListSerialization::propertyListWithData(QByteArrayView input,
    PropertyListMutability options, PropertyListFormat* format, const QString& fileName)
{
    if (input.isEmpty())
        return Unexpected(readError(QStringLiteral("it is empty")));
    if (!plistcheck::checkSize(input))
        return Unexpected(tooLargeError(QString::number(input.size())));
    const bool binary = plistcheck::isBinary(input);
    // XML is read in UTF-8, whatever encoding the file itself is in.
    QByteArray decoded;
    if (!binary) {
        Expected<QByteArray> xml = plistcheck::xmlInUtf8(input);
        if (!xml)
            return Unexpected(readError(fileName.isEmpty() ? xml.error() : fileName + QStringLiteral(": ") + xml.error()));
        decoded = std::move(*xml);
    }
    const QByteArrayView data = binary ? input : QByteArrayView(decoded);
    if (auto checked = binary ? plistcheck::checkBinary(data) : plistcheck::checkXml(data, fileName); !checked)
        return Unexpected(readError(checked.error()));

    if (binary) {
        auto object = binaryplist::read(data, options);
        if (!object)
            return Unexpected(readError(object.error()));
        if (format)
            *format = PropertyListFormat::Binary;
        return *object;
    }
    plist_t parsed = nullptr;
    const auto length = static_cast<uint32_t>(data.size());
    {
        // libplist reads <real> with the C library, which follows the locale.
        const CLocaleScope cNumbers;
        plist_from_xml(data.data(), length, &parsed);
    }
    PlistPtr root(parsed);
    if (!root)
        return Unexpected(readError(binary ? QStringLiteral("it is not a valid binary property list")
                                           : QStringLiteral("it is not a valid XML property list")));
    auto object = fromPlist(root.get(), options);
    if (!object)
        return Unexpected(readError(object.error()));
    if (format)
        *format = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
    return *object;
}

Expected<QByteArray, Ref<Error>> PropertyListSerialization::dataWithPropertyList(const Object* plist, PropertyListFormat format)
{
    if (!plist)
        return Unexpected(writeError({}, QStringLiteral("there is nothing to write")));
    if (format == PropertyListFormat::XML) {
        auto xml = PropertyListXmlWriter::write(*plist);
        if (!xml)
            return Unexpected(writeError(QStringLiteral("XML"), xml.error()));
        return *xml;
    }
    auto tree = toPlist(*plist, 0, QStringLiteral("the root object"));
    if (!tree)
        return Unexpected(writeError(QStringLiteral("the binary format"), tree.error()));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(tree->get(), &bytes, &length);
    if (!bytes)
        return Unexpected(writeError(QStringLiteral("the binary format"), QStringLiteral("the binary writer gave no data")));
    QByteArray result(bytes, static_cast<qsizetype>(length));
    plist_to_bin_free(bytes);
    return result;
}

bool PropertyListSerialization::isValidPropertyList(const Object* plist)
{
    return plist && PropertyListXmlWriter::write(*plist).has_value();
}

} // namespace kx::ns
