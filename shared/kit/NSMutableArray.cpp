/*
 * Changes a native property-list array in place. Each change first asks its cancel hook, where
 * true refuses, then gets the native array from mutableArray() or raises, and only then touches
 * the elements. The hooks here answer false, so without a subclass nothing is refused. The static
 * creators wrap a new or freshly loaded array, while copy() hands out a read-only wrapper.
 */
#include "shared/kit/NSMutableArray.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/PropertyListFile.h"

namespace Foundation {

namespace {

// Reads treat an empty wrapper as an array without elements, but a change must not vanish
// silently, so it raises here; `method` names the refused call.
kx::ns::Array& mutableArray(kx::ns::Array* array, const char* method)
{
    if (!array)
        throw kx::ns::Exception::immutable(method);
    return *array;
}

} // namespace

NSMutableArray::NSMutableArray(kx::ns::Object* handle, bool retain) : NSArray(handle, retain) {}

kx::Variant NSMutableArray::objectAtIndex(std::int64_t index) const
{
    return NSMutableDictionary::toRadoValue(element(index));
}

void NSMutableArray::removeObjectAtIndex(std::uint64_t index)
{
    // The hook is asked before any check, so an override may be given an index beyond count(), and
    // may be asked even when the wrapper is empty.
    if (cancelRemove(index))
        return;
    mutableArray(nativeArray(), "removeObjectAtIndex:").removeObjectAtIndex(index);
}

void NSMutableArray::addObject(kx::ns::Object* object)
{
    // An override has to expect a null object, which is not tested before this point.
    if (cancelAdd(object))
        return;
    mutableArray(nativeArray(), "addObject:").addObject(kx::ns::Ref<kx::ns::Object>(object));
}

void NSMutableArray::replaceObjectAtIndex(std::uint64_t index, kx::ns::Object* object)
{
    if (cancelReplace(index, object))
        return;
    mutableArray(nativeArray(), "replaceObjectAtIndex:withObject:")
        .replaceObjectAtIndex(index, kx::ns::Ref<kx::ns::Object>(object));
}

std::shared_ptr<NSArray> NSMutableArray::copy() const
{
    const kx::ns::Array* array = nativeArray();
    kx::ns::Ref<kx::ns::Object> copied = array ? array->copy() : nullptr;
    return std::make_shared<NSArray>(copied.leak(), false);
}

// The capacity is ignored; the array starts empty whatever is passed.
std::shared_ptr<NSMutableArray> NSMutableArray::createWithCapacity(std::uint64_t)
{
    const kx::ns::Ref<kx::ns::Array> array = kx::ns::Array::makeMutable();
    return std::make_shared<NSMutableArray>(array.get(), true);
}

std::shared_ptr<NSMutableArray> NSMutableArray::createWithFile(const kx::FileItem& file, QString& error)
{
    Tarnkit::requireItem(file, "NSMutableArray.createWithFile");
    // Nested containers have to be mutable too, or objectAtIndex would return read-only wrappers
    // for them.
    const auto array =
        kx::ns::PropertyListFile::readArray(file.nativePath(), kx::ns::PropertyListMutability::MutableContainers);
    if (!array) {
        error.clear();
        return nullptr;
    }
    return std::make_shared<NSMutableArray>(array->get(), true);
}

std::shared_ptr<NSMutableArray> NSMutableArray::fromVariant(const kx::Variant& value)
{
    return value.toObject<NSMutableArray>();
}

bool NSMutableArray::IsEventImplemented(const QString& eventName) const
{
    // Letter case is ignored, so "canceladd" finds "cancelAdd". The list is empty unless a
    // subclass overrides implementedEvents, and an override missing from it still runs but is not
    // reported here.
    for (const QString& name : implementedEvents()) {
        if (Tarnkit::sameText(name, eventName))
            return true;
    }
    return false;
}

bool NSMutableArray::cancelRemove(std::uint64_t)
{
    return false;
}

bool NSMutableArray::cancelAdd(kx::ns::Object*)
{
    return false;
}

bool NSMutableArray::cancelReplace(std::uint64_t, kx::ns::Object*)
{
    return false;
}

} // namespace Foundation
