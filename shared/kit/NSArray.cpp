/*
 * Reads a native property-list array through nativeArray(), a checked cast of the held handle, so
 * an empty wrapper or one holding another kind of object behaves as an array without elements.
 * Reads by index pass through element(), which does the range check; the searches use the native
 * array directly. Results that are objects come back in new wrappers, which either retain a
 * borrowed object or take over a reference already owned.
 */
#include "shared/kit/NSArray.h"

#include "shared/kit/NSDictionary.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/RadoValue.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/String.h"

namespace Foundation {

NSArray::NSArray(kx::ns::Object* handle, bool retain) : OSObject(handle, retain) {}

kx::ns::Array* NSArray::nativeArray() const
{
    return dynamic_cast<kx::ns::Array*>(mHandle);
}

kx::ns::Object* NSArray::element(std::int64_t index) const
{
    const kx::ns::Array* array = nativeArray();
    const std::uint64_t count = array ? array->count() : 0;
    // The sign is tested before the cast, since -1 would turn into 18446744073709551615, which is
    // also the index the exception then receives. A wrapper without an array has count 0, so every
    // index raises and `array` is not null below.
    if (index < 0 || std::uint64_t(index) >= count)
        throw kx::ns::Exception::range("objectAtIndex:", std::uint64_t(index), count);
    return array->objects().at(qsizetype(index)).get();
}

std::uint64_t NSArray::count() const
{
    const kx::ns::Array* array = nativeArray();
    return array ? array->count() : 0;
}

QString NSArray::stringAtIndex(std::int64_t index) const
{
    const auto* text = dynamic_cast<const kx::ns::String*>(element(index));
    return text ? text->value() : QString();
}

kx::Variant NSArray::objectAtIndex(std::int64_t index) const
{
    kx::ns::Object* object = element(index);
    if (!object)
        return {};
    if (object->isKindOfClass(kx::ns::Class::NSDictionary()))
        return kx::Variant::fromObject(std::make_shared<NSDictionary>(object, true));
    if (object->isKindOfClass(kx::ns::Class::NSArray()))
        return kx::Variant::fromObject(std::make_shared<NSArray>(object, true));
    return Tarnkit::RadoValue(object);
}

std::shared_ptr<NSMutableArray> NSArray::mutableCopy() const
{
    const kx::ns::Array* array = nativeArray();
    // The copy arrives with a reference of its own. leak() hands that over and `false` keeps the
    // wrapper from retaining again; with `true` the copy would never be freed.
    kx::ns::Ref<kx::ns::Object> copy = array ? array->mutableCopy() : nullptr;
    return std::make_shared<NSMutableArray>(copy.leak(), false);
}

std::uint64_t NSArray::indexOfObject(const kx::ns::Object* object) const
{
    const kx::ns::Array* array = nativeArray();
    return array && object ? array->indexOfObject(object) : kx::ns::kNotFound;
}

std::int64_t NSArray::indexOfString(const QString& text) const
{
    const kx::ns::Array* array = nativeArray();
    if (!array)
        return -1;
    const QList<kx::ns::Ref<kx::ns::Object>>& objects = array->objects();
    for (qsizetype index = 0; index < objects.size(); ++index) {
        // Elements that are not strings are skipped but still counted: in (7, "Name", "name") the
        // text "NAME" gives 1.
        const auto* element = dynamic_cast<const kx::ns::String*>(objects.at(index).get());
        if (element && Tarnkit::sameText(element->value(), text))
            return index;
    }
    return -1;
}

std::shared_ptr<NSArray> NSArray::createWithFile(const kx::FileItem& file, QString& error)
{
    Tarnkit::requireItem(file, "NSArray.createWithFile");
    const auto array = kx::ns::PropertyListFile::readArray(file.nativePath(), kx::ns::PropertyListMutability::Immutable);
    if (!array) {
        error.clear();
        return nullptr;
    }
    // The local `array` gives up its reference on return, so the wrapper has to retain its own.
    return std::make_shared<NSArray>(array->get(), true);
}

std::shared_ptr<NSArray> NSArray::fromVariant(const kx::Variant& value)
{
    if (auto mutableArray = value.toObject<NSMutableArray>())
        return mutableArray;
    return value.toObject<NSArray>();
}

} // namespace Foundation
