// Reading a settings file as it was stored: the object under a key when it is
// of the expected kind (another kind fails the open with a type error), its
// wrapper, and the channel number rule, for the table of settings and the
// version gate.
#pragma once

#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"

#include <QString>

#include <cmath>
#include <limits>
#include <memory>

namespace kx::ns {
class Dictionary;
}

namespace storedSettings {

// The first stored value whose kind differs from its row in
// DocumentSettingsKeys::kStoredValues, or a number outside the row's domain,
// as the end of a sentence that begins with the file ("holds a text under
// "destination.options", where a number belongs."); empty when every listed
// value fits.
QString wrongKind(const kx::ns::Dictionary& settings);
// The kind of a stored value in words: "a text", "a list", …
QString kindOf(const kx::ns::Object* object);

// Nil when absent.
inline kx::ns::Object* storedOfKind(Foundation::NSMutableDictionary& settings, const QString& key,
                                    const kx::ns::Class* kind)
{
    kx::ns::Object* object = settings.objectForKey(key);
    if (object && !object->isKindOfClass(kind))
        throw kx::TypeMismatchException(QStringLiteral("The settings file holds a %1 under \"%2\" where a %3 belongs")
                                            .arg(object->className(), key, kind->name()));
    return object;
}

inline kx::ns::Object* storedDictionary(Foundation::NSMutableDictionary& settings, const QString& key)
{
    return storedOfKind(settings, key, kx::ns::Class::NSDictionary());
}

inline std::shared_ptr<Foundation::NSMutableDictionary> wrapped(kx::ns::Object* object)
{
    return object ? std::make_shared<Foundation::NSMutableDictionary>(object, true) : nullptr;
}

// The larger of 1 and the stored number, truncated.
inline quint64 channelOf(double stored)
{
    if (std::isnan(stored) || stored < 1)
        return 1;
    if (stored >= 18446744073709551615.0)
        return std::numeric_limits<quint64>::max();
    return quint64(stored);
}

} // namespace storedSettings
