// The installer part of the packing row: installers built on macOS 11 or
// later that will not open on the application's oldest system, and the
// installer signing identity of the channel with the authorities above it.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/certificateProxy.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/core/RuntimeException.h"

namespace {

const QString kPackingPKGFunction = QStringLiteral("kx4CheckingThread.checkPackingPKG");

// The keychain team behind the document's team; none when the team is of
// another kind (no keychain services were registered).
std::shared_ptr<codesigningTeam> keychainTeam(const std::shared_ptr<DocumentSigningTeam>& team)
{
    const auto* adapter = dynamic_cast<const Security::DocumentTeam*>(team.get());
    return adapter ? adapter->team() : nullptr;
}

} // namespace

void kx4CheckingThread::checkPackingPKG()
{
    const std::shared_ptr<kestrixDocument> checked = document();
    const std::shared_ptr<kxdCodeSigning> signing = checked ? checked->codesigning() : nullptr;
    if (!signing)
        throw kx::NilObjectException(QStringLiteral("The document has no code-signing settings."));

    if (Tarnkit::operatingSystemisAtLeastBigSur && checked->channel() == 1) {
        const std::shared_ptr<Foundation::NSMutableDictionary> merged = checked->mergedPlist();
        const QString minimum = merged ? merged->value(QStringLiteral("LSMinimumSystemVersion")).toString() : QString();
        const Foundation::NSOperatingSystemVersion version = Foundation::NSMakeOperatingSystemVersionFromString(minimum);
        if (!Foundation::NSOperatingSystemIsAtLeastVersion(version, 10, 12, 0)) {
            QString shown = minimum.trimmed();
            if (shown.endsWith(QStringLiteral(".0")))
                shown.chop(2);
            addError(QStringLiteral("Installers made on macOS 11 or newer, do not work on Mac OS X 10.11 or lower"),
                     QStringLiteral("The minimum OS is \"Mac OS X ") + shown + QStringLiteral("\". ")
                         + QStringLiteral("Consider using a DMG, Zip file, or macOS 10.15 (or lower) to create signed "
                                          "installers. Only applies to Website distribution."),
                     FindingLevel::caution, kPackingPKGFunction);
        }
    }

    const std::shared_ptr<codesigningTeam> team = keychainTeam(signing->team());
    if (!team) {
        addError(QStringLiteral("Apple Installer will not be signed, and may be unusable."),
                 QStringLiteral("There is no code signing identity set, please select one from the left hand side."),
                 FindingLevel::stop, kPackingPKGFunction);
        codesignPKGSeemsOkay = false;
        return;
    }

    // Website installers are Developer ID installers; the store and the
    // internal release share the store's installer identity.
    const std::shared_ptr<certificateProxy> installer =
        checked->channel() == 1 ? team->developerIDInstaller : team->appStoreInstaller;
    QList<std::shared_ptr<Security::SecCertificate>> authorities;
    const bool usable = checkCertProxy(installer, authorities);
    if (!usable || !checkCertAuthorities(authorities))
        codesignPKGSeemsOkay = false;
}
