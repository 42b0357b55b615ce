/*
 * Turns a certificate, or the lack of one, into a display record. createFromSubjectSummary passes
 * what it finds to createFromCert, which copies the fields, picks a status from the usability test
 * and then the expiry date, and in the GUI build ends with the tool tip; a null certificate goes
 * to notInstalledProxy. setStatus writes a message of its own, so a caller that wants another text
 * sets statusMessage afterwards. It also reads mbuild, which must be set first: with Build::Helper
 * it returns before asking for the appearance or an image.
 */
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
    switch (value) {
    case statusValid:
        // The GUI shows the date alone; the helper's log line says what it is.
        statusMessage = mbuild == Build::Helper ? QStringLiteral("Valid until") : QString();
        break;
    case statusExpiring: statusMessage = kCaptionStatusExpiring(); break;
    case statusExpired: statusMessage = kCaptionStatusExpired(); break;
    case statusMissingPrivateKey: statusMessage = kCaptionStatusMissingPrivateKey(); break;
    case statusNotInstalled: statusMessage = kCaptionStatusNotInstalled(); break;
    case statusNoExpiryDate: statusMessage = kCaptionStatusNoExpiryDate(); break;
    // The message, colour and icon of the previous status stay in place.
    default: return;
    }
    if (mbuild == Build::Helper)
        return;

    const auto appearance = Security::signingAppearance();
    switch (value) {
    case statusValid:
        statusColor = appearance->systemColor(QStringLiteral("systemGreenColor"));
        setStatusIcon(bundleImage(QStringLiteral("CertSmallStd")));
        break;
    case statusExpiring:
        statusColor = appearance->systemColor(QStringLiteral("systemOrangeColor"));
        setStatusIcon(bundleImage(QStringLiteral("CertSmallStd")));
        break;
    case statusNotInstalled:
        statusColor = copyInvalidColor();
        setStatusIcon(appearance->classicIcon(QStringLiteral("unfs")));
        break;
    // Expired, missing private key and no expiry date arrive here; values outside the enum have
    // returned above.
    default:
        statusColor = copyInvalidColor();
        setStatusIcon(bundleImage(QStringLiteral("CertSmallStd_Invalid")));
        break;
    }
}

void certificateProxy::setStatusIcon(Security::ImageHandle icon)
{
    if (icon != mstatusIcon)
        mstatusIcon = std::move(icon);
}

std::shared_ptr<certificateProxy> certificateProxy::createFromCert(const Security::SecCertificateRef& certificate,
                                                                   const QString& name, Build build)
{
    if (!certificate)
        return notInstalledProxy(name, build);
    auto proxy = std::make_shared<certificateProxy>();
    proxy->mbuild = build;
    proxy->displayName = name;
    proxy->subjectSummary = certificate->subjectSummary();
    // In the helper's build the member expiryDate stays empty, yet the status below can still be
    // worked out because it reads the date from the certificate itself.
    if (build == Build::Application) {
        proxy->onKeychain = certificate->onKeychain;
        proxy->expiryDate = certificate->expiryDate();
    }
    proxy->serialNumber = certificate->serialNumber();
    proxy->shortName = Security::kindFromSummary(*certificate);
    proxy->teamID = certificate->subjectOrganizationalUnit();

    QString reason;
    if (!certificate->evalulateCodesigningUsability(reason)) {
        // Every reason for being unusable shares this status and only the text tells them apart,
        // so the reason must replace the caption after setStatus has written it.
        proxy->setStatus(statusNoExpiryDate);
        proxy->statusMessage = reason;
    } else {
        // A usable certificate always has an expiry date.
        const kx::DateTime expiryDate = *certificate->expiryDate();
        const kx::DateTime now;
        const qint64 expiry = expiryDate.msecsSinceEpoch();
        // addDays counts calendar days in local time, so a daylight-saving change makes the span
        // an hour longer or shorter than 28 times 24 hours. Whole seconds decide the edges: with
        // now at 1000.900 s and expiry at 1000.100 s both give 1000, so the certificate is
        // expiring, not expired. One that expires in the very second of soon is still valid.
        const qint64 soon = QDateTime::fromMSecsSinceEpoch(now.msecsSinceEpoch()).addDays(28).toMSecsSinceEpoch();
        // Whole seconds, both tests strict.
        if (now.msecsSinceEpoch() / 1000 > expiry / 1000)
            proxy->setStatus(statusExpired);
        else if (soon / 1000 > expiry / 1000)
            proxy->setStatus(statusExpiring);
        else
            proxy->setStatus(statusValid);
        // A valid certificate has an empty caption in the GUI, so the joined text starts with a
        // space that trimmed removes.
        proxy->statusMessage = (proxy->statusMessage + QLatin1Char(' ') + Tarnkit::abbreviatedDate(expiryDate)).trimmed();
    }
    if (build == Build::Helper)
        return proxy;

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

std::shared_ptr<certificateProxy> certificateProxy::notInstalledProxy(const QString& name, Build build)
{
    auto proxy = std::make_shared<certificateProxy>();
    proxy->mbuild = build;
    proxy->displayName = name;
    proxy->shortName = name;
    proxy->setStatus(statusNotInstalled);
    // With the English captions a not-installed proxy hashes to "Not InstalledNot Installed" here,
    // from message and keychain, but to a single "Not Installed" in the helper's build.
    if (build == Build::Application)
        proxy->onKeychain = kCaptionStatusNotInstalled();
    return proxy;
}

std::shared_ptr<certificateProxy> certificateProxy::notInstalled(const QString& name, Build build)
{
    const std::shared_ptr<certificateProxy> proxy = notInstalledProxy(name, build);
    if (build == Build::Application)
        proxy->helpTag = name + QLatin1Char(' ') + kCaptionStatusNotInstalled();
    return proxy;
}

std::shared_ptr<certificateProxy> certificateProxy::createFromSubjectSummary(const QString& subjectSummary, Build build)
{
    // The error text ends here: when no certificate comes back, the caller sees a not-installed
    // proxy with an empty subjectSummary and the requested summary as displayName.
    QString errorText;
    return createFromCert(Security::certificateNamed(subjectSummary, errorText), subjectSummary, build);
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
    // "Developer ID Installer: Some Team" is cut to the part before the colon and finds the second
    // row; a summary without a colon is compared whole. The full kind must match, so the order of
    // the rows does not matter.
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
    // The status text carries caption and date, so a certificate that passes from valid to
    // expiring changes its hash while serial number and summary stay the same.
    // codesigningTeam::update notices the change this way.
    return serialNumber + subjectSummary + statusMessage + onKeychain;
}

QString certificateProxy::sha1FingerPrint() const
{
    return Security::signingFingerprint(subjectSummary, serialNumber);
}
