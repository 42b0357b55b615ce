/*
 * Two kinds of lookup live here. certificateNamed, certificatesbyName and
 * obtainAuthorityCertificates query the keychains directly through findCertificates, while
 * certificatesNamed filters the list that codesigningCertificatesSorted builds. Nothing is kept
 * between calls, so each result holds newly made wrappers, and comparing certificates from
 * different queries has to go through their handles.
 */
#include "shared/signing/SecurityLookups.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/security/KeychainQuery.h"
#include "shared/kit/LetterCase.h"
#include "shared/signing/SecurityKeychain.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace Security {

namespace {

using kx::security::OSStatus;

// A certificate query of the user's search list; a label when given.
kx::ns::Ref<kx::ns::Dictionary> certificateQuery(const QString* label, bool all)
{
    QList<std::pair<QString, kx::ns::Ref<kx::ns::Object>>> entries = {
        {QStringLiteral("r_Ref"), kx::ns::Number::withBool(true)},
        {QStringLiteral("class"), kx::ns::String::make(QStringLiteral("cert"))},
    };
    if (all)
        entries.append({QStringLiteral("m_Limit"), kx::ns::String::make(QStringLiteral("m_LimitAll"))});
    if (label)
        entries.append({QStringLiteral("labl"), kx::ns::String::make(*label)});
    return kx::ns::Dictionary::make(entries);
}

// Appends to the result and leaves it untouched when the query fails, so the callers can return
// their list without clearing it.
OSStatus findCertificates(const QString* label, bool all, SecCertificateList& result)
{
    kx::security::KeychainMatches matches;
    const OSStatus status = kx::security::copyMatching(*certificateQuery(label, all), matches);
    if (status == kx::security::errSecSuccess)
        for (const kx::security::Certificate& certificate : std::as_const(matches.certificates))
            result.append(std::make_shared<SecCertificate>(certificate));
    return status;
}

bool isAuthorityName(const QString& issuer)
{
    return Tarnkit::sameText(issuer, QLatin1String(kWWDRAuthorityName))
        || Tarnkit::sameText(issuer, QLatin1String(kDeveloperIDAuthorityName));
}

} // namespace

SecCertificateRef certificateNamed(const QString& name, QString& errorText)
{
    errorText.clear();
    SecCertificateList found;
    const OSStatus status = findCertificates(&name, false, found);
    // A successful query may still bring no certificates; the second test keeps first() from being
    // called on an empty list.
    if (status != kx::security::errSecSuccess || found.isEmpty()) {
        errorText = SecCopyErrorMessageString(status);
        return nullptr;
    }
    return found.first();
}

SecCertificateList certificatesbyName(const QString& name, QString& errorText)
{
    SecCertificateList found;
    const OSStatus status = findCertificates(&name, true, found);
    if (status != kx::security::errSecSuccess)
        errorText = SecCopyErrorMessageString(status);
    else
        errorText.clear();
    return found;
}

SecCertificateList certificatesNamed(const QString& name)
{
    struct Match {
        QString key;
        SecCertificateRef certificate;
    };
    QList<Match> matches;
    const QLocale locale;
    // Starting from the offered list means its filters for issuer, serial number and team apply
    // here too, as do its private key marks.
    for (const SecCertificateRef& certificate : codesigningCertificatesSorted()) {
        if (!Tarnkit::sameText(certificate->subjectSummary(), name))
            continue;
        // Grouped digits of the expiry's seconds since 1904: of one length
        // for 1936 to 2220, so text order is expiry order; " " sorts first.
        const auto expiry = certificate->expiryDate();
        // With comma grouping, 3800000000 seconds becomes "3,800,000,000". Separators fall at the
        // same places in numbers of equal length, so they do not disturb the comparison.
        const QString key = expiry ? locale.toString(qlonglong(std::llround(expiry->totalSeconds()))) : QStringLiteral(" ");
        matches.append({key, certificate});
    }
    // Equal keys keep the order of the offered list, which the stable sort preserves.
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.key < b.key; });
    SecCertificateList result;
    for (const Match& match : std::as_const(matches))
        result.append(match.certificate);
    return result;
}

SecCertificateList obtainAuthorityCertificates()
{
    SecCertificateList result;
    QString errorText;
    // An authority whose lookup fails adds nothing and the other is still tried; the error text is
    // not passed on.
    for (const char* authority : {kWWDRAuthorityName, kDeveloperIDAuthorityName})
        result += certificatesbyName(QString::fromLatin1(authority), errorText);

    SecCertificateList all;
    // When the full listing fails, the authorities found by label are still returned.
    if (findCertificates(nullptr, true, all) != kx::security::errSecSuccess)
        return result;
    for (const SecCertificateRef& certificate : std::as_const(all)) {
        if (certificate->subjectOrganizationalUnit().isEmpty())
            continue;
        if (!isAuthorityName(certificate->issuedBy()))
            continue;
        const SecCertificateList above = certificate->authorityCertificates();
        if (above.isEmpty())
            continue;
        // The first entry of the chain serves as the direct issuer; entries after it are not
        // added.
        const SecCertificateRef& issuer = above.first();
        // Pointers cannot be compared, because every query wraps its certificates anew. The search
        // covers issuers appended earlier in this loop as well, so three team certificates of one
        // issuer add it at most once.
        const bool known = std::any_of(result.cbegin(), result.cend(), [&](const SecCertificateRef& entry) {
            return entry->handle().isEqual(issuer->handle());
        });
        if (!known)
            result.append(issuer);
    }
    return result;
}

} // namespace Security
