/*
 * Walks the keychains of the search list and gathers the identities whose certificate passes the
 * usage and date test, in one list for exact matches and one for partial ones. The partial list
 * counts only when the exact one is empty. Just one match is a result; none or several come back
 * as an error text.
 */
#include "platform/tools/codesign/IdentityLookup.h"

#include "platform/core/Clock.h"
#include "platform/security/KeychainSearchList.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <openssl/x509v3.h>

namespace kx::tools::codesign {

namespace {

// For Code, a certificate is refused if it has an extended key usage extension that leaves out
// code signing; one without the extension passes. For other uses, a certificate with the
// code-signing usage is refused. Both ends of the validity period are inclusive.
bool maySign(const kx::security::Certificate& certificate, IdentityUse use)
{
    X509* x509 = certificate.x509();
    const bool hasUsage = X509_get_extension_flags(x509) & EXFLAG_XKUSAGE;
    const bool codeUsage = hasUsage && (X509_get_extended_key_usage(x509) & XKU_CODE_SIGN);
    if (use == IdentityUse::Code ? hasUsage && !codeUsage : codeUsage)
        return false;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kx::Clock::current().wallMilliseconds(), Qt::UTC);
    return certificate.notBefore() <= now && now <= certificate.notAfter();
}

} // namespace

kx::Expected<kx::security::Identity> findSigningIdentity(const QString& name, IdentityUse use)
{
    static const QRegularExpression sha1Pattern(QStringLiteral("^[0-9A-Fa-f]{40}$"));
    // Forty hexadecimal digits are looked up as a hash only and never compared with names.
    const bool byHash = sha1Pattern.match(name).hasMatch();
    QList<kx::security::Keychain> keychains;
    kx::security::KeychainSearchList::copy(keychains);
    QList<std::pair<kx::security::Identity, QString>> exact;
    QList<std::pair<kx::security::Identity, QString>> partial;
    for (const kx::security::Keychain& keychain : keychains) {
        QList<kx::security::Identity> identities;
        // A keychain that cannot be listed is skipped, so the others are still searched.
        if (keychain.identities(identities) != kx::security::errSecSuccess)
            continue;
        for (const kx::security::Identity& identity : identities) {
            const kx::security::Certificate& certificate = identity.certificate();
            if (!maySign(certificate, use))
                continue;
            const QString summary = certificate.subjectSummary();
            if (byHash) {
                // toHex() yields lower case; the case-insensitive comparison lets the digits be
                // typed in either case.
                if (certificate.sha1().toHex().compare(name.toLatin1(), Qt::CaseInsensitive) == 0)
                    exact.append({identity, keychain.path()});
            } else if (summary == name) {
                exact.append({identity, keychain.path()});
            } else if (summary.contains(name)) {
                // The substring match is case-sensitive.
                partial.append({identity, keychain.path()});
            }
        }
    }
    // With "Dev" and "Dev Two" present, the name "Dev" finds only the first; if "Dev" is absent,
    // "Dev Two" is taken as the sole partial match.
    const auto& found = exact.isEmpty() ? partial : exact;
    if (found.isEmpty())
        return kx::unexpected(QStringLiteral("no identity found"));
    // Entries are not merged, so one certificate found in two keychains is ambiguous too. The
    // message names the first two matches and the keychain of the first.
    if (found.size() > 1)
        return kx::unexpected(QStringLiteral("ambiguous (matches \"%1\" and \"%2\" in %3)")
                                  .arg(found[0].first.certificate().subjectSummary(), found[1].first.certificate().subjectSummary(),
                                       found[0].second));
    return found.first().first;
}

} // namespace kx::tools::codesign
