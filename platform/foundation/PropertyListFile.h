// Property-list files: read whole (XML or binary) and written whole, either in
// place or atomically (a temporary file in the same folder renamed over the
// target, so a reader sees the old or the new file, never a part).
#pragma once

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace kx::ns {

class PropertyListFile {
public:
    static Expected<Ref<Object>, Ref<Error>> read(const QString& path,
        PropertyListMutability options = PropertyListMutability::Immutable);
    // dictionaryWithContentsOfFile: a file whose root is no dictionary is an error.
    static Expected<Ref<Dictionary>, Ref<Error>> readDictionary(const QString& path,
        PropertyListMutability options = PropertyListMutability::Immutable);
    static Expected<Ref<Array>, Ref<Error>> readArray(const QString& path,
        PropertyListMutability options = PropertyListMutability::Immutable);

    // writeToFile:atomically: (in the XML format unless told otherwise).
    static Expected<void, Ref<Error>> write(const Object& plist, const QString& path, bool atomically = true,
        PropertyListFormat format = PropertyListFormat::XML);
    static Expected<void, Ref<Error>> writeBytes(const QByteArray& bytes, const QString& path, bool atomically);
};

} // namespace kx::ns
