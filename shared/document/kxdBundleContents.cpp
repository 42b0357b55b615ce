#include "shared/document/kxdBundleContents.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"

#include "shared/kit/LetterCase.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"

namespace itemKeys = DocumentSettingsKeys::BundleContents;

namespace {

const kx::ns::Dictionary* asDictionary(const kx::ns::Object* object)
{
    return object && object->isKindOfClass(kx::ns::Class::NSDictionary()) ? static_cast<const kx::ns::Dictionary*>(object)
                                                                          : nullptr;
}

QString textOf(const kx::ns::Dictionary& dictionary, const QString& key)
{
    const kx::ns::Object* value = dictionary.borrowObjectForKey(key);
    return value && value->isKindOfClass(kx::ns::Class::NSString()) ? value->description() : QString();
}

qint64 integerOf(const kx::ns::Dictionary& dictionary, const QString& key)
{
    const kx::ns::Object* value = dictionary.borrowObjectForKey(key);
    if (!value || !value->isKindOfClass(kx::ns::Class::NSNumber()))
        return 0;
    return static_cast<const kx::ns::Number*>(value)->longLongValue();
}

} // namespace

kxdBundleContents::kxdBundleContents(kx::ns::Object* array)
    : Foundation::NSMutableArray(array ? array : kx::ns::Array::makeMutable().get(), true)
{
}

std::shared_ptr<kxdBundleItem> kxdBundleContents::item(std::uint64_t index)
{
    return std::make_shared<kxdBundleItem>(nativeArray()->objectAtIndex(index).get(), shared_from_this());
}

void kxdBundleContents::append(const std::shared_ptr<kxdBundleItem>& newItem)
{
    addObject(newItem->Handle());
    newItem->setParent(shared_from_this());
}

void kxdBundleContents::remove(const kxdBundleItem& oldItem)
{
    // The item's own entry, not the first equal one: an imported or older
    // document can hold two equal entries, and removing the second row must
    // leave the first row's entry in the document.
    const kx::ns::Array* array = nativeArray();
    const std::uint64_t index = array ? array->indexOfObjectIdenticalTo(oldItem.Handle()) : kx::ns::kNotFound;
    if (index >= count())
        return;
    removeObjectAtIndex(index);
    const std::shared_ptr<kestrixDocument> document = parent();
    if (!document)
        throw kx::NilObjectException(QStringLiteral("kxdBundleContents.remove has no document"));
    document->markAsDirty(0);
}

QString kxdBundleContents::mainIconPath() const
{
    const kx::ns::Array* array = nativeArray();
    if (!array)
        return {};
    for (const kx::ns::Ref<kx::ns::Object>& element : array->objects()) {
        const kx::ns::Dictionary* dictionary = asDictionary(element.get());
        if (dictionary && (integerOf(*dictionary, itemKeys::kOptions.key) & 1) == 1)
            return textOf(*dictionary, itemKeys::kPath.key);
    }
    return {};
}

std::shared_ptr<kxdBundleItem> kxdBundleContents::itemViaDisplayName(const QString& name)
{
    const kx::ns::Array* array = nativeArray();
    if (!array)
        return nullptr;
    const QString suffix = QLatin1Char('/') + name;
    for (const kx::ns::Ref<kx::ns::Object>& element : array->objects()) {
        const kx::ns::Dictionary* dictionary = asDictionary(element.get());
        if (!dictionary)
            continue;
        bool match = dictionary->containsKey(itemKeys::kRename.key)
            && Tarnkit::sameText(textOf(*dictionary, itemKeys::kRename.key), name);
        if (!match) {
            const QString path = textOf(*dictionary, itemKeys::kPath.key);
            match = Tarnkit::sameText(path.right(suffix.size()), suffix);
        }
        if (match)
            return std::make_shared<kxdBundleItem>(element.get(), shared_from_this());
    }
    return nullptr;
}
