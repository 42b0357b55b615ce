#include "shared/document/kxdProvisionProfiles.h"

#include "shared/document/DocumentSettingsKeys.h"

#include "shared/kit/Log.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

namespace {

const QString& kAppStore = DocumentSettingsKeys::Profiles::kProfileNameAppStoreSubmission.key;
const QString& kDeveloperID = DocumentSettingsKeys::Profiles::kProfileNameDeveloperID.key;
const QString& kInternal = DocumentSettingsKeys::Profiles::kProfileNameInternalRelease.key;
const QString& kChannels = DocumentSettingsKeys::Profiles::kChannels.key;

void storeName(kx::ns::Dictionary& dictionary, const QString& key, const QString& name)
{
    if (!name.isEmpty())
        dictionary.setObject(kx::ns::String::make(name), key);
    else if (dictionary.containsKey(key))
        dictionary.removeObjectForKey(key);
}

QString nameOf(const kx::ns::Dictionary& dictionary, const QString& key)
{
    const kx::ns::Object* value = dictionary.borrowObjectForKey(key);
    return value ? value->description() : QString();
}

} // namespace

kxdProvisionProfiles::kxdProvisionProfiles() = default;

kx::ns::Dictionary* kxdProvisionProfiles::NSDictionaryValue()
{
    if (!mNSDictionaryValue)
        mNSDictionaryValue = kx::ns::Dictionary::makeMutable();
    storeName(*mNSDictionaryValue, kAppStore, profileNameAppStoreSubmission);
    storeName(*mNSDictionaryValue, kDeveloperID, profileNameDeveloperID);
    storeName(*mNSDictionaryValue, kInternal, profileNameInternalRelease);
    mNSDictionaryValue->setObject(kx::ns::Number::withInteger(useProfilesWithChannels), kChannels);
    return mNSDictionaryValue.get();
}

void kxdProvisionProfiles::setNSDictionaryValue(kx::ns::Object* value)
{
    if (value && !value->isKindOfClass(kx::ns::Class::NSDictionary())) {
        Tarnkit::log(QStringLiteral("kxdProvisionProfiles.NSDictionaryValue.Set input value is not a NSDictionary, "
                                    "it's a \"%1\" instead.")
                         .arg(value->className()));
        return;
    }
    mNSDictionaryValue = nullptr;
    if (!value)
        return;
    auto* dictionary = static_cast<kx::ns::Dictionary*>(value);
    profileNameDeveloperID = nameOf(*dictionary, kDeveloperID);
    profileNameAppStoreSubmission = nameOf(*dictionary, kAppStore);
    profileNameInternalRelease = nameOf(*dictionary, kInternal);
    const kx::ns::Object* channels = dictionary->borrowObjectForKey(kChannels);
    useProfilesWithChannels = 0;
    if (channels && channels->isKindOfClass(kx::ns::Class::NSNumber()))
        useProfilesWithChannels = static_cast<const kx::ns::Number*>(channels)->longLongValue();
    if (dictionary->isMutable())
        mNSDictionaryValue = kx::ns::Ref<kx::ns::Dictionary>(dictionary);
    else
        mNSDictionaryValue = kx::ns::refCast<kx::ns::Dictionary>(dictionary->mutableCopy());
}
