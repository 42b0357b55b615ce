// The tests of one signing identity and of the authorities above it, for the
// code signing row and the installer part of the packing row. Their lines land
// on the row of the check that calls them.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/LetterCase.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecurityLookups.h"
#include "shared/signing/certificateProxy.h"

#include "platform/core/RuntimeException.h"

bool kx4CheckingThread::checkCertProxy(const std::shared_ptr<certificateProxy>& identity,
                                       QList<std::shared_ptr<Security::SecCertificate>>& authorities)
{
    const QString function = QStringLiteral("kx4CheckingThread.checkCertProxy");
    if (!identity)
        return false;
    authorities.clear();
    // A role without a certificate has no summary: its caption names it.
    const QString name = identity->subjectSummary.isEmpty() ? identity->displayName : identity->subjectSummary;

    // Several certificates may share a summary (a renewal beside the old
    // one); the serial number picks the one the team filed into the role.
    Security::SecCertificateRef certificate;
    for (const Security::SecCertificateRef& candidate : Security::certificatesNamed(identity->subjectSummary)) {
        if (candidate && Tarnkit::sameText(candidate->serialNumber(), identity->serialNumber)) {
            certificate = candidate;
            break;
        }
        yieldPoint();
    }
    if (!certificate) {
        addError(QStringLiteral("Invalid identity \"") + name + QLatin1Char('"'), identity->statusMessage,
                 FindingLevel::stop, function);
        return false;
    }

    QString reason;
    if (!certificate->evalulateCodesigningUsability(reason)) {
        addError(QStringLiteral("Certificate error \"") + name + QLatin1Char('"'), reason, FindingLevel::stop,
                 function);
        return false;
    }

    if (identity->status() == certificateProxy::statusExpiring) {
        log(function, QStringLiteral("\u26A0\uFE0F ") + identity->subjectSummary + QStringLiteral("; ")
                          + identity->statusMessage);
        addError(QLatin1Char('"') + identity->subjectSummary + QLatin1Char('"'), identity->statusMessage,
                 FindingLevel::caution, function);
    } else {
        log(function, identity->subjectSummary + QStringLiteral("; ") + identity->statusMessage);
        addUIMessageAndCheck(QLatin1Char('"') + identity->subjectSummary + QStringLiteral("\" - ")
                                 + identity->statusMessage,
                             function);
    }

    authorities = certificate->authorityCertificates();
    return true;
}

bool kx4CheckingThread::checkCertAuthorities(const QList<std::shared_ptr<Security::SecCertificate>>& authorities)
{
    const QString function = QStringLiteral("kx4CheckingThread.checkCertAuthorities");
    // The issuer must chain to a further authority; the root above it stands
    // on its own.
    qint64 expectedAuthorities = 1;
    bool failed = false;
    for (const std::shared_ptr<Security::SecCertificate>& authority : authorities) {
        if (!authority)
            throw kx::NilObjectException(QStringLiteral("An authority certificate is missing."));
        QString reason;
        if (authority->evalulateTrustAndAuthority(reason, expectedAuthorities)) {
            const std::optional<kx::DateTime> expiry = authority->expiryDate();
            addUIMessageAndCheck(QLatin1Char('"') + authority->subjectSummary() + QStringLiteral("\" - ")
                                     + (expiry ? Tarnkit::abbreviatedDate(*expiry) : QString()),
                                 function);
        } else {
            addError(QStringLiteral("Certificate error \"") + authority->subjectSummary() + QLatin1Char('"'), reason,
                     FindingLevel::stop, function);
            failed = true;
        }
        --expectedAuthorities;
        yieldPoint();
    }
    return !failed;
}
