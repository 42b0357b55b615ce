// Property lists to bytes and back. Reading takes XML and binary property
// lists (libplist parses them after the checks of PropertyListCheck); writing
// gives XML from our own writer, deterministic and in each dictionary's
// insertion order, or binary through libplist.
//
// libplist 2.2 keeps integers as unsigned 64-bit values without their sign
// flag, so integers read back as signed 64-bit ("q"); a value above 2^63 - 1
// therefore reads as negative, as it does in other 64-bit signed readers.
#pragma once

#include "platform/core/Expected.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <QByteArray>
#include <QByteArrayView>

namespace kx::ns {

enum class PropertyListFormat { XML = 100, Binary = 200 };

enum class PropertyListMutability {
    Immutable = 0,
    MutableContainers = 1,
    MutableContainersAndLeaves = 2,
};

class PropertyListSerialization {
public:
    // The root object, or an error whose localizedDescription names the fault.
    // `format`, when given, receives the format that was read.
    static Expected<Ref<Object>, Ref<Error>> propertyListWithData(QByteArrayView data,
        PropertyListMutability options = PropertyListMutability::Immutable, PropertyListFormat* format = nullptr);

    // Strings, numbers, Booleans, data, dates, arrays and dictionaries only.
    static Expected<QByteArray, Ref<Error>> dataWithPropertyList(const Object* plist, PropertyListFormat format);

    static bool isValidPropertyList(const Object* plist);
};

} // namespace kx::ns
