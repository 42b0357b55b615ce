/*
 * Hands out the class objects and shared objects the rest of the program asks for by function. One
 * group lives in module variables that init() fills; the other classes are looked up through
 * lookOnce at their first read and kept in statics of their own. The standard defaults are tied to
 * the main bundle's identifier, and can be dropped and fetched anew by a later init().
 */
#include "shared/bridge/Foundation.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/FileManager.h"
#include "shared/bridge/ProcessInfo.h"

#include "platform/core/RememberedValues.h"
#include "platform/foundation/NotificationCenter.h"

#include <atomic>

namespace Foundation {

namespace {

// Module state written once (at start-up or first read), always with the same
// value, so a thread that reads first stores what any other would.
std::atomic<const kx::ns::Class*> gNumber{nullptr};
std::atomic<const kx::ns::Class*> gMutableArray{nullptr};
std::atomic<const kx::ns::Class*> gURL{nullptr};
std::atomic<const kx::ns::Class*> gNull{nullptr};
std::atomic<const kx::ns::Class*> gMutableDictionary{nullptr};
// Forgotten, and found again by the next init(), when a test moves the
// process to another emulated machine.
std::atomic<kx::ns::UserDefaults*> gStandardDefaults{nullptr};

// The separate flag is needed because nil is a valid answer that must be kept as well. The slot is
// stored before the flag is released, so a thread that sees the flag set also sees the class. Two
// threads may both do the lookup at first, which only stores the same value twice.
const kx::ns::Class* lookOnce(std::atomic<const kx::ns::Class*>& slot, std::atomic<bool>& looked, const char* name)
{
    if (!looked.load(std::memory_order_acquire)) {
        slot.store(kx::ns::Class::named(QLatin1String(name)), std::memory_order_release);
        looked.store(true, std::memory_order_release);
    }
    return slot.load(std::memory_order_acquire);
}

// Each expansion has its own slot and flag, so looking up one class does not mark another as done.
#define KX_CLASS_READ_ONCE(Function, Name)                           \
    const kx::ns::Class* Function()                                   \
    {                                                                 \
        static std::atomic<const kx::ns::Class*> slot{nullptr};      \
        static std::atomic<bool> looked{false};                       \
        return lookOnce(slot, looked, Name);                          \
    }

} // namespace

void init()
{
    // The classes this layer models are registered before they are looked up.
    ProcessInfo::objectClass();
    Bundle::objectClass();
    FileManager::objectClass();

    // These five are looked up at each call of init(), the defaults further down only while their
    // pointer is nil.
    gNumber = kx::ns::Class::named(QStringLiteral("NSNumber"));
    gMutableArray = kx::ns::Class::named(QStringLiteral("NSMutableArray"));
    gURL = kx::ns::Class::named(QStringLiteral("NSURL"));
    gNull = kx::ns::Class::named(QStringLiteral("NSNull"));
    gMutableDictionary = kx::ns::Class::named(QStringLiteral("NSMutableDictionary"));
    // A static initialiser runs once, so repeated calls of init() do not register the callback
    // again.
    static const bool forgettable = [] {
        // The standard defaults follow the emulated machine's main bundle.
        kx::remembered::onForget([] { gStandardDefaults = nullptr; });
        return true;
    }();
    (void)forgettable;
    if (!gStandardDefaults.load()) {
        // The standard domain is the program's bundle identifier.
        const QString identifier = Bundle::mainBundle()->bundleIdentifier();
        // An Info.plist without an identifier leaves the domain name as it stands. Otherwise the
        // name is set before standard() is called, and only if it differs.
        if (!identifier.isEmpty() && kx::ns::UserDefaults::standardDomainName() != identifier)
            kx::ns::UserDefaults::setStandardDomainName(identifier);
        kx::ns::UserDefaults& standard = kx::ns::UserDefaults::standard();
        standard.retain();   // kept for the run
        gStandardDefaults = &standard;
    }
}

const kx::ns::Class* NSNumberClass() { return gNumber.load(); }
const kx::ns::Class* NSMutableArrayClass() { return gMutableArray.load(); }
const kx::ns::Class* NSURLClass() { return gURL.load(); }
const kx::ns::Class* NSNullClass() { return gNull.load(); }
const kx::ns::Class* NSMutableDictionaryClass() { return gMutableDictionary.load(); }
// Nil before init(), and again between a forget and the next init().
kx::ns::UserDefaults* NSUserDefaults_standard() { return gStandardDefaults.load(); }

const kx::ns::Class* NSProcessInfoClass()
{
    // Registers first, which the macro below does not do: lookOnce would keep a nil found too
    // early for the whole run. This way the function does not depend on init() having run.
    ProcessInfo::objectClass();
    static std::atomic<const kx::ns::Class*> slot{nullptr};
    static std::atomic<bool> looked{false};
    return lookOnce(slot, looked, "NSProcessInfo");
}

const kx::ns::Class* NSBundleClass()
{
    // Registered before the lookup for the same reason as in NSProcessInfoClass.
    Bundle::objectClass();
    static std::atomic<const kx::ns::Class*> slot{nullptr};
    static std::atomic<bool> looked{false};
    return lookOnce(slot, looked, "NSBundle");
}

KX_CLASS_READ_ONCE(NSArrayClass, "NSArray")
KX_CLASS_READ_ONCE(NSBooleanClass, "NSBoolean")
KX_CLASS_READ_ONCE(NSDataClass, "NSData")
KX_CLASS_READ_ONCE(NSDateClass, "NSDate")
KX_CLASS_READ_ONCE(NSDictionaryClass, "NSDictionary")
KX_CLASS_READ_ONCE(NSStringClass, "NSString")
KX_CLASS_READ_ONCE(NSKeyedArchiverClass, "NSKeyedArchiver")
KX_CLASS_READ_ONCE(NSKeyedUnarchiverClass, "NSKeyedUnarchiver")
KX_CLASS_READ_ONCE(NSLocaleClass, "NSLocale")

#undef KX_CLASS_READ_ONCE

FileManager* NSFileManagerDefaultManager()
{
    return FileManager::defaultManager();
}

ProcessInfo* NSProcessInfoCurrent()
{
    return ProcessInfo::processInfo();
}

kx::ns::Object* NSNotificationCenterDefaultCenter()
{
    return kx::ns::NotificationCenter::defaultCenter();
}

} // namespace Foundation
