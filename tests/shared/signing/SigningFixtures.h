// Keychains of the emulated Mac for the signing tests, filled from the
// certificate kit, and extra leaf certificates made with openssl for cases the
// kit does not hold (other teams and organisations, chosen lifetimes).
#pragma once

#include "platform/security/Keychain.h"

#include <QString>
#include <QStringList>

namespace kxtest {

QString kitPem(const QString& name);
QString kitKey(const QString& name);

// A keychain folder in the user's keychains folder ("login.keychain-db").
kx::security::Keychain makeKeychain(const QString& fileName);
// The system's anchors: the kit root unless told otherwise.
void makeSystemRoots(const QStringList& kitNames = {QStringLiteral("root-ca")});
// Kit certificates into a keychain; `withKeys` also imports their keys, so
// they become identities.
void importKit(const kx::security::Keychain& keychain, const QStringList& names, bool withKeys);
void setSearchList(const QList<kx::security::Keychain>& keychains);

struct LeafSpec {
    QString issuer = QStringLiteral("developer-id-ca");   // a kit authority
    QString kind = QStringLiteral("Developer ID Application");
    QString organisation = QStringLiteral("Sample Dev Ltd");
    QString team = QStringLiteral("A1B2C3D4E5");           // empty: no OU
    QString userID;                                        // empty: the team
    int days = 365;                                        // from now
    bool codeSigning = true;
};

// Issues the leaf as <folder>/<name>.pem with its key <name>.key and returns
// the certificate's path. Throws std::runtime_error when openssl fails.
QString makeLeaf(const QString& folder, const QString& name, const LeafSpec& spec);

// Imports a made leaf (and its key) into a keychain.
void importLeaf(const kx::security::Keychain& keychain, const QString& pemPath, bool withKey);

// Beside the kit's Developer ID Application identity in `login` (the search
// list's only keychain), a certificate of the same subject that the
// team's old rule (the last one to expire) would have chosen, though it
// cannot sign.
enum class LaterCertificate {
    withoutKey,        // expires later, its private key is not in the keychain
    distrusted,        // expires later, with its key, and the user denies trust
    copyInLaterKeychain,   // the identity's own certificate, alone, in a second
                           // keychain after the login keychain
};
struct LaterCase {
    const char* what;
    LaterCertificate later;
    bool passedOver;     // a certificate other than the identity's is passed over
    const char* reason;  // why the later one cannot sign
};
// The three cases, for the tables of the team and of the helper's runs.
const QList<LaterCase>& laterCases();
// Makes the later certificate in `folder`; answers its path.
QString addLaterCertificate(LaterCertificate later, const kx::security::Keychain& login, const QString& folder);

} // namespace kxtest
