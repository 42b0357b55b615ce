// Item searches of the keychains, driven by the query dictionaries the
// callers build with the Security framework's own key and value texts:
//   "class"         "cert" (certificates) or "idnt" (identities)
//   "labl"          the item's label (a certificate's subject summary), exact
//   "m_SearchList"  an array of keychain paths (strings) to search; without
//                   it the user's search list
//   "m_Limit"       "m_LimitAll" for every match; without it the first only
//   "r_Ref"         true: return the items (the only kind of result we give)
// Keys we do not know make the query fail with errSecParam, so a caller's
// typo never turns into a search of everything.
#pragma once

#include "platform/foundation/Dictionary.h"
#include "platform/security/Certificate.h"
#include "platform/security/Identity.h"
#include "platform/security/Keychain.h"
#include "platform/security/SecurityStatus.h"

#include <QList>
#include <optional>

namespace kx::security {

struct KeychainQuery {
    enum class ItemClass { Certificate, Identity };

    ItemClass itemClass = ItemClass::Certificate;
    std::optional<QString> label;
    std::optional<QList<Keychain>> searchList;
    bool limitAll = false;

    // errSecParam for a query we cannot serve.
    static OSStatus fromDictionary(const ns::Dictionary& query, KeychainQuery& result);
};

struct KeychainMatches {
    QList<Certificate> certificates;   // for the certificate class
    QList<Identity> identities;        // for the identity class
    qsizetype count() const { return certificates.size() + identities.size(); }
};

// errSecItemNotFound when nothing matches; keychains that cannot be read are
// skipped. Matches come keychain by keychain in search order.
OSStatus copyMatching(const KeychainQuery& query, KeychainMatches& result);
OSStatus copyMatching(const ns::Dictionary& query, KeychainMatches& result);

} // namespace kx::security
