/*
 * Sorts certificates into signing roles and derives the texts that identify them. The issuer picks
 * the family of roles, then the code-signing status and the summary pick the role within it;
 * whatever matches no case ends as None.
 */
#include "shared/signing/SigningRole.h"

#include "shared/kit/LetterCase.h"
#include "shared/signing/SecurityLookups.h"

namespace Security {

SigningRole signingRoleOf(SecCertificate& certificate)
{
    const QString issuer = certificate.issuedBy();
    const QString summary = certificate.subjectSummary();
    const bool installer = Tarnkit::containsText(summary, QStringLiteral("Installer"));
    if (Tarnkit::sameText(issuer, QLatin1String(kWWDRAuthorityName))) {
        // Tested before the status, because an iPhone certificate could otherwise pass as an
        // application or debugging one.
        if (Tarnkit::containsText(summary, QStringLiteral("iPhone")))
            return SigningRole::None;
        switch (certificate.codesignStatus()) {
        case 2: return SigningRole::AppStoreApplication;
        // Status 1 alone does not make an installer certificate; the summary has to say so as
        // well.
        case 1: return installer ? SigningRole::AppStoreInstaller : SigningRole::None;
        case 3: return SigningRole::AppStoreDebugging;
        default: return SigningRole::None;
        }
    }
    if (Tarnkit::sameText(issuer, QLatin1String(kDeveloperIDAuthorityName))) {
        switch (certificate.codesignStatus()) {
        case 2: return SigningRole::DeveloperIDApplication;
        case 1: return installer ? SigningRole::DeveloperIDInstaller : SigningRole::None;
        default: return SigningRole::None;
        }
    }
    return SigningRole::None;
}

QString kindFromSummary(SecCertificate& certificate)
{
    QString kind = certificate.subjectSummary();
    const QString organisation = QStringLiteral(": ") + certificate.subjectOrganizationFull();
    // With the full organisation "Acme", the summary "Developer ID Installer: Acme" becomes
    // "Developer ID Installer". A summary without that text is only trimmed.
    const qsizetype at = Tarnkit::indexOfText(kind, organisation);
    if (at >= 0)
        kind.remove(at, organisation.size());
    return kind.trimmed();
}

QString signingFingerprint(const QString& subjectSummary, const QString& serialNumber)
{
    // Several certificates can share a summary, for instance after a renewal, so the serial number
    // decides.
    for (const SecCertificateRef& certificate : certificatesNamed(subjectSummary))
        if (Tarnkit::sameText(certificate->serialNumber(), serialNumber))
            return QString::fromLatin1(certificate->SHA1fingerPrint().toHex().toUpper());
    return {};
}

} // namespace Security
