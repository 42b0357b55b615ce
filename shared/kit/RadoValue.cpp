#include "shared/kit/RadoValue.h"

#include "shared/bridge/Foundation.h"
#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/FrameworkConstants.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"

#include "platform/core/Dictionary.h"
#include "platform/core/FileItem.h"
#include "platform/core/MemoryBlock.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"

#include <cmath>
#include <memory>

namespace Tarnkit {

namespace {

bool isKind(const kx::ns::Object* object, const kx::ns::Class* cls)
{
    return object && cls && object->isKindOfClass(cls);
}

bool isNilOrNull(const kx::ns::Object* object)
{
    return !object || isKind(object, kx::ns::Class::NSNull());
}

kx::Variant numberValue(const kx::ns::Number& number)
{
    const QString code = QLatin1String(number.objCType());
    // Letters are told apart by case: "c" and "C" are different codes.
    if (code == QLatin1String("c")) {
        if (number.className() == QLatin1String("__NSCFBoolean"))
            return number.boolValue();
        return int(number.charValue());
    }
    if (code == QLatin1String("i"))
        return int(number.intValue());
    if (code == QLatin1String("s"))
        return int(number.shortValue());
    if (code == QLatin1String("l"))
        return qint64(number.longValue());
    if (code == QLatin1String("q"))
        return qint64(number.longLongValue());
    if (code == QLatin1String("I"))
        return quint32(number.unsignedIntValue());
    if (code == QLatin1String("S"))
        return quint32(number.unsignedShortValue());
    if (code == QLatin1String("L"))
        return quint64(number.unsignedLongValue());
    if (code == QLatin1String("Q"))
        return quint64(number.unsignedLongLongValue());
    if (code == QLatin1String("f"))
        return number.floatValue();
    if (code == QLatin1String("d"))
        return number.doubleValue();
    if (code == QLatin1String("B"))
        return number.boolValue();
    log(QStringLiteral("Tarnkit.RadoValue unknown NSNumber type: \"") + code + QStringLiteral("\"."));
    return quint64(number.unsignedLongLongValue());
}

kx::Variant dictionaryValue(const kx::ns::Dictionary& dictionary)
{
    const kx::ns::Ref<kx::ns::Array> keys = dictionary.allKeys();
    if (!keys) {
        log(QStringLiteral("Tarnkit.RadoValue key array of the dictionary is NIL!"));
        return {};
    }
    if (keys->count() == 0)
        return {};
    kx::Dictionary result;
    for (const kx::ns::Ref<kx::ns::Object>& key : keys->objects()) {
        if (isNilOrNull(key.get()))
            continue;
        // A plain look-up: key-value coding would read a key that begins with
        // "@" as a question to the dictionary itself.
        const kx::ns::Ref<kx::ns::Object> value = dictionary.objectForKey(key->description());
        if (isNilOrNull(value.get()))
            continue;
        const kx::Variant converted = RadoValue(value.get());
        if (converted.isNil())
            continue;
        result.setValue(RadoValue(key.get()).toString(), converted);
    }
    return result;
}

kx::Variant arrayValue(const kx::ns::Array& array)
{
    if (array.count() == 0)
        return {};
    QList<kx::Variant> result;
    const kx::ns::Class* dictionaryClass = Foundation::NSDictionaryClass();
    if (isKind(array.objects().first().get(), dictionaryClass)) {
        for (const kx::ns::Ref<kx::ns::Object>& element : array.objects()) {
            if (!isKind(element.get(), dictionaryClass))
                continue;
            kx::Variant converted = RadoValue(element.get());
            // An empty nested dictionary still takes its place.
            result.append(converted.isNil() ? kx::Variant(kx::Dictionary()) : converted);
        }
        return result;
    }
    for (const kx::ns::Ref<kx::ns::Object>& element : array.objects()) {
        if (isNilOrNull(element.get()))
            continue;
        result.append(RadoValue(element.get()));
    }
    return result;
}

kx::Variant dateValue(const kx::ns::Date& date)
{
    // The clock reading of the moment in the local zone, at the offset in
    // force at that moment (not at 1970's), so dates across a daylight-saving
    // change keep their wall-clock time.
    const qint64 ms = qint64(std::llround(date.timeIntervalSince1970() * 1000.0));
    return kx::DateTime::fromMSecsSinceEpoch(ms);
}

} // namespace

kx::Variant RadoValue(const kx::ns::Object* object)
{
    if (!object)
        return {};
    if (isKind(object, Foundation::NSNumberClass())) {
        if (const auto* number = kx::ns::objectCast<const kx::ns::Number>(object))
            return numberValue(*number);
    }
    if (isKind(object, kx::ns::Class::named(QStringLiteral("NSCFConstantString"))))
        return object->description();
    if (isKind(object, Foundation::NSStringClass())) {
        if (const auto* string = kx::ns::objectCast<const kx::ns::String>(object))
            return QString(string->value());
    }
    if (isKind(object, Foundation::NSBooleanClass())) {
        if (const auto* number = kx::ns::objectCast<const kx::ns::Number>(object))
            return number->boolValue();
    }
    if (isKind(object, Foundation::NSURLClass())) {
        if (const auto* url = kx::ns::objectCast<const kx::ns::Url>(object)) {
            // A file reference URL names its item by identity; the item is
            // wherever its path form says now, and nowhere once it is lost.
            if (url->isFileReferenceURL()) {
                const kx::ns::Ref<kx::ns::Url> located = url->filePathURL();
                return located ? kx::Variant(kx::FileItem::fromURL(located->absoluteString())) : kx::Variant();
            }
            const QString text = url->absoluteString();
            if (startsWithText(text.left(7), QStringLiteral("file://")) && text.size() >= 7)
                return kx::FileItem::fromURL(text);
            return text;
        }
    }
    if (isKind(object, AppKit::NSColorClass()))
        return radoColorFromNSColor(object);
    if (isKind(object, Foundation::NSDictionaryClass())) {
        if (const auto* dictionary = kx::ns::objectCast<const kx::ns::Dictionary>(object))
            return dictionaryValue(*dictionary);
    }
    if (isKind(object, Foundation::NSArrayClass())) {
        if (const auto* array = kx::ns::objectCast<const kx::ns::Array>(object))
            return arrayValue(*array);
    }
    if (isKind(object, Foundation::NSDateClass())) {
        if (const auto* date = kx::ns::objectCast<const kx::ns::Date>(object))
            return dateValue(*date);
    }
    if (isKind(object, Foundation::NSDataClass())) {
        if (const auto* data = kx::ns::objectCast<const kx::ns::Data>(object))
            return kx::MemoryBlock::fromBytes(data->bytes());
    }
    if (const kx::ns::Class* uti = kx::ns::Class::named(QStringLiteral("UTType")); isKind(object, uti))
        return object->description();
    log(QStringLiteral("Tarnkit.RadoValue unable to obtain that dataType as it's not supported at this time:")
        + object->className() + u'\n' + object->description());
    return {};
}

namespace {

QString numberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString sizeText(const Foundation::NSSize& s)
{
    return u'{' + numberText(s.width) + QStringLiteral(" x ") + numberText(s.height) + u'}';
}

QString pointText(const Foundation::NSPoint& p)
{
    return u'{' + numberText(p.x) + QStringLiteral(" x ") + numberText(p.y) + u'}';
}

} // namespace

QString stringValue(const kx::Variant& value)
{
    if (const auto size = value.toObject<Foundation::NSSize>())
        return sizeText(*size);
    if (const auto point = value.toObject<Foundation::NSPoint>())
        return pointText(*point);
    if (const auto rect = value.toObject<Foundation::NSRect>())
        return u'{' + pointText(rect->origin) + u' ' + sizeText(rect->size) + u'}';
    if (value.kind() == kx::Variant::Boolean)
        return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    return value.toString();
}

const void* constantPointer(const QString& symbolName, const QString& frameworkName)
{
    const Foundation::FrameworkBundle* bundle = Foundation::frameworkBundleNamed(frameworkName);
    if (!bundle) {
        log(QStringLiteral("Tarnkit.constantPointer unable to get the constant value as we couldn't load the bundle."));
        return nullptr;
    }
    return Foundation::dataPointerForName(bundle, symbolName);
}

double CGFloatConstant(const QString& symbolName)
{
    const void* pointer = constantPointer(symbolName, QStringLiteral("Cocoa"));
    const double* value = pointer
        ? Foundation::numberConstantForName(Foundation::frameworkBundleNamed(QStringLiteral("Cocoa")), symbolName)
        : nullptr;
    if (!value) {
        log(QStringLiteral("Tarnkit.CGFloatConstant unable to get the constant value for \"") + symbolName
            + QStringLiteral("\"."));
        return 0;
    }
    return *value;
}

QString constantString(const QString& symbolName, const QString& frameworkName)
{
    const Foundation::FrameworkBundle* bundle = Foundation::frameworkBundleNamed(frameworkName);
    if (!bundle) {
        log(QStringLiteral("Tarnkit.constantString unable to get the constant value as we couldn't load the bundle."));
        return {};
    }
    const kx::ns::String* string = Foundation::stringConstantForName(bundle, symbolName);
    if (!string) {
        log(QStringLiteral("Tarnkit.constantString unable to get the constant value as we couldn't find the key \"")
            + symbolName + QStringLiteral("\" in \"") + frameworkName + QStringLiteral("\"."));
        return {};
    }
    return string->value();
}

} // namespace Tarnkit
