// The keychain walk and the lists built on it: every signing identity, every
// certificate, and the certificates offered for signing (Apple developer
// certificates with a team identifier, each keychain copy once, marked when
// no identity of the same keychain holds its private key, sorted by
// organisation and expiry).
//
// Every call reads the search list and the keychains afresh; nothing is
// cached, and the objects returned are new on every call. A keychain that
// cannot be read simply contributes nothing: the listings report no failure.
#pragma once

#include "platform/security/SecurityStatus.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecIdentity.h"

#include <QList>
#include <QString>

#include <functional>

namespace Security {

// The string value of a Security framework constant, by the constant's name;
// empty for a name we do not export.
QString keyID(const QString& name);
// The text of a Security status code; empty for a code we do not know.
QString SecCopyErrorMessageString(kx::security::OSStatus status);

// The last "/" field of a keychain path with its first ".keychain" removed:
// login.keychain-db gives login-db.
QString keychainName(const QString& keychainPath);

// `errorText` is emptied and never filled: an empty list means no identity or
// unreadable keychains alike.
QList<SecIdentityRef> codesigningIdentities(QString& errorText);
// Every certificate of every keychain, each with onKeychain set. The text
// argument is not used.
SecCertificateList codesigningCertificates(const QString& unused = {});
// The certificates offered for signing, in sort order: only those issued by
// the two developer authorities (Developer ID, Worldwide Developer Relations).
SecCertificateList codesigningCertificatesSorted();

// Where the offered list reports that no identity was found: the helper sends
// it to its run log under a short key; the GUI's build reports nothing. An
// empty reporter puts the silent default back.
using ListingReporter = std::function<void(const QString& key, const QString& text)>;
void setListingReporter(ListingReporter reporter);

} // namespace Security
