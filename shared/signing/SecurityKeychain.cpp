/*
 * Walks the keychains of the search list one by one and wraps what each holds.
 * codesigningCertificatesSorted joins the two walks: the identities give the set of keys that have
 * a private key, and the certificates are then filtered, marked against that set and sorted. The
 * join works on certificateKey, since the two walks produce separate wrapper objects. The only
 * state shared between calls is the listing reporter, guarded by reporterLock.
 */
#include "shared/signing/SecurityKeychain.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/security/KeychainQuery.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/security/SecurityConstants.h"
#include "platform/security/StaticCodeStatus.h"
#include "shared/kit/LetterCase.h"

#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace Security {

namespace {

QMutex reporterLock;
// Hands out a reference to the one stored reporter, so callers must hold reporterLock for as long
// as they use it.
ListingReporter& reporterSlot()
{
    static ListingReporter reporter;
    return reporter;
}

void report(const QString& key, const QString& text)
{
    // The reporter is copied under the lock and called after the lock is released. QMutex is not
    // recursive, so a reporter that calls setListingReporter would otherwise block forever.
    ListingReporter reporter;
    {
        QMutexLocker locker(&reporterLock);
        reporter = reporterSlot();
    }
    if (reporter)
        reporter(key, text);
}

// The query for one keychain and one item class ("idnt" or "cert").
kx::ns::Ref<kx::ns::Dictionary> itemQuery(const QString& itemClass, const QString& keychainPath)
{
    auto searchList = kx::ns::Array::makeMutable();
    searchList->addObject(kx::ns::String::make(keychainPath));
    return kx::ns::Dictionary::make({
        {QStringLiteral("class"), kx::ns::String::make(itemClass)},
        {QStringLiteral("r_Ref"), kx::ns::Number::withBool(true)},
        {QStringLiteral("m_SearchList"), searchList},
        {QStringLiteral("m_Limit"), kx::ns::String::make(QStringLiteral("m_LimitAll"))},
    });
}

// Each keychain of the search list in order, queried on its own so that every
// item is known to come from it.
template <typename ItemStep>
void walkKeychains(const QString& itemClass, ItemStep&& step)
{
    QList<kx::security::Keychain> keychains;
    // A search list that cannot be copied ends the walk before any step, which the callers see as
    // an empty list.
    if (kx::security::KeychainSearchList::copy(keychains) != kx::security::errSecSuccess)
        return;
    for (const kx::security::Keychain& keychain : std::as_const(keychains)) {
        const QString name = keychainName(keychain.path());
        kx::security::KeychainMatches matches;
        // One failing query skips just this keychain; the matches of the others still reach the
        // step.
        if (kx::security::copyMatching(*itemQuery(itemClass, keychain.path()), matches) != kx::security::errSecSuccess)
            continue;
        step(matches, name);
    }
}

// The serial number joined with the keychain path: copies of one certificate in two keychains get
// different keys, so each is listed, and is matched with a private key, on its own.
QString certificateKey(SecCertificate& certificate)
{
    return certificate.serialNumber() + certificate.getKeychainPath();
}

} // namespace

QString keyID(const QString& name) { return kx::security::keyID(name); }

// Code-signing statuses included: the validity checks report through here too.
QString SecCopyErrorMessageString(kx::security::OSStatus status) { return kx::codesign::statusText(status); }

QString keychainName(const QString& keychainPath)
{
    QString name = keychainPath.section(QLatin1Char('/'), -1);
    const qsizetype at = Tarnkit::indexOfText(name, QStringLiteral(".keychain"));
    // Nine is the length of ".keychain". A file name without that text is returned whole.
    if (at >= 0)
        name.remove(at, 9);
    return name;
}

QList<SecIdentityRef> codesigningIdentities(QString& errorText)
{
    errorText.clear();
    QList<SecIdentityRef> result;
    walkKeychains(QStringLiteral("idnt"), [&](const kx::security::KeychainMatches& matches, const QString& name) {
        for (const kx::security::Identity& identity : matches.identities) {
            auto wrapped = std::make_shared<SecIdentity>(identity);
            // The identity keeps the certificate it makes here, so the onKeychain set below is
            // still there when a caller asks the identity for its certificate later.
            const SecCertificateRef certificate = wrapped->certificate();
            // The exception passes through walkKeychains and ends the whole listing; identities
            // gathered so far are lost with it.
            if (!certificate)
                throw kx::NilObjectException(QStringLiteral("Security.codesigningIdentities: an identity without a certificate"));
            certificate->onKeychain = name;
            result.append(wrapped);
        }
    });
    return result;
}

SecCertificateList codesigningCertificates(const QString&)
{
    SecCertificateList result;
    walkKeychains(QStringLiteral("cert"), [&](const kx::security::KeychainMatches& matches, const QString& name) {
        for (const kx::security::Certificate& certificate : matches.certificates) {
            auto wrapped = std::make_shared<SecCertificate>(certificate);
            wrapped->onKeychain = name;
            result.append(wrapped);
        }
    });
    return result;
}

SecCertificateList codesigningCertificatesSorted()
{
    QString errorText;
    const QList<SecIdentityRef> identities = codesigningIdentities(errorText);
    // Keys of all certificates that belong to an identity. It must be complete before the
    // certificate loop below, which tests each candidate against it.
    QSet<QString> withKey;
    for (const SecIdentityRef& identity : identities) {
        const SecCertificateRef certificate = identity->certificate();
        if (!certificate)
            throw kx::NilObjectException(QStringLiteral("Security.codesigningCertificatesSorted: an identity without a certificate"));
        withKey.insert(certificateKey(*certificate));
    }
    if (identities.isEmpty())
        report(QStringLiteral("certSort"),
               QStringLiteral("Unable to obtain Private Keys from the OS, error: \"%1\".").arg(errorText));

    struct Offered {
        QString sortKey;
        SecCertificateRef certificate;
    };
    QList<Offered> offered;
    QSet<QString> seen;
    for (const SecCertificateRef& certificate : codesigningCertificates(errorText)) {
        const QString issuer = certificate->issuedBy();
        if (!Tarnkit::sameText(issuer, QLatin1String(kDeveloperIDAuthorityName))
            && !Tarnkit::sameText(issuer, QLatin1String(kWWDRAuthorityName)))
            continue;
        // Without a serial number the key would be the bare keychain path, and different
        // certificates of one keychain would count as duplicates.
        if (certificate->serialNumber().isEmpty())
            continue;
        if (certificate->subjectOrganizationalUnit().trimmed().isEmpty())
            continue;
        const QString key = certificateKey(*certificate);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // Only the negative is written here; a certificate whose key is in the set keeps whatever
        // state it already had. The objects come new from the walk, so the mark does not reach the
        // ones held by the identities.
        if (!withKey.contains(key))
            certificate->setHasPrivateKey(false);
        // Whole seconds since 1904: ten digits for every date from 1936 to
        // 2220, so within one organisation the text order is the expiry order.
        QString expiry;
        if (const auto date = certificate->expiryDate())
            expiry = QString::number(qint64(std::llround(date->totalSeconds())));
        // An organisation "Acme" with expiry 3800000000 gives "Acme3800000000", ahead of
        // "Acme3900000000". Without an expiry date the key is the organisation alone.
        offered.append({certificate->subjectOrganization() + expiry, certificate});
    }
    // Stable, so certificates with equal sort keys stay in the order in which the keychains gave
    // them.
    std::stable_sort(offered.begin(), offered.end(), [](const Offered& a, const Offered& b) {
        return Tarnkit::compareText(a.sortKey, b.sortKey) < 0;
    });
    SecCertificateList result;
    for (const Offered& entry : std::as_const(offered))
        result.append(entry.certificate);
    return result;
}

// A report already under way works on its own copy, so the previous reporter may still be called
// once after this returns.
void setListingReporter(ListingReporter reporter)
{
    QMutexLocker locker(&reporterLock);
    reporterSlot() = std::move(reporter);
}

} // namespace Security
