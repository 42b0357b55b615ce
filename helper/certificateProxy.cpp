/*
 * Builds a text record of a signing certificate: identity fields taken from the certificate, then
 * a status with a text that fits it. createFromSubjectSummary looks the certificate up by name and
 * hands the result to createFromCert, which also accepts null. setStatus overwrites statusMessage,
 * so a more exact text has to be assigned after it.
 */
#include "helper/certificateProxy.h"

#include "shared/kit/DateFormatting.h"
#include "shared/signing/SecurityLookups.h"
#include "shared/signing/SigningRole.h"

#include <QDateTime>

namespace kxhelper {

void certificateProxy::setStatus(qint64 value)
{
    mstatus = value;
    switch (value) {
    case ::certificateProxy::statusValid: statusMessage = QStringLiteral("Valid until"); break;
    case ::certificateProxy::statusExpiring: statusMessage = ::certificateProxy::kCaptionStatusExpiring(); break;
    case ::certificateProxy::statusExpired: statusMessage = ::certificateProxy::kCaptionStatusExpired(); break;
    case ::certificateProxy::statusMissingPrivateKey:
        statusMessage = ::certificateProxy::kCaptionStatusMissingPrivateKey();
        break;
    case ::certificateProxy::statusNotInstalled: statusMessage = ::certificateProxy::kCaptionStatusNotInstalled(); break;
    case ::certificateProxy::statusNoExpiryDate: statusMessage = ::certificateProxy::kCaptionStatusNoExpiryDate(); break;
    // An unlisted value keeps the text of the status before it.
    default: break;
    }
}

std::shared_ptr<certificateProxy> certificateProxy::createFromCert(const Security::SecCertificateRef& certificate,
                                                                   const QString& name)
{
    auto proxy = std::make_shared<certificateProxy>();
    proxy->displayName = name;
    proxy->shortName = name;
    // Without a certificate only the two names and the status are filled; summary, serial number
    // and team stay empty.
    if (!certificate) {
        proxy->setStatus(::certificateProxy::statusNotInstalled);
        proxy->statusMessage = ::certificateProxy::kCaptionStatusNotInstalled();
        return proxy;
    }
    proxy->subjectSummary = certificate->subjectSummary();
    proxy->serialNumber = certificate->serialNumber();
    proxy->shortName = Security::kindFromSummary(*certificate);
    proxy->teamID = certificate->subjectOrganizationalUnit();

    QString reason;
    // The reason replaces the general caption, so it is assigned after setStatus. Returning here
    // also keeps certificates that failed the test away from the dereferenced expiry date below.
    if (!certificate->evalulateCodesigningUsability(reason)) {
        proxy->setStatus(::certificateProxy::statusNoExpiryDate);
        proxy->statusMessage = reason;
        return proxy;
    }
    const kx::DateTime expiry = *certificate->expiryDate();   // present for every certificate that can sign
    const kx::DateTime now;
    const qint64 soon = QDateTime::fromMSecsSinceEpoch(now.msecsSinceEpoch()).addDays(28).toMSecsSinceEpoch();
    // Whole seconds are compared, strictly: a clock at 10.9 s against an expiry at 10.2 s is not
    // yet expired. An expiry 10 days ahead counts as expiring, one 40 days ahead as valid.
    if (now.msecsSinceEpoch() / 1000 > expiry.msecsSinceEpoch() / 1000)
        proxy->setStatus(::certificateProxy::statusExpired);
    else if (soon / 1000 > expiry.msecsSinceEpoch() / 1000)
        proxy->setStatus(::certificateProxy::statusExpiring);
    else
        proxy->setStatus(::certificateProxy::statusValid);
    // Trimmed first, so that a caption with a trailing space still gets just one before the date.
    proxy->statusMessage = proxy->statusMessage.trimmed() + QLatin1Char(' ') + Tarnkit::abbreviatedDate(expiry);
    return proxy;
}

std::shared_ptr<certificateProxy> certificateProxy::notInstalled(const QString& name)
{
    auto proxy = std::make_shared<certificateProxy>();
    proxy->displayName = name;
    proxy->shortName = name;
    proxy->setStatus(::certificateProxy::statusNotInstalled);
    proxy->statusMessage = ::certificateProxy::kCaptionStatusNotInstalled();
    return proxy;
}

std::shared_ptr<certificateProxy> certificateProxy::createFromSubjectSummary(const QString& subjectSummary)
{
    QString errorText;
    return createFromCert(Security::certificateNamed(subjectSummary, errorText), subjectSummary);
}

// The status text is part of it, so the value changes when the same certificate moves from valid
// to expired.
QString certificateProxy::hash() const
{
    return serialNumber + subjectSummary + statusMessage;
}

QString certificateProxy::sha1FingerPrint() const
{
    return Security::signingFingerprint(subjectSummary, serialNumber);
}

} // namespace kxhelper
