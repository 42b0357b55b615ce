// How the Info.plist checks read property-list values: strings as they are,
// numbers in decimal, Booleans as the framework writes them, every other kind
// (dates, data, arrays, dictionaries) as empty text, so a container where
// text belongs counts as blank. Lists and nested dictionaries are taken only
// when they are of that kind; anything else reads as absent.
#pragma once

#include "shared/kit/NSDictionary.h"
#include "shared/kit/RadoValue.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"

#include <QList>
#include <QString>

namespace infoPlistText {

inline QString text(const kx::ns::Object* value)
{
    if (!value)
        return {};
    if (const auto* string = dynamic_cast<const kx::ns::String*>(value))
        return string->value();
    const kx::Variant converted = Tarnkit::RadoValue(value);
    switch (converted.kind()) {
    case kx::Variant::Int32:
    case kx::Variant::Int64:
    case kx::Variant::Single:
    case kx::Variant::Double:
    case kx::Variant::Boolean:
        return converted.toString();
    default:
        return {};
    }
}

inline const kx::ns::Dictionary* dictionary(const kx::ns::Object* value)
{
    return dynamic_cast<const kx::ns::Dictionary*>(value);
}

inline const kx::ns::Dictionary* dictionary(const Foundation::NSDictionary* wrapper)
{
    return wrapper ? dictionary(wrapper->Handle()) : nullptr;
}

inline QString text(const kx::ns::Dictionary* dictionary, const QString& key)
{
    return dictionary ? text(dictionary->borrowObjectForKey(key)) : QString();
}

inline QString text(const Foundation::NSDictionary* wrapper, const QString& key)
{
    return text(dictionary(wrapper), key);
}

inline bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The elements of an array value; none for anything else.
inline QList<kx::ns::Ref<kx::ns::Object>> elements(const kx::ns::Object* value)
{
    const auto* array = dynamic_cast<const kx::ns::Array*>(value);
    return array ? array->objects() : QList<kx::ns::Ref<kx::ns::Object>>{};
}

// A list element expected to be text: its text, or nothing for another kind.
inline bool stringElement(const kx::ns::Ref<kx::ns::Object>& element, QString& text)
{
    const auto* string = dynamic_cast<const kx::ns::String*>(element.get());
    if (!string)
        return false;
    text = string->value();
    return true;
}

} // namespace infoPlistText
