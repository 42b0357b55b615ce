// Which signing role of a developer team a keychain certificate fills, by
// its issuer, its code-signing status and its subject summary. Both
// programs' teams file certificates by this one rule.
#pragma once

#include "shared/signing/SecCertificate.h"

namespace Security {

enum class SigningRole {
    None,
    DeveloperIDApplication,   // Developer ID authority, team signing
    DeveloperIDInstaller,     // Developer ID authority, no code signing, "Installer"
    AppStoreApplication,      // WWDR authority, team signing
    AppStoreInstaller,        // WWDR authority, no code signing, "Installer"
    AppStoreDebugging,        // WWDR authority, personal development
};

// Certificates whose summary names "iPhone" fill no App Store role. Texts
// compare ignoring letter case.
SigningRole signingRoleOf(SecCertificate& certificate);

// The certificate's kind as a proxy shows it: its subject summary without the
// first ": " and full organisation ("Developer ID Application").
QString kindFromSummary(SecCertificate& certificate);

// The SHA-1 fingerprint, 40 upper-case hexadecimal digits, of the first
// offered signing certificate with this subject summary and serial number;
// empty when the keychains hold none.
QString signingFingerprint(const QString& subjectSummary, const QString& serialNumber);

} // namespace Security
