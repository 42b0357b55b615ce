// The row "codesigning": whether a signing team is chosen, which of its
// identities signs for the document's channel, the channel's sandbox and
// hardened-runtime settings, and whether that identity and the authorities
// above it can sign today.
//
// The team refreshed here is the run's copy of the document's team, the form
// that does not listen on the bus, never the window's: a delivery on the main
// thread would otherwise refill its roles while this thread reads them. Its
// refresh may still announce changed certificates; the bus hands that
// announcement to the main thread, where the window's team of the same
// identifier reads the keychain again, so the sidebar says what this run found.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/BitMasks.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/certificateProxy.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/core/RuntimeException.h"

namespace {

// The keychain team behind the document's team; a team of another kind (no
// keychain services were registered) has no roles to test.
std::shared_ptr<codesigningTeam> keychainTeam(const std::shared_ptr<DocumentSigningTeam>& team)
{
    const auto* adapter = dynamic_cast<const Security::DocumentTeam*>(team.get());
    return adapter ? adapter->team() : nullptr;
}

} // namespace

void kx4CheckingThread::checkCodesigning()
{
    const QString function = QStringLiteral("kx4CheckingThread.checkCodesigning");
    codesignAppSeemsOkay = false;
    QList<std::shared_ptr<Security::SecCertificate>> authorities;

    const std::shared_ptr<kestrixDocument> checked = document();
    const std::shared_ptr<kxdCodeSigning> signing = checked ? checked->codesigning() : nullptr;
    if (!signing)
        throw kx::NilObjectException(QStringLiteral("The document has no code-signing settings."));
    const std::shared_ptr<codesigningTeam> team = keychainTeam(signing->team());
    if (team)
        team->update();
    if (!team) {
        addError(QStringLiteral("No codesigning identity selected"),
                 QStringLiteral("Please select an identity before releasing your application."), FindingLevel::caution,
                 function);
        return;
    }

    const QString confirm = QStringLiteral("Please confirm that this is intentional.");
    switch (checked->channel()) {
    case 1:
        appSigningIdentity = team->developerIDApplication;
        if (Tarnkit::hasBitSet(signing->appSandbox(), 1))
            addError(QStringLiteral("App Sandbox is enabled"), confirm, FindingLevel::note, function);
        if (Tarnkit::hasBitSet(signing->hardenRuntime(), 1))
            log(function, QStringLiteral("Hardened Runtime is enabled"));
        else
            addError(QStringLiteral("Hardened Runtime is disabled"),
                     QStringLiteral("Please confirm that this is intentional, \"Hardened Runtime\" is required for "
                                    "Notarization."),
                     FindingLevel::note, function);
        if (!checked->usesEntitlements())
            addError(QStringLiteral("Entitlements are disabled"), confirm, FindingLevel::note, function);
        break;
    case 8:
        appSigningIdentity = team->appStoreDebugging;
        break;
    default:
        appSigningIdentity = team->appStoreApplication;
        if (Tarnkit::hasBitSet(signing->appSandbox(), 2))
            log(function, QStringLiteral("App Sandbox is enabled"));
        else
            addError(QStringLiteral("App Sandbox is disabled, please confirm."),
                     QStringLiteral("New apps and features updates to the \uF8FF App Store requires the use of the App "
                                    "Sandbox security protocols"),
                     FindingLevel::caution, function);
        break;
    }

    for (const std::shared_ptr<certificateProxy>& passed : team->passedOver(appSigningIdentity))
        log(function, codesigningTeam::passedOverNote(*passed));

    // The authorities are only worth testing above an identity that can sign.
    if (checkCertProxy(appSigningIdentity, authorities) && checkCertAuthorities(authorities))
        codesignAppSeemsOkay = true;
}
