#include "shared/signing/certificateProxy.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/LetterCase.h"
#include "shared/signing/SecurityLookups.h"
#include "shared/signing/SigningRole.h"

#include <QDateTime>

namespace {

Security::ImageHandle bundleImage(const QString& name)
{
    const auto bundle = Security::securityInterfaceBundle();
    return bundle ? bundle->imageForResource(name) : nullptr;
}

} // namespace

void certificateProxy::setStatus(qint64 value)
{
    mstatus = value;
    const auto appearance = Security::signingAppearance();
    switch (value) {
    case statusValid:
        statusMessage.clear();
        statusColor = appearance->systemColor(QStringLiteral("systemGreenColor"));
        setStatusIcon(bundleImage(QStringLiteral("CertSmallStd")));
        break;
    case statusExpiring:
        statusMessage = kCaptionStatusExpiring();
        statusColor = appearance->systemColor(QStringLiteral("systemOrangeColor"));
        setStatusIcon(bundleImage(QStringLiteral("CertSmallStd")));
        break;
    case statusExpired:
        statusMessage = kCaptionStatusExpired();
        statusColor = copyInvalidColor();
        setStatusIcon(bundleImage(QStringLiteral("CertSmallStd_Invalid")));
        break;
    case statusMissingPrivateKey:
        statusMessage = kCaptionStatusMissingPrivateKey();
        statusColor = copyInvalidColor();
        setStatusIcon(bundleImage(QStringLiteral("CertSmallStd_Invalid")));
        break;
    case statusNotInstalled:
        statusMessage = kCaptionStatusNotInstalled();
        statusColor = copyInvalidColor();
        setStatusIcon(appearance->classicIcon(QStringLiteral("unfs")));
        break;
    case statusNoExpiryDate:
        statusMessage = kCaptionStatusNoExpiryDate();
        statusColor = copyInvalidColor();
        setStatusIcon(bundleImage(QStringLiteral("CertSmallStd_Invalid")));
        break;
    default:
        break;
    }
}

void certificateProxy::setStatusIcon(Security::ImageHandle icon)
{
    if (icon != mstatusIcon)
        mstatusIcon = std::move(icon);
}

std::shared_ptr<certificateProxy> certificateProxy::createFromCert(const Security::SecCertificateRef& certificate,
                                                                   const QString& name)
{
    auto proxy = std::make_shared<certificateProxy>();
    proxy->displayName = name;
    proxy->shortName = name;
    if (!certificate) {
        proxy->setStatus(statusNotInstalled);
        proxy->statusMessage = kCaptionStatusNotInstalled();
        proxy->statusColor = copyInvalidColor();
        proxy->onKeychain = kCaptionStatusNotInstalled();
        return proxy;
    }
    proxy->subjectSummary = certificate->subjectSummary();
    proxy->onKeychain = certificate->onKeychain;
    proxy->expiryDate = certificate->expiryDate();
    proxy->serialNumber = certificate->serialNumber();
    proxy->shortName = Security::kindFromSummary(*certificate);
    proxy->teamID = certificate->subjectOrganizationalUnit();

    QString reason;
    if (!certificate->evalulateCodesigningUsability(reason)) {
        proxy->setStatus(statusNoExpiryDate);
        proxy->statusMessage = reason;
    } else {
        // A usable certificate always has an expiry date.
        const kx::DateTime now;
        const qint64 expiry = proxy->expiryDate->msecsSinceEpoch();
        const qint64 soon = QDateTime::fromMSecsSinceEpoch(now.msecsSinceEpoch()).addDays(28).toMSecsSinceEpoch();
        // Whole seconds, both tests strict.
        if (now.msecsSinceEpoch() / 1000 > expiry / 1000)
            proxy->setStatus(statusExpired);
        else if (soon / 1000 > expiry / 1000)
            proxy->setStatus(statusExpiring);
        else
            proxy->setStatus(statusValid);
        proxy->statusMessage = (proxy->statusMessage + QLatin1Char(' ') + Tarnkit::abbreviatedDate(*proxy->expiryDate)).trimmed();
    }
    const QString expires = proxy->expiryDate ? Tarnkit::relativeDate(*proxy->expiryDate) : kCaptionStatusNoExpiryDate();
    proxy->helpTag = QStringList{
        purposeFromSubjectSummary(proxy->subjectSummary),
        proxy->subjectSummary,
        QStringLiteral("Expires: ") + expires,
        QStringLiteral("Keychain: ") + proxy->onKeychain,
        QStringLiteral("Serial Number: ") + proxy->serialNumber,
    }.join(QLatin1Char('\n'));
    return proxy;
}

std::shared_ptr<certificateProxy> certificateProxy::notInstalled(const QString& name)
{
    auto proxy = std::make_shared<certificateProxy>();
    proxy->displayName = name;
    proxy->shortName = name;
    proxy->setStatus(statusNotInstalled);
    proxy->statusMessage = kCaptionStatusNotInstalled();
    proxy->statusColor = copyInvalidColor();
    proxy->onKeychain = kCaptionStatusNotInstalled();
    proxy->helpTag = name + QLatin1Char(' ') + kCaptionStatusNotInstalled();
    return proxy;
}

std::shared_ptr<certificateProxy> certificateProxy::createFromSubjectSummary(const QString& subjectSummary)
{
    QString errorText;
    return createFromCert(Security::certificateNamed(subjectSummary, errorText), subjectSummary);
}

kx::Color certificateProxy::copyInvalidColor()
{
    return Security::signingAppearance()->systemColor(QStringLiteral("systemRedColor"));
}

QString certificateProxy::purposeFromSubjectSummary(const QString& subjectSummary)
{
    static const QList<std::pair<QStringList, const char*>> purposes = {
        {{QStringLiteral("Developer ID Application")}, "Application signing for Website deployment"},
        {{QStringLiteral("Developer ID Installer")}, "Installer signing for Website deployment"},
        {{QStringLiteral("3rd Party Mac Developer Application")}, "Application signing for \uF8FF App Store submission"},
        {{QStringLiteral("Apple Distribution")}, "iOS and Mac signing for \uF8FF App Store submission"},
        {{QStringLiteral("3rd Party Mac Developer Installer")}, "Mac installer signing for Mac App Store submission"},
        {{QStringLiteral("Mac Developer"), QStringLiteral("Apple Development")},
         "Development on this Mac and other certificate team members."},
        {{QStringLiteral("Apple Worldwide Developer Relations Certification Authority")},
         "Authority Intermediate certificate, required for \uF8FF App Store submission"},
        {{QStringLiteral("Developer ID Certification Authority")},
         "Authority Intermediate certificate, required for Website Deployment"},
        {{QStringLiteral("Mac OS X Provisioning Profile Signing")}, "Apple's Certificate for signing provisioning profiles."},
    };
    const qsizetype colon = subjectSummary.indexOf(QLatin1Char(':'));
    const QString kind = colon < 0 ? subjectSummary : subjectSummary.left(colon);
    for (const auto& [kinds, purpose] : purposes)
        for (const QString& candidate : kinds)
            if (Tarnkit::sameText(kind, candidate))
                return QString::fromUtf8(purpose);
    return QStringLiteral("Unknown");
}

QString certificateProxy::hash() const
{
    return serialNumber + subjectSummary + statusMessage + onKeychain;
}

QString certificateProxy::sha1FingerPrint() const
{
    return Security::signingFingerprint(subjectSummary, serialNumber);
}
