// The Foundation module's class objects and shared objects. Classes are found
// by name as NSClassFromString finds them (nil for a name the runtime lacks).
// init() fills the first group once at start-up; the others are looked up at
// their first read and kept; the notification centre is asked anew each time.
#pragma once

#include "shared/bridge/FoundationStructures.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/UserDefaults.h"

#include <cstdint>
#include <limits>

namespace Foundation {

class FileManager;
class ProcessInfo;

// NSNumber, NSMutableArray, NSURL, NSNull, NSMutableDictionary and the standard
// user defaults (named by the main bundle's identifier). Called once by the
// kit's start-up; calling again changes nothing.
void init();

// Filled by init(); nil before.
const kx::ns::Class* NSNumberClass();
const kx::ns::Class* NSMutableArrayClass();
const kx::ns::Class* NSURLClass();
const kx::ns::Class* NSNullClass();
const kx::ns::Class* NSMutableDictionaryClass();
kx::ns::UserDefaults* NSUserDefaults_standard();

inline constexpr std::uint64_t NSUIntegerMax = std::numeric_limits<std::uint64_t>::max();

// Looked up at the first read and kept.
const kx::ns::Class* NSProcessInfoClass();
const kx::ns::Class* NSArrayClass();
// The class named "NSBoolean"; nil where the runtime has none (as here:
// Booleans are numbers of their own class).
const kx::ns::Class* NSBooleanClass();
const kx::ns::Class* NSDataClass();
const kx::ns::Class* NSDateClass();
const kx::ns::Class* NSDictionaryClass();
const kx::ns::Class* NSStringClass();
const kx::ns::Class* NSBundleClass();
const kx::ns::Class* NSKeyedArchiverClass();
const kx::ns::Class* NSKeyedUnarchiverClass();
const kx::ns::Class* NSLocaleClass();
FileManager* NSFileManagerDefaultManager();
ProcessInfo* NSProcessInfoCurrent();

// Asked again at every read.
kx::ns::Object* NSNotificationCenterDefaultCenter();
inline kx::ns::Object* NSNotificationCenter_defaultCenter() { return NSNotificationCenterDefaultCenter(); }

} // namespace Foundation
