/*
 * Turns the gathered signing facts into a Foundation dictionary, leaving out a key when its value
 * is null, empty or unset. Facts that unsigned code can also have go in first, then an early
 * return keeps everything about the signature out of its dictionary. Some keys are looked up from
 * the name of a Security constant, the others are written as literal strings.
 */
#include "platform/security/StaticCodeInformation.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/security/SecurityConstants.h"
#include "platform/security/StaticCodeCertificateObject.h"

namespace kx::codesign {

ns::Ref<ns::Dictionary> SigningInformation::toDictionary() const
{
    ns::Ref<ns::Dictionary> result = ns::Dictionary::makeMutable();
    // A null value is skipped here, so callers can pass the result of text() without testing it
    // first.
    const auto put = [&](const char* constant, ns::Ref<ns::Object> value) {
        if (value)
            result->setObject(value, security::keyID(QString::fromLatin1(constant)));
    };
    const auto text = [](const QString& value) { return value.isEmpty() ? nullptr : ns::Ref<ns::Object>(ns::String::make(value)); };
    put("kSecCodeInfoFormat", text(format));
    if (!mainExecutable.isEmpty())
        result->setObject(ns::String::make(mainExecutable), QStringLiteral("main-executable"));
    if (infoPlist)
        result->setObject(infoPlist, QStringLiteral("info-plist"));
    // Unsigned code stops here with at most its format, main executable and Info.plist, whatever
    // the other fields hold.
    if (!isSigned)
        return result;
    put("kSecCodeInfoIdentifier", text(identifier));
    put("kSecCodeInfoTeamIdentifier", text(teamIdentifier));
    // Written even when zero, so signed code has this key in every case.
    result->setObject(ns::Number::withUnsignedInt(flags), QStringLiteral("flags"));
    if (!certificates.isEmpty()) {
        QList<ns::Ref<ns::Object>> list;
        // Appending in order keeps the chain's order, leaf first, in the array.
        for (const security::Certificate& certificate : certificates)
            list.append(CertificateObject::make(certificate));
        put("kSecCodeInfoCertificates", ns::Array::make(list));
    }
    if (signingTime)
        put("kSecCodeInfoTime", ns::Date::fromDateTime(*signingTime));
    if (timestamp)
        put("kSecCodeInfoTimestamp", ns::Date::fromDateTime(*timestamp));
    if (entitlements)
        put("kSecCodeInfoEntitlementsDict", entitlements);
    // Independent of the parsed dictionary above: either form can be present without the other.
    if (!entitlementsXml.isEmpty())
        result->setObject(ns::Data::make(entitlementsXml), QStringLiteral("entitlements"));
    put("kSecCodeInfoRequirements", text(requirementsText));
    if (!cdhash.isEmpty())
        result->setObject(ns::Data::make(cdhash), QStringLiteral("unique"));
    if (!cdhashes.isEmpty()) {
        QList<ns::Ref<ns::Object>> list;
        for (const QByteArray& hash : cdhashes)
            list.append(ns::Data::make(hash));
        result->setObject(ns::Array::make(list), QStringLiteral("cdhashes"));
    }
    // Tests whether a version was set, not its value, so a version of 0 is still written.
    if (runtimeVersion)
        result->setObject(ns::Number::withUnsignedInt(*runtimeVersion), QStringLiteral("runtime-version"));
    if (!source.isEmpty())
        result->setObject(ns::String::make(source), QStringLiteral("source"));
    return result;
}

} // namespace kx::codesign
