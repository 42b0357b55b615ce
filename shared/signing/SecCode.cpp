/*
 * Answers questions about a code object's signature by reading the signing-information dictionary
 * of its native handle. The readers reach that dictionary through iValues(), mostly by way of
 * valueForConstant(), and convert the entry found into a Qt or kit value. The validity calls do
 * not use the kept dictionary but ask the handle each time. The dictionary is held by a raw
 * pointer with a reference of its own, taken when it is fetched and given back in the destructor.
 */
#include "shared/signing/SecCode.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/RadoValue.h"
#include "shared/signing/SecCodeHandle.h"

#include "platform/core/SystemLog.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/security/SecurityConstants.h"
#include "platform/security/StaticCodeCertificateObject.h"
#include "platform/security/StaticCodeStatus.h"

namespace Security {

namespace {

// Gives null for a null object or one of another class, so callers test the result before using
// it.
SecCodeHandle* handleOf(kx::ns::Object* object)
{
    return dynamic_cast<SecCodeHandle*>(object);
}

// Entitlements keep their kinds: a Boolean stays a Boolean and a number a
// number, whether or not the bridge's classes have been looked up yet, and
// empty arrays and dictionaries are kept, because their presence means
// something. Texts, data and dates convert as everywhere else.
kx::Variant entitlementValue(const kx::ns::Object* object)
{
    // The order of the tests matters: a Boolean is a Number too and would otherwise come back as
    // an integer.
    if (const auto* number = dynamic_cast<const kx::ns::Number*>(object)) {
        if (number->isBoolean())
            return number->boolValue();
        if (number->isFloatingPoint())
            return number->doubleValue();
        // These type codes are the unsigned integer kinds. Reading them as unsigned keeps values
        // above the signed 64-bit limit from turning negative.
        if (QByteArrayLiteral("CSILQ").contains(number->typeCode()))
            return quint64(number->unsignedLongLongValue());
        return qint64(number->longLongValue());
    }
    if (const auto* dictionary = dynamic_cast<const kx::ns::Dictionary*>(object)) {
        kx::Dictionary result;
        const kx::ns::Ref<kx::ns::Array> keys = dictionary->allKeys();
        for (const kx::ns::Ref<kx::ns::Object>& key : keys->objects()) {
            const QString name = key->description();
            result.setValue(name, entitlementValue(dictionary->objectForKey(name).get()));
        }
        return result;
    }
    if (const auto* array = dynamic_cast<const kx::ns::Array*>(object)) {
        QList<kx::Variant> result;
        for (const kx::ns::Ref<kx::ns::Object>& element : array->objects())
            result.append(entitlementValue(element.get()));
        return result;
    }
    return Tarnkit::RadoValue(object);
}

} // namespace

SecCode::SecCode(kx::ns::Object* handle, bool retain, std::shared_ptr<void> parent)
    : Foundation::NSObjectWrapper(handle, retain, std::move(parent))
{
}

SecCode::~SecCode()
{
    // Gives back the reference that iValues() took; miValues is null if nothing was ever fetched.
    if (miValues)
        miValues->release();
}

std::uint64_t SecCode::iValues()
{
    if (!miValues) {
        if (SecCodeHandle* handle = handleOf(instanceID)) {
            kx::ns::Ref<kx::ns::Dictionary> information = handle->copySigningInformation();
            if (information) {
                // The local reference is dropped at the end of this block, so the raw pointer
                // needs one of its own to stay valid.
                information->retain();
                miValues = information.get();
            }
        }
    }
    return kx::ns::handleOf(miValues);
}

// Turns the constant's name into the dictionary's real key and looks that up. Null covers a
// missing dictionary, a name without a key and an absent entry alike, and the readers below turn
// it into their own empty result.
kx::ns::Ref<kx::ns::Object> SecCode::valueForConstant(const char* constantName)
{
    auto* dictionary = static_cast<kx::ns::Dictionary*>(kx::ns::objectOfHandle(iValues()));
    const QString key = kx::security::keyID(QString::fromLatin1(constantName));
    if (!dictionary || key.isEmpty())
        return nullptr;
    return dictionary->valueForKey(key);
}

std::optional<kx::DateTime> SecCode::unsecureSignedTimeStamp()
{
    const auto value = valueForConstant("kSecCodeInfoTime");
    return value ? Tarnkit::RadoValue(value).toDate() : std::nullopt;
}

QString SecCode::teamIdentifier()
{
    const auto value = valueForConstant("kSecCodeInfoTeamIdentifier");
    return value ? Tarnkit::RadoValue(value).toString() : QString();
}

std::optional<kx::DateTime> SecCode::secureSignedTimeStamp()
{
    const auto value = valueForConstant("kSecCodeInfoTimestamp");
    return value ? Tarnkit::RadoValue(value).toDate() : std::nullopt;
}

QString SecCode::requirements()
{
    const auto value = valueForConstant("kSecCodeInfoRequirements");
    return value ? Tarnkit::RadoValue(value).toString() : QString();
}

// Uses entitlementValue() so that kinds and empty containers survive. An absent entry gives a null
// dictionary, which differs from an entry that is present but empty.
kx::Dictionary SecCode::entitlements()
{
    const auto value = valueForConstant("kSecCodeInfoEntitlementsDict");
    return value ? entitlementValue(value.get()).toDictionary() : kx::Dictionary(nullptr);
}

QString SecCode::format()
{
    const auto value = valueForConstant("kSecCodeInfoFormat");
    return value ? Tarnkit::RadoValue(value).toString() : QString();
}

QString SecCode::identifier()
{
    const auto value = valueForConstant("kSecCodeInfoIdentifier");
    return value ? Tarnkit::RadoValue(value).toString() : QString();
}

std::uint64_t SecCode::trust()
{
    return kx::ns::handleOf(valueForConstant("kSecCodeInfoTrust").get());
}

std::uint64_t SecCode::flags()
{
    auto* dictionary = static_cast<kx::ns::Dictionary*>(kx::ns::objectOfHandle(iValues()));
    if (!dictionary)
        return 0;
    // This key is used as it stands and not resolved through keyID(), so the lookup goes around
    // valueForConstant().
    const auto number = kx::ns::refCast<kx::ns::Number>(dictionary->valueForKey(QStringLiteral("flags")));
    return number ? number->unsignedLongLongValue() : 0;
}

// Flags of 0x10002 contain the runtime bit 0x10000 and give true; 0x2 gives false, as does the 0
// that flags() returns without signing information.
bool SecCode::isHardened()
{
    return Tarnkit::hasBitSet(flags(), kSecCodeSignatureRuntime);
}

// Keeps the order of the signature's list. Elements of another class are skipped, so the result
// can be shorter than the list, or empty without being nullopt.
std::optional<QList<kx::security::Certificate>> SecCode::certificates()
{
    const auto list = kx::ns::refCast<kx::ns::Array>(valueForConstant("kSecCodeInfoCertificates"));
    if (!list)
        return std::nullopt;
    QList<kx::security::Certificate> result;
    for (std::uint64_t i = 0; i < list->count(); ++i)
        if (const auto certificate = kx::ns::refCast<kx::codesign::CertificateObject>(list->objectAtIndex(i)))
            result.append(certificate->certificate());
    return result;
}

bool SecCode::validate(bool nestedCode, bool strict, QString& errorText)
{
    std::uint32_t flags = 0;
    if (nestedCode)
        flags = kSecCSCheckNestedCode;
    // The flag values share no bits, so adding works like combining them: strict alone gives 16 +
    // 128 = 144, and with nested code 152.
    if (strict)
        flags += kSecCSStrictValidate + kSecCSRestrictSymlinks;
    SecCodeHandle* handle = handleOf(instanceID);
    // A wrapper without a code handle fails with a parameter error. errorText is written only on
    // failure, so a caller's earlier text survives a success.
    const std::int32_t status = handle ? handle->checkStaticValidity(flags) : kx::security::errSecParam;
    if (status != 0)
        errorText = kx::codesign::statusText(status);
    return status == 0;
}

// The signed platform status is returned as unsigned: 0 stays 0, but -50 comes out as 4294967246.
// Compare with 0 or convert back before looking at the sign.
std::uint32_t SecCode::checkValidity(std::uint32_t flags)
{
    SecCodeHandle* handle = handleOf(instanceID);
    return std::uint32_t(handle ? handle->checkDynamicValidity(flags) : kx::security::errSecParam);
}

// Gives the same answer as checkValidity(); the status is the only error detail.
std::uint32_t SecCode::checkValidityWithErrors(std::uint32_t flags)
{
    SecCodeHandle* handle = handleOf(instanceID);
    return std::uint32_t(handle ? handle->checkDynamicValidity(flags) : kx::security::errSecParam);
}

std::unique_ptr<SecCode> SecCode::copySelf()
{
    // The running program's signature comes from the kit's provider, so this
    // agrees with Tarnkit::infoIsCodeSigned: without one the program is unsigned.
    kx::ns::Ref<kx::ns::Dictionary> information = Tarnkit::selfSignatureInformation();
    if (!information) {
        kx::SystemLog::write(QStringLiteral("Security.SecCode.copySelf error: ")
                             + kx::codesign::statusText(kx::codesign::errSecCSUnsigned));
        return nullptr;
    }
    kx::ns::Ref<SecCodeHandle> handle = SecCodeHandle::makeRunning(information);
    // The local reference ends with this function. This extra one is for the wrapper, which is
    // told not to retain again.
    handle->retain();
    return std::make_unique<SecCode>(handle.get(), false);
}

} // namespace Security
