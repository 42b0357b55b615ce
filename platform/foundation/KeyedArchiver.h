// Keyed archives: an object as a binary property list of the shape the
// platform's keyed archiver writes ("$archiver", "$version", "$top" with its
// "root", "$objects" with "$null" first, objects referring to their class
// description by UID). Only classes that register a coding can be archived;
// their values are kept inline in the object's entry (numbers, data).
//
// NSKeyedArchiver answers archivedDataWithRootObject:requiringSecureCoding:error:
// and NSKeyedUnarchiver unarchivedObjectOfClass:fromData:error:; the error
// argument is an ErrorOut (the address of the caller's variable, as the
// platform's error out-pointers are), which receives an NSError on failure
// and is left as it was otherwise. It may be empty.
#pragma once

#include "platform/core/Expected.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"

#include <QByteArrayView>
#include <QMetaType>
#include <QStringList>

#include <functional>

namespace kx::ns {

using ErrorOut = Ref<Object>*;

class KeyedArchiver {
public:
    // The error codes of the Cocoa domain for coders.
    static constexpr std::int64_t kCoderReadCorruptError = 4864;
    static constexpr std::int64_t kCoderValueNotFoundError = 4865;
    static constexpr std::int64_t kCoderInvalidValueError = 4866;

    // An object's coded values (without "$class"), and the object made again
    // from them; decode answers nil for values it cannot read.
    using Encode = std::function<Ref<Dictionary>(const Object& object)>;
    using Decode = std::function<Ref<Object>(const Dictionary& values)>;
    // `classes`: the class and its superclasses, most derived first.
    static void registerCoding(const QString& className, const QStringList& classes, Encode encode, Decode decode);

    static Expected<QByteArray, Ref<Error>> archivedData(const Object* root);
    // The root object when it is of `allowed` (or a subclass).
    static Expected<Ref<Object>, Ref<Error>> unarchivedObject(const Class* allowed, QByteArrayView data);

    // Registers the two classes and their messages (once).
    static void installMessages();
};

} // namespace kx::ns

Q_DECLARE_METATYPE(kx::ns::ErrorOut)
