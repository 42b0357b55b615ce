// A stored value of one of the document's dictionaries as a short text the
// tables compare with: "<absent>", YES or NO for a Boolean, the number's
// digits, a text in double quotes.
#pragma once

#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/Variant.h"

#include <QString>

namespace kxtest {

inline QString storedValue(Foundation::NSMutableDictionary& dictionary, const QString& key)
{
    if (!dictionary.objectForKey(key))
        return QStringLiteral("<absent>");
    const kx::Variant value = dictionary.value(key);
    switch (value.kind()) {
    case kx::Variant::Boolean:
        return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    case kx::Variant::String:
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    default:
        return value.toString();
    }
}

} // namespace kxtest
