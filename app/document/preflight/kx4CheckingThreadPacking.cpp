// The packing row: notes when no archive format is chosen or packing is left
// to the user, then the disk-image check before the installer check.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdPacking.h"

#include "platform/core/RuntimeException.h"

// Settles codesignPKGSeemsOkay, the verdict that checkSubmission reads later, and passes disk
// images and installers on to their own checks. The verdict starts as true and either note lowers
// it. checkPackingDMG then overwrites it, starting from the application signing verdict, while
// checkPackingPKG can only lower it.
void kx4CheckingThread::checkPacking()
{
    const std::shared_ptr<kestrixDocument> checked = document();
    const std::shared_ptr<kxdPacking> packing = checked ? checked->packing() : nullptr;
    if (!packing)
        throw kx::NilObjectException(QStringLiteral("The document has no packing settings."));
    const QString function = QStringLiteral("kx4CheckingThread.Run");
    codesignPKGSeemsOkay = true;
    if (!packing->packTheApp()) {
        addError(QStringLiteral("There are no packing formats selected"),
                 QStringLiteral("Kestrix will not create any archives for this application, select \"Packing\" from "
                                "the sidebar and select the desired formats to have Kestrix pack apps for you."),
                 FindingLevel::note, function);
        codesignPKGSeemsOkay = false;
    }
    if (packing->autoPackDisabled()) {
        addError(QStringLiteral("Auto-pack is disabled"),
                 QStringLiteral("To make zip, DMG or PKG files, you'll need to manually select \"Pack\" from the "
                                "action menu in the toolbar."),
                 FindingLevel::note, function);
        codesignPKGSeemsOkay = false;
    }
    // The disk image has to go first: checkPackingDMG assigns the verdict afresh, so after
    // checkPackingPKG it would wipe out a false left by a missing team or an unusable installer
    // certificate.
    if (packing->makeDMGFile())
        checkPackingDMG();
    if (packing->makeAppleInstaller())
        checkPackingPKG();
}
