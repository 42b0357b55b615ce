/*
 * Works out what an archive step needs to know before signing: the certificate name to sign with,
 * a warning to show, or both. The installer and disk-image checks differ in their wording and in
 * the function that picks a certificate from the team; both hand these to one shared routine,
 * which fetches the team and sorts the certificate's status into a result. Nothing is cached here,
 * so each check asks the document again.
 */
#include "app/document/runs/documentSigningCertificate.h"

#include "app/core/services/icons.h"

#include "shared/document/kestrixDocument.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/certificateProxy.h"
#include "shared/signing/codesigningTeam.h"

#include <functional>

namespace documentSigningCertificate {

namespace {

const QString kNoIdentity =
    QStringLiteral("There is no code signing identity set, please select one from the left hand side.");

struct wording {
    QString unsignedHeadline;
    QString expiringHeadline;
    QString problemDetail;
};

check checked(kestrixDocument& document, const wording& words,
              const std::function<std::shared_ptr<certificateProxy>(codesigningTeam&)>& role)
{
    check result;
    const std::shared_ptr<codesigningTeam> signingTeam = team(document);
    if (!signingTeam) {
        result.headline = words.unsignedHeadline;
        result.detail = kNoIdentity;
        result.icon = icons::stop();
        return result;
    }
    result.hasTeam = true;
    const std::shared_ptr<certificateProxy> certificate = role(*signingTeam);
    // A role without a certificate is treated as not installed and so falls to the default case,
    // which keeps the other two cases free to use the pointer.
    const qint64 status = certificate ? certificate->status() : certificateProxy::statusNotInstalled;
    const QString statusMessage = certificate ? certificate->statusMessage : QString();
    switch (status) {
    case certificateProxy::statusValid:
        result.signingIdentifier = certificate->subjectSummary;
        break;
    case certificateProxy::statusExpiring:
        // An expiring certificate still signs: this is the one case that fills both the headline
        // and the signing identifier.
        result.headline = words.expiringHeadline + statusMessage;
        result.icon = icons::caution();
        result.signingIdentifier = certificate->subjectSummary;
        break;
    default:
        result.headline = words.unsignedHeadline;
        result.detail = words.problemDetail + statusMessage;
        result.icon = icons::stop();
        break;
    }
    return result;
}

} // namespace

std::shared_ptr<codesigningTeam> team(kestrixDocument& document)
{
    // A stored team of another type fails the cast and counts as no team, which the checks report
    // as a missing identity.
    const auto stored = std::dynamic_pointer_cast<Security::DocumentTeam>(document.codesigning()->team());
    return stored ? stored->team() : nullptr;
}

check installer(kestrixDocument& document, quint64 channel)
{
    return checked(document,
                   {QStringLiteral("Apple Installer will not be signed, and may be unusable."),
                    QStringLiteral("Installer signing identity "),
                    QStringLiteral("There is a problem with the current installer signing certificate: ")},
                   [channel](codesigningTeam& signingTeam) {
                       // Channel 1 picks the Developer ID role; any other value, 0 included, picks
                       // the App Store one.
                       return channel == 1 ? signingTeam.developerIDInstaller : signingTeam.appStoreInstaller;
                   });
}

check diskImage(kestrixDocument& document)
{
    return checked(document,
                   {QStringLiteral("DMG File will not be signed, and may be unusable."),
                    QStringLiteral("DMG signing identity "),
                    QStringLiteral("There is a problem with the current application signing certificate: ")},
                   [](codesigningTeam& signingTeam) { return signingTeam.developerIDApplication; });
}

} // namespace documentSigningCertificate
