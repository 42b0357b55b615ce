// The program's values as Foundation objects, and property lists to bytes and
// back. Functions return new objects the caller may keep (an owning Ref);
// error out-parameters receive an NSError on failure and are left as they
// were on success, so callers clear them first and test them afterwards.
#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Dictionary.h"
#include "platform/core/MemoryBlock.h"
#include "platform/core/Variant.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <utility>

namespace Foundation {

// Property-list formats and parse options, with the platform's values.
inline constexpr std::uint64_t NSPropertyListXMLFormat_v1_0 = 100;
inline constexpr std::uint64_t NSPropertyListBinaryFormat_v1_0 = 200;

// The text as a string object; an embedded NUL ends it there. The empty text
// gives an empty string, never nil.
kx::ns::Ref<kx::ns::String> NSString(const QString& text);

// The serialised bytes (XML for 100, binary for 200), or none with `error` set.
kx::MemoryBlock NSDictionaryToString(const kx::ns::Object* plist, std::uint64_t format, kx::ns::Ref<kx::ns::Error>& error);

// The root object of a property list in XML or binary (the format argument
// does not restrict the parse). With `isMutable` every nested array,
// dictionary and string is mutable. Empty bytes give nil and leave `error` alone.
kx::ns::Ref<kx::ns::Object> NSDictionaryFromString(const QByteArray& bytes, bool isMutable, std::uint64_t format,
                                                   kx::ns::Ref<kx::ns::Error>& error);
// Text is read as its UTF-8 bytes.
kx::ns::Ref<kx::ns::Object> NSDictionaryFromString(const QString& text, bool isMutable, std::uint64_t format,
                                                   kx::ns::Ref<kx::ns::Error>& error);
inline kx::ns::Ref<kx::ns::Object> NSDictionary_withString(const QByteArray& bytes, bool isMutable, std::uint64_t format,
                                                           kx::ns::Ref<kx::ns::Error>& error)
{
    return NSDictionaryFromString(bytes, isMutable, format, error);
}

// A dictionary read from a property-list file (dictionaryWithContentsOfURL:error:),
// as an instance of `dictionaryClass` (NSDictionary or NSMutableDictionary).
kx::ns::Ref<kx::ns::Dictionary> NSDictionaryWithURL(const kx::ns::Class* dictionaryClass, const kx::ns::Url* url,
                                                    kx::ns::Ref<kx::ns::Error>& error);

// The date's instant (its own GMT offset already counted in it).
kx::ns::Ref<kx::ns::Date> NSDateFromRadoDate(const kx::DateTime& date);

// A number for a numeric or Boolean value; raises UnsupportedFormatException
// (after a log line) for objects, arrays and dates.
kx::ns::Ref<kx::ns::Number> NSNumberFromRado(const kx::Variant& value);

// A new immutable dictionary of a framework dictionary, nested dictionaries
// converted; values without a Foundation form are left out. Nil (and a log
// line) for none.
kx::ns::Ref<kx::ns::Dictionary> NSDictionaryFromRado(const kx::Dictionary& dictionary);

// Objects under keys, in order; nil (and log lines naming each pair) when an
// object is nil.
using ObjectForKey = std::pair<kx::ns::Ref<kx::ns::Object>, QString>;
kx::ns::Ref<kx::ns::Dictionary> NSDictionaryWithObjectsForKeys(const QList<ObjectForKey>& pairs);
kx::ns::Ref<kx::ns::Dictionary> NSDictionary_withObjectsForKeys(const QList<ObjectForKey>& pairs);

} // namespace Foundation
