#include "platform/security/KeychainQuery.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/security/KeychainSearchList.h"

namespace kx::security {

namespace {

std::optional<QString> textOf(const ns::Ref<ns::Object>& object)
{
    if (auto* string = ns::objectCast<ns::String>(object.get()))
        return string->value();
    return std::nullopt;
}

} // namespace

OSStatus KeychainQuery::fromDictionary(const ns::Dictionary& dictionary, KeychainQuery& query)
{
    query = KeychainQuery();
    bool haveClass = false;
    for (const QString& key : dictionary.keys()) {
        const ns::Ref<ns::Object> value = dictionary.objectForKey(key);
        if (key == u"class") {
            const auto text = textOf(value);
            if (text == u"cert")
                query.itemClass = ItemClass::Certificate;
            else if (text == u"idnt")
                query.itemClass = ItemClass::Identity;
            else
                return errSecParam;
            haveClass = true;
        } else if (key == u"labl") {
            query.label = textOf(value);
            if (!query.label)
                return errSecParam;
        } else if (key == u"m_Limit") {
            const auto text = textOf(value);
            if (text == u"m_LimitAll")
                query.limitAll = true;
            else if (auto* number = ns::objectCast<ns::Number>(value.get()); number && number->longLongValue() == 1)
                query.limitAll = false;
            else
                return errSecParam;
        } else if (key == u"m_SearchList") {
            auto* array = ns::objectCast<ns::Array>(value.get());
            if (!array)
                return errSecParam;
            QList<Keychain> keychains;
            for (std::uint64_t i = 0; i < array->count(); ++i) {
                const auto path = textOf(array->objectAtIndex(i));
                if (!path)
                    return errSecParam;
                keychains.append(Keychain(*path));
            }
            query.searchList = keychains;
        } else if (key == u"r_Ref") {
            auto* number = ns::objectCast<ns::Number>(value.get());
            if (!number || !number->boolValue())
                return errSecParam;
        } else {
            return errSecParam;
        }
    }
    return haveClass ? errSecSuccess : errSecParam;
}

OSStatus copyMatching(const KeychainQuery& query, KeychainMatches& result)
{
    result = KeychainMatches();
    QList<Keychain> keychains;
    if (query.searchList)
        keychains = *query.searchList;
    else if (KeychainSearchList::copy(keychains) != errSecSuccess)
        return errSecNoSuchKeychain;

    const auto wanted = [&](const Certificate& certificate) {
        return !query.label || certificate.label() == *query.label;
    };
    for (const Keychain& keychain : std::as_const(keychains)) {
        if (query.itemClass == KeychainQuery::ItemClass::Certificate) {
            QList<Certificate> found;
            if (keychain.certificates(found) != errSecSuccess)
                continue;
            for (const Certificate& certificate : std::as_const(found))
                if (wanted(certificate))
                    result.certificates.append(certificate);
        } else {
            QList<Identity> found;
            if (keychain.identities(found) != errSecSuccess)
                continue;
            for (const Identity& identity : std::as_const(found))
                if (wanted(identity.certificate()))
                    result.identities.append(identity);
        }
        if (!query.limitAll && result.count() > 0)
            break;
    }
    if (!query.limitAll) {
        result.certificates = result.certificates.mid(0, 1);
        result.identities = result.identities.mid(0, 1);
    }
    return result.count() > 0 ? errSecSuccess : errSecItemNotFound;
}

OSStatus copyMatching(const ns::Dictionary& dictionary, KeychainMatches& result)
{
    result = KeychainMatches();
    KeychainQuery query;
    if (const OSStatus status = KeychainQuery::fromDictionary(dictionary, query); status != errSecSuccess)
        return status;
    return copyMatching(query, result);
}

} // namespace kx::security
