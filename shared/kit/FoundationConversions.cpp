/*
 * Turns the program's own values into Foundation objects and moves property lists between objects
 * and bytes. The dictionary converter picks a conversion for each entry from the kind of its value
 * and calls itself for nested dictionaries, while the other converters handle a single value. The
 * property list functions report failure as a null result with the reason in the error argument;
 * empty input to the parser is the one null that sets no error. The functions share no state and
 * need no order of calls.
 */
#include "shared/kit/FoundationConversions.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/kit/Log.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace Foundation {

kx::ns::Ref<kx::ns::String> NSString(const QString& text)
{
    // For "ab", NUL, "cd" the search gives 2 and the result is "ab"; a NUL in first place gives
    // the empty string.
    const qsizetype end = text.indexOf(QChar(0));
    return kx::ns::String::make(end < 0 ? text : text.left(end));
}

kx::MemoryBlock NSDictionaryToString(const kx::ns::Object* plist, std::uint64_t format, kx::ns::Ref<kx::ns::Error>& error)
{
    // The format is tested before the object, so a bad format is the error reported even when
    // there is also nothing to write. It also means that only 100 or 200 reaches the cast to
    // PropertyListFormat below.
    if (format != NSPropertyListXMLFormat_v1_0 && format != NSPropertyListBinaryFormat_v1_0) {
        error = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, kx::ns::Error::kPropertyListWriteInvalidError,
                                    QStringLiteral("The property list format %1 cannot be written.").arg(format));
        return kx::MemoryBlock(nullptr);
    }
    if (!plist) {
        error = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, kx::ns::Error::kPropertyListWriteInvalidError,
                                    QStringLiteral("The property list could not be written: there is nothing to write."));
        return kx::MemoryBlock(nullptr);
    }
    auto bytes = kx::ns::PropertyListSerialization::dataWithPropertyList(plist, kx::ns::PropertyListFormat(format));
    if (!bytes) {
        error = bytes.error();
        return kx::MemoryBlock(nullptr);
    }
    return kx::MemoryBlock::fromBytes(*bytes);
}

kx::ns::Ref<kx::ns::Object> NSDictionaryFromString(const QByteArray& bytes, bool isMutable, std::uint64_t,
                                                   kx::ns::Ref<kx::ns::Error>& error)
{
    // A null result with the error untouched means empty input, so a caller that tests only the
    // error has to expect a null root as well.
    if (bytes.isEmpty())
        return nullptr;
    // Leaves are made mutable here too, unlike in NSDictionaryWithURL, which asks for mutable
    // containers only.
    const auto options = isMutable ? kx::ns::PropertyListMutability::MutableContainersAndLeaves
                                   : kx::ns::PropertyListMutability::Immutable;
    auto root = kx::ns::PropertyListSerialization::propertyListWithData(bytes, options);
    if (!root) {
        error = root.error();
        return nullptr;
    }
    return *root;
}

kx::ns::Ref<kx::ns::Object> NSDictionaryFromString(const QString& text, bool isMutable, std::uint64_t format,
                                                   kx::ns::Ref<kx::ns::Error>& error)
{
    // Empty text becomes empty bytes and so takes the same silent null path.
    return NSDictionaryFromString(text.toUtf8(), isMutable, format, error);
}

kx::ns::Ref<kx::ns::Dictionary> NSDictionaryWithURL(const kx::ns::Class* dictionaryClass, const kx::ns::Url* url,
                                                    kx::ns::Ref<kx::ns::Error>& error)
{
    // A null URL and a URL of another scheme get the same error, and no read is attempted for
    // either.
    if (!url || !url->isFileURL()) {
        error = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, kx::ns::Error::kFileReadUnknownError,
                                    QStringLiteral("The file couldn't be opened because it isn't a file URL."));
        return nullptr;
    }
    // A null class counts as a request for an immutable dictionary.
    const bool isMutable = dictionaryClass && dictionaryClass->isSubclassOf(kx::ns::Class::NSMutableDictionary());
    auto dictionary = kx::ns::PropertyListFile::readDictionary(
        url->path(), isMutable ? kx::ns::PropertyListMutability::MutableContainers : kx::ns::PropertyListMutability::Immutable);
    if (!dictionary) {
        error = dictionary.error();
        return nullptr;
    }
    return *dictionary;
}

kx::ns::Ref<kx::ns::Date> NSDateFromRadoDate(const kx::DateTime& date)
{
    // The framework date keeps its instant; counting the offset of 1970 (as a
    // base date made in the local zone would) is an hour off across daylight
    // saving, so the instant is taken as it is.
    return kx::ns::Date::withTimeIntervalSince1970(double(date.msecsSinceEpoch()) / 1000.0);
}

// The kind decides the number's type, so that a Boolean stays a Boolean and a fraction is not cut.
// Kinds the switch doesn't name are judged by their text further down.
kx::ns::Ref<kx::ns::Number> NSNumberFromRado(const kx::Variant& value)
{
    const int kind = value.kind();
    switch (kind) {
    case kx::Variant::Boolean:
        return kx::ns::Number::withBool(value.toBool());
    case kx::Variant::Single:
    case kx::Variant::Double:
        return kx::ns::Number::withDouble(value.toDouble());
    case kx::Variant::Int32:
        // Every unsigned 32-bit value fits a signed 64-bit one, so 4294967295 stays positive here.
        // The 64-bit case has no such room and needs its own unsigned number.
        if (value.isUnsigned())
            return kx::ns::Number::withInteger(qint64(value.toUInt64()));
        return kx::ns::Number::withInteger(value.toInt64());
    case kx::Variant::Int64:
        Tarnkit::log(QStringLiteral("Foundation.NSNumberFromRado ") + value.toString() + u' ' + value.toString() + u' '
                     + QString::number(kind));
        // An unsigned value keeps its full range.
        if (value.isUnsigned())
            return kx::ns::Number::withUnsignedLongLong(value.toUInt64());
        return kx::ns::Number::withLongLong(value.toInt64());
    // Callers that may hold one of these kinds must sort them out first, as NSDictionaryFromRado
    // does with dates.
    case kx::Variant::Object:
    case kx::Variant::Array:
    case 22:
    case 36:
    case kx::Variant::Date:
        Tarnkit::log(QStringLiteral("Foundation.NSNumberFromRado unknown data type ") + QString::number(kind));
        throw kx::UnsupportedFormatException();
    default:
        break;
    }
    // The text chooses the type: "2.5" has a point and becomes a double, "7" has none and becomes
    // an integer.
    const QString text = value.toString();
    if (text.contains(u'.'))
        return kx::ns::Number::withDouble(value.toDouble());
    return kx::ns::Number::withInteger(value.toInt64());
}

namespace {

// Sizes, points and rectangles have no property-list form; they are kept as
// the text Foundation writes for them ("{10, 20}").
kx::ns::Ref<kx::ns::Object> structureText(const kx::Variant& value)
{
    // Gives the fewest digits that read back as the same double, with a point whatever the user's
    // locale: 10.0 becomes "10" and 0.5 becomes "0.5".
    auto number = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    if (const auto size = value.toObject<NSSize>())
        return NSString(u'{' + number(size->width) + QStringLiteral(", ") + number(size->height) + u'}');
    if (const auto point = value.toObject<NSPoint>())
        return NSString(u'{' + number(point->x) + QStringLiteral(", ") + number(point->y) + u'}');
    // The origin comes first, then the size: a rectangle at 1, 2 measuring 10 by 20 gives "{{1,
    // 2}, {10, 20}}".
    if (const auto rect = value.toObject<NSRect>())
        return NSString(QStringLiteral("{{") + number(rect->origin.x) + QStringLiteral(", ") + number(rect->origin.y)
                        + QStringLiteral("}, {") + number(rect->size.width) + QStringLiteral(", ")
                        + number(rect->size.height) + QStringLiteral("}}"));
    // Null tells NSDictionaryFromRado to leave the entry out.
    return nullptr;
}

} // namespace

kx::ns::Ref<kx::ns::Dictionary> NSDictionaryFromRado(const kx::Dictionary& dictionary)
{
    if (dictionary.isNull()) {
        Tarnkit::log(QStringLiteral("Foundation.NSDictionaryFromRado nil dictionary."));
        return nullptr;
    }
    if (dictionary.count() == 0)
        return kx::ns::Dictionary::makeMutable();
    kx::ns::Ref<kx::ns::Dictionary> result = kx::ns::Dictionary::makeMutable();
    for (int i = 0; i < dictionary.count(); ++i) {
        const kx::Variant key = dictionary.key(i);
        const kx::Variant value = dictionary.valueAt(i);
        kx::ns::Ref<kx::ns::Object> converted;
        if (value.isNil())
            continue;   // setObject:forKey: takes no nil
        // The order of these tests matters: Booleans and dates are taken before the numeric test,
        // so a date never reaches NSNumberFromRado, which would throw. Structures come last, as
        // the attempt for whatever matched nothing else.
        if (value.kind() == kx::Variant::Boolean)
            converted = kx::ns::Number::withBool(value.toBool());
        else if (value.kind() == kx::Variant::String)
            converted = NSString(value.toString());
        else if (value.kind() == kx::Variant::Date)
            converted = NSDateFromRadoDate(*value.toDate());
        else if (value.isNumeric())
            converted = NSNumberFromRado(value);
        else if (value.isDictionary())
            converted = NSDictionaryFromRado(value.toDictionary());
        else
            converted = structureText(value);
        // One value that cannot be converted costs only its own entry; the rest of the dictionary
        // is still built.
        if (!converted)
            continue;
        // Keys pass through NSString as well, so they too end at an embedded NUL, and two keys
        // that differ only after it become the same key.
        result->setObject(converted, NSString(key.toString())->value());
    }
    // The mutable dictionary serves only for filling; the caller receives a copy of it.
    return kx::ns::refCast<kx::ns::Dictionary>(result->copy());
}

namespace {

// Does the work of both public functions below, which differ only in the name they pass for the
// log.
kx::ns::Ref<kx::ns::Dictionary> objectsForKeys(const QList<ObjectForKey>& pairs, const QString& name)
{
    QList<std::pair<QString, kx::ns::Ref<kx::ns::Object>>> entries;
    bool complete = true;
    for (const ObjectForKey& pair : pairs) {
        entries.append({NSString(pair.second)->value(), pair.first});
        // The loop runs on past a null object, and the result is refused as a whole afterwards:
        // one null among three pairs gives no dictionary, not one of two entries.
        complete = complete && pair.first;
    }
    if (!complete) {
        Tarnkit::log(name + QStringLiteral(" failed"));
        // Logs all pairs, not just the failing one, so that the index and key show which object
        // was missing.
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            Tarnkit::log(QStringLiteral("item ") + QString::number(i) + QStringLiteral(" key:") + pairs[i].second
                         + QStringLiteral(" value:") + QString::number(kx::ns::handleOf(pairs[i].first.get())));
        }
        return nullptr;
    }
    return kx::ns::Dictionary::make(entries);
}

} // namespace

kx::ns::Ref<kx::ns::Dictionary> NSDictionaryWithObjectsForKeys(const QList<ObjectForKey>& pairs)
{
    return objectsForKeys(pairs, QStringLiteral("Foundation.NSDictionaryWithObjectsForKeys"));
}

kx::ns::Ref<kx::ns::Dictionary> NSDictionary_withObjectsForKeys(const QList<ObjectForKey>& pairs)
{
    return objectsForKeys(pairs, QStringLiteral("Foundation.NSDictionary_withObjectsForKeys"));
}

} // namespace Foundation
