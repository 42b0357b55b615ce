// Property lists to bytes and back. Reading takes XML and binary property
// lists (libplist parses them after the checks of PropertyListCheck); writing
// gives XML from our own writer, deterministic and in each dictionary's
// insertion order, or binary through libplist.
//
// Integers read back as signed 64-bit ("q") unless they lie above 2^63 - 1,
// which read as unsigned ("Q") and are written back so, in either format.
// An integer beyond both ranges is refused with its place, never cut to fit.
// A date keeps its real of seconds since 2001, bit for bit, in binary; XML
// holds the years 1 to 9999 to the second, and refuses any other date. Reals
// keep their bits too: -0.0, subnormals, the infinities, NaN (with a payload
// in binary only). A text holding a lone surrogate, or U+0000, is refused in
// either format; one holding a character XML 1.0 forbids, in XML.
#pragma once

#include "platform/core/Expected.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

namespace kx::ns {

enum class PropertyListFormat { XML = 100, Binary = 200 };

// A key that one dictionary of a property list holds more than once.
struct DuplicateKey {
    // One step from a container to a value in it: a dictionary's key, or a
    // list's index when `index` is not negative.
    struct Step {
        QString key;
        qsizetype index = -1;
    };
    QList<Step> place; // the dictionary's, from the root
    QString key;
    int count = 0;
    qint64 lastLine = 0; // of the last one, in XML; 0 in binary
};

enum class PropertyListMutability {
    Immutable = 0,
    MutableContainers = 1,
    MutableContainersAndLeaves = 2,
};

class PropertyListSerialization {
public:
    // The root object, or an error whose localizedDescription names the fault.
    // `format`, when given, receives the format that was read.
    // `fileName`, when given, names the file in a refusal of its XML.
    static Expected<Ref<Object>, Ref<Error>> propertyListWithData(QByteArrayView data,
        PropertyListMutability options = PropertyListMutability::Immutable, PropertyListFormat* format = nullptr,
        const QString& fileName = {});
    // The encoding an XML property list is in, as its byte-order mark or
    // declaration names it ("UTF-8" when neither does); empty for a binary
    // list or one that does not decode. Lists are always written in UTF-8.
    static QString xmlEncoding(QByteArrayView data);

    // Strings, numbers, Booleans, data, dates, arrays and dictionaries only.
    static Expected<QByteArray, Ref<Error>> dataWithPropertyList(const Object* plist, PropertyListFormat format);

    static bool isValidPropertyList(const Object* plist);
    // A value's kind as the user knows it: "a dictionary", "a list", "a text"…
    static QString kindName(const Object& value);
    // The reader's error for data it refuses for `reason`, as its own refusals read.
    static Ref<Error> unreadableDataError(const QString& reason);
    // The refusal of a property list over the size bound: it is no fault of
    // its format, so it says its size (a text such as "104857715" or "more
    // than 67108864") and the bound. With a file name, the file's error.
    static Ref<Error> tooLargeError(const QString& size, const QString& fileName = {});

    // A dictionary may hold one key more than once in the file; the reader
    // keeps the last value of each and a save writes only that one. Each
    // such key once, in XML and binary alike: a dictionary's after those of
    // the dictionaries inside it, each dictionary's in the order of their
    // first appearance. Empty for data that does not read.
    static QList<DuplicateKey> duplicateKeyEntries(QByteArrayView data);
    // The same as one line each: the key, how often, the dictionary's place
    // (and, in XML, the line of the last one).
    static QStringList duplicateKeys(QByteArrayView data);
};

} // namespace kx::ns
