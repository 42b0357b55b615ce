/*
 * Changes a native property-list dictionary in place and converts stored objects into the
 * program's values. A change first asks a cancel hook, and true leaves the dictionary as it was; a
 * wrapper without a native dictionary ignores changes silently, where NSMutableArray raises.
 * toRadoValue is shared: NSDictionary::value and NSMutableArray::objectAtIndex return its results,
 * so its order of tests decides which wrapper class their callers get. copy() shares the nested
 * objects, while clone() rebuilds them from XML.
 */
#include "shared/kit/NSMutableDictionary.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSArray.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"

namespace Foundation {

NSMutableDictionary::NSMutableDictionary(kx::ns::Object* handle, bool retain) : NSDictionary(handle, retain) {}

// The setter below has the same name and would hide the inherited getter from callers of this
// class, so the getter is declared here again.
kx::Variant NSMutableDictionary::value(const QString& key) const
{
    return NSDictionary::value(key);
}

void NSMutableDictionary::value(const QString& key, kx::ns::Object* object)
{
    // A null object is dropped before the hook is asked, so cancelValueSet never receives one from
    // here and a value already stored under the key stays. Deleting a key takes remove().
    if (!object)
        return;
    if (cancelValueSet(key, object))
        return;
    if (kx::ns::Dictionary* dictionary = nativeDictionary())
        dictionary->setObject(kx::ns::Ref<kx::ns::Object>(object), key);
}

void NSMutableDictionary::remove(const QString& key)
{
    if (cancelRemove(key))
        return;
    if (kx::ns::Dictionary* dictionary = nativeDictionary())
        dictionary->removeObjectForKey(key);
}

void NSMutableDictionary::removeAll()
{
    // One question covers the whole dictionary: cancelRemove gets a null string instead of a key
    // and is not asked again for each entry. An override that looks up its key has to allow for
    // that.
    if (cancelRemove(QString()))
        return;
    if (kx::ns::Dictionary* dictionary = nativeDictionary())
        dictionary->removeAllObjects();
}

void NSMutableDictionary::mergeIn(const NSDictionary* other)
{
    // Tested before the hook, which takes a reference; a null `other` therefore raises even where
    // a subclass would have refused the merge.
    if (!other)
        throw kx::NilObjectException(QStringLiteral("NSMutableDictionary.mergeIn: the other dictionary is nil."));
    // The merge is announced once as a whole. cancelValueSet is not asked for the single entries,
    // so a subclass that guards certain keys must override this hook too.
    if (cancelMergeIn(*other))
        return;
    kx::ns::Dictionary* dictionary = nativeDictionary();
    const kx::ns::Dictionary* entries = other->nativeDictionary();
    if (dictionary && entries)
        dictionary->addEntriesFromDictionary(*entries);
}

std::shared_ptr<NSDictionary> NSMutableDictionary::copy() const
{
    const kx::ns::Dictionary* dictionary = nativeDictionary();
    kx::ns::Ref<kx::ns::Object> copied = dictionary ? dictionary->copy() : nullptr;
    return std::make_shared<NSDictionary>(copied.leak(), false);
}

// Writes the dictionary as XML and parses it again, so the result shares no nested object with
// this one. The price is that contents a property list cannot express make it fail, where copy()
// would still work.
std::shared_ptr<NSMutableDictionary> NSMutableDictionary::clone(QString& error) const
{
    kx::ns::Ref<kx::ns::Error> failure;
    const kx::MemoryBlock bytes = NSDictionaryToString(Handle(), NSPropertyListXMLFormat_v1_0, failure);
    // Either sign is enough: missing bytes, or an error object even when bytes came back. Without
    // an error object the text is empty, so callers test the pointer.
    if (bytes.isNull() || failure) {
        error = failure ? failure->localizedDescription() : QString();
        return nullptr;
    }
    const kx::ns::Ref<kx::ns::Object> parsed =
        NSDictionaryFromString(bytes.toByteArray(), true, NSPropertyListXMLFormat_v1_0, failure);
    auto* dictionary = dynamic_cast<kx::ns::Dictionary*>(parsed.get());
    if (!dictionary) {
        error = failure ? failure->localizedDescription() : QString();
        return nullptr;
    }
    // `parsed` releases its reference on return, so the wrapper must retain the dictionary.
    return std::make_shared<NSMutableDictionary>(dictionary, true);
}

std::shared_ptr<NSMutableDictionary> NSMutableDictionary::createWithCapacity(std::uint64_t)
{
    const kx::ns::Ref<kx::ns::Dictionary> dictionary = kx::ns::Dictionary::makeMutable();
    return std::make_shared<NSMutableDictionary>(dictionary.get(), true);
}

std::shared_ptr<NSMutableDictionary> NSMutableDictionary::createWithFile(const kx::FileItem& file)
{
    // This form drops the reason; its callers learn only from null that loading failed.
    QString reason;
    return createWithFile(file, reason);
}

std::shared_ptr<NSMutableDictionary> NSMutableDictionary::createWithFile(const kx::FileItem& file, QString& reason)
{
    Tarnkit::requireItem(file, "NSMutableDictionary.createWithFile");
    kx::ns::Ref<kx::ns::Error> failure;
    // The class passed here asks for a dictionary that can be changed;
    // NSDictionary::createWithFile makes the same call with the immutable class.
    const kx::ns::Ref<kx::ns::Dictionary> dictionary =
        NSDictionaryWithURL(kx::ns::Class::NSMutableDictionary(), Tarnkit::NSURL(file).get(), failure);
    if (!dictionary) {
        reason = failure ? failure->localizedDescription() : QStringLiteral("No error given, but no dictionary either!");
        return nullptr;
    }
    return std::make_shared<NSMutableDictionary>(dictionary.get(), true);
}

kx::Variant NSMutableDictionary::toRadoValue(kx::ns::Object* object)
{
    if (!object)
        return {};
    // The mutable classes must be tested before their plain ones, because a mutable dictionary is
    // also a kind of NSDictionary. In the other order it would come back in a read-only wrapper,
    // and NSMutableDictionary::fromVariant would not find it.
    if (object->isKindOfClass(kx::ns::Class::NSMutableDictionary()))
        return kx::Variant::fromObject(std::make_shared<NSMutableDictionary>(object, true));
    if (object->isKindOfClass(kx::ns::Class::NSDictionary()))
        return kx::Variant::fromObject(std::make_shared<NSDictionary>(object, true));
    if (object->isKindOfClass(kx::ns::Class::NSMutableArray()))
        return kx::Variant::fromObject(std::make_shared<NSMutableArray>(object, true));
    if (object->isKindOfClass(kx::ns::Class::NSArray()))
        return kx::Variant::fromObject(std::make_shared<NSArray>(object, true));
    kx::Variant converted = Tarnkit::RadoValue(object);
    // An object without a counterpart among the program's values is wrapped as it is. Returning
    // the nil instead would make a stored object look like an absent key to callers of value().
    if (!converted.isNil())
        return converted;
    return kx::Variant::fromObject(std::make_shared<OSObject>(object, true));
}

std::shared_ptr<NSMutableDictionary> NSMutableDictionary::fromVariant(const kx::Variant& value)
{
    return value.toObject<NSMutableDictionary>();
}

bool NSMutableDictionary::IsEventImplemented(const QString& eventName) const
{
    // Names are compared without regard to letter case; with the list empty the answer is false.
    for (const QString& name : implementedEvents()) {
        if (Tarnkit::sameText(name, eventName))
            return true;
    }
    return false;
}

bool NSMutableDictionary::cancelRemove(const QString&)
{
    return false;
}

bool NSMutableDictionary::cancelValueSet(const QString&, kx::ns::Object*)
{
    return false;
}

bool NSMutableDictionary::cancelMergeIn(const NSDictionary&)
{
    return false;
}

} // namespace Foundation
