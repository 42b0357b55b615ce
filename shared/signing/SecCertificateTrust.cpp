// Trust evaluation of one certificate under the basic X.509 policy, with one
// short English reason when it fails. Systems before 10.14 read the older
// result type and count no chain; later ones read the error object, clean its
// description and count the chain's authorities.

#include "shared/signing/SecCertificate.h"

#include "platform/security/Trust.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"

namespace Security {

namespace {

using kx::security::OSStatus;
using kx::security::TrustResultType;

// Capitalizes the first character of each word and lowers the rest, so "certificate is EXPIRED"
// becomes "Certificate Is Expired" and inner capitals are lost.
QString titleCase(const QString& text)
{
    QString out = text;
    bool wordStart = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return out;
}

// Proceed and Unspecified both pass and leave the reason untouched; every other result fails with
// a text of its own.
bool readResultType(const kx::security::Trust& trust, QString& reason)
{
    TrustResultType type = TrustResultType::Invalid;
    if (trust.evaluate(type) != kx::security::errSecSuccess) {
        reason = QStringLiteral("Unable to evaluate SecTrust object");
        return false;
    }
    switch (type) {
    case TrustResultType::Invalid: reason = QStringLiteral("OS level error"); return false;
    case TrustResultType::Proceed: return true;
    case TrustResultType::Confirm:
        reason = QStringLiteral("Trust issue which shoudn't happen in modern macOS Versions");
        return false;
    case TrustResultType::Deny: reason = QStringLiteral("Untrusted certificate in the chain"); return false;
    case TrustResultType::Unspecified: return true;
    case TrustResultType::RecoverableTrustFailure: reason = QStringLiteral("Certificate has expired"); return false;
    case TrustResultType::FatalTrustFailure: reason = QStringLiteral("Broken certificate"); return false;
    case TrustResultType::OtherError: reason = QStringLiteral("Revoked certificate or OS error"); return false;
    }
    // Reached only by a value outside the listed results, which fails without a reason.
    return false;
}

} // namespace

// Callers check hasHandle() and clear the reason first, since a pass does not clear it.
// requiredAuthorities is read only when countChain is true, and only on systems from 10.14 on.
bool SecCertificate::evaluate(QString& reason, qint64 requiredAuthorities, bool countChain)
{
    kx::security::Trust trust;
    if (kx::security::Trust::create(handle(), kx::security::TrustPolicy::BasicX509, trust) != kx::security::errSecSuccess) {
        reason = QStringLiteral("Unable to create the SecTrust object");
        return false;
    }
    if (!Tarnkit::operatingSystemIsAtLeastVersion(10, 14, 0))
        return readResultType(trust, reason);

    kx::security::TrustError error;
    bool result = trust.evaluateWithError(&error);
    if (!result && error.code != kx::security::errSecSuccess) {
        reason = error.localizedDescription;
        // Curly quotes become straight ones, because the search for the quoted name below is built
        // with straight quotes.
        reason.replace(QChar(0x201D), QLatin1Char('"'));
        reason.replace(QChar(0x201C), QLatin1Char('"'));
        const QString quoted = QLatin1Char('"') + subjectSummary() + QLatin1Char('"');
        // Takes the certificate's own name out of the message: "Name" certificate is expired, with
        // the name in quotes, becomes Certificate Is Expired. If nothing is left, the cases below
        // supply a text.
        if (Tarnkit::containsText(reason, quoted))
            reason = titleCase(Tarnkit::replaceAllText(reason, quoted, QString())).trimmed();
        switch (error.code) {
        case kx::security::errSecCertificateExpired:
            if (reason.isEmpty())
                reason = QStringLiteral("Certificate Expired");
            break;
        case kx::security::errSecTrustSettingDeny:
            if (reason.isEmpty())
                reason = QStringLiteral("Certificate is marked as untrusted in Keychain Access.");
            break;
        case kx::security::errSecCreateChainFailed:
            // Replaces the system's description even when there is one, so that the message names
            // the missing issuer.
            reason = QStringLiteral("Missing Authority Certificate: \"%1\".").arg(issuedBy());
            break;
        default:
            break;
        }
    }
    if (countChain) {
        // The count includes the certificate itself, so 1 means that no authority was found. With
        // two required authorities, a count of 3 passes and 2 fails. A short chain turns even a
        // successful evaluation into a failure and replaces its reason.
        const int count = trust.certificateCount();
        if (count == 1) {
            reason = QStringLiteral("Certificate has invalid \"Trust\" settings or is self-signed.");
            result = false;
        } else if (count < requiredAuthorities + 1) {
            reason = QStringLiteral("Authority Certificate has invalid \"Trust\" setting.");
            result = false;
        }
    }
    return result;
}

bool SecCertificate::evalulateTrust(QString& reason)
{
    reason.clear();
    if (!hasHandle()) {
        reason = QStringLiteral("Invalid certificate");
        return false;
    }
    return evaluate(reason, 0, false);
}

// A requirement of 0 or less switches the chain count off and leaves the same check as
// evalulateTrust(). A requirement of 1 needs at least two certificates in the chain.
bool SecCertificate::evalulateTrustAndAuthority(QString& reason, qint64 requiredAuthorities)
{
    reason.clear();
    if (!hasHandle()) {
        reason = QStringLiteral("Invalid certificate");
        return false;
    }
    return evaluate(reason, requiredAuthorities, requiredAuthorities >= 1);
}

// The checks on the certificate itself come before the trust evaluation, so a missing key or
// expiry date is reported ahead of any chain problem. The key check relies on the bit stored by
// setHasPrivateKey().
bool SecCertificate::evalulateCodesigningUsability(QString& reason)
{
    reason.clear();
    if (!hasHandle()) {
        reason = QStringLiteral("Invalid certificate");
        return false;
    }
    if (!hasPrivateKey()) {
        reason = QStringLiteral("Missing \"Private Key\", required for signing.");
        return false;
    }
    if (!expiryDate()) {
        reason = QStringLiteral("Invalid Expiry Date");
        return false;
    }
    // Two authorities are required, which means a chain of at least three certificates, counting
    // this one.
    return evaluate(reason, 2, true);
}

// Lists the chain above this certificate in the order the trust object gives it. Without a handle
// or a trust object the list is empty; no trust verdict is made here.
QList<std::shared_ptr<SecCertificate>> SecCertificate::authorityCertificates()
{
    QList<std::shared_ptr<SecCertificate>> result;
    if (!hasHandle())
        return result;
    kx::security::Trust trust;
    if (kx::security::Trust::create(handle(), kx::security::TrustPolicy::BasicX509, trust) != kx::security::errSecSuccess)
        return result;
    const int count = trust.certificateCount();
    // Index 0 is the certificate itself, so the authorities start at 1.
    for (int i = 1; i < count; ++i)
        result.append(std::make_shared<SecCertificate>(trust.certificateAtIndex(i)));
    return result;
}

} // namespace Security
