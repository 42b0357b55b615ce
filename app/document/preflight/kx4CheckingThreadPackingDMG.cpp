// The disk-image part of the packing row: whether the chosen disk-image tool
// is installed and recent enough, and, for DMG Canvas, whether the template
// names a template document. The verdict starts from the application signing
// verdict: an image of an application that will not sign is no use either.
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/core/services/FileTypes1.h"

#include "shared/bridge/Bundle.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdPacking.h"
#include "shared/kit/FoundationBundles.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/RadoValue.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"

namespace {

const QString kPackingDMGFunction = QStringLiteral("kx4CheckingThread.checkPackingDMG");

// The major version of a short version text: the leading digits of its first
// blank-separated word, 0 without any. Longer digit runs than any version has
// count as a large number rather than overflowing.
qint64 leadingNumber(const QString& version)
{
    const QString word = version.section(QLatin1Char(' '), 0, 0);
    qsizetype digits = 0;
    while (digits < word.size() && word.at(digits) >= QLatin1Char('0') && word.at(digits) <= QLatin1Char('9'))
        ++digits;
    if (digits == 0)
        return 0;
    if (digits > 9)
        return 999999999;
    return word.left(digits).toLongLong();
}

QString shownPath(const Foundation::Bundle& bundle)
{
    return Tarnkit::prettyPath(Tarnkit::shortpath(bundle.bundlePath()));
}

// Whether the stored path names an existing DMG Canvas template document.
bool templateIsValid(const QString& storedPath)
{
    if (storedPath.trimmed().isEmpty())
        return false;
    const kx::FileItem item(storedPath);
    if (item.isNull() || !item.exists())
        return false;
    const FileTypes1::FileType* templateType = FileTypes1::DMGCanvasTemplate();
    if (!templateType)
        throw kx::NilObjectException(QStringLiteral("The file types are not registered."));
    return Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {templateType->UTI});
}

} // namespace

void kx4CheckingThread::checkPackingDMG()
{
    const std::shared_ptr<kestrixDocument> checked = document();
    const std::shared_ptr<kxdPacking> packing = checked ? checked->packing() : nullptr;
    if (!packing)
        throw kx::NilObjectException(QStringLiteral("The document has no packing settings."));

    // Replaces what the notes of the row said: only the image matters here.
    codesignPKGSeemsOkay = codesignAppSeemsOkay;

    if (packing->DMGGenerator() == kxdPacking::DropDMG) {
        const auto dropDMG = Foundation::NSBundle_withBundleIdentifier(QStringLiteral("com.c-command.DropDMG"));
        if (!dropDMG) {
            addError(QStringLiteral("Unable to find DropDMG"),
                     QStringLiteral("DropDMG does not appear to be installed on this computer, please install it and try "
                                    "again, or select a different option on the \"Packing\" pane."),
                     FindingLevel::stop, kPackingDMGFunction);
            codesignPKGSeemsOkay = false;
            return;
        }
        addUIMessageAndCheck(QStringLiteral("DropDMG ") + Foundation::NSBundle_bundleStringVersion(dropDMG.get())
                                 + QStringLiteral(" at ") + shownPath(*dropDMG),
                             kPackingDMGFunction);
        if (packing->DropDMGConfiguration().trimmed().isEmpty()) {
            addError(QStringLiteral("DropDMG Configuration invalid"),
                     QStringLiteral("Please select a DropDMG Configuration on the Packing pane. If there are none listed, "
                                    "click on the \"Update\" button to get a list."),
                     FindingLevel::stop, kPackingDMGFunction);
            codesignPKGSeemsOkay = false;
        }
        return;
    }

    // Every other value, none included, is DMG Canvas.
    const auto canvas = Foundation::NSBundle_withBundleIdentifier(QStringLiteral("com.araelium.dmgcanvas"));
    if (!canvas) {
        addError(QStringLiteral("Unable to find DMG Canvas"),
                 QStringLiteral("DMG Canvas does not appear to be installed on this computer, please install it and try "
                                "again, or select a different option on the \"Packing\" pane."),
                 FindingLevel::stop, kPackingDMGFunction);
        codesignPKGSeemsOkay = false;
        return;
    }
    const QString shortVersion =
        Tarnkit::RadoValue(canvas->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"))).toString();
    const qint64 major = leadingNumber(shortVersion);
    const QString versionText = Foundation::NSBundle_bundleStringVersion(canvas.get());
    if (major == 0) {
        addError(QStringLiteral("Unable to process the DMG Canvas version number"), QStringLiteral("Sorry"),
                 FindingLevel::note, kPackingDMGFunction);
    } else if (Tarnkit::operatingSystemisAtLeastBigSur && major < 3) {
        addError(QStringLiteral("Big Sur and above requires DMG Canvas 3"),
                 QStringLiteral("Please update to DMG Canvas 3 or newer,  current version of is ") + versionText
                     + QStringLiteral(" at ") + shownPath(*canvas),
                 FindingLevel::stop, kPackingDMGFunction);
        codesignPKGSeemsOkay = false;
    } else {
        addUIMessageAndCheck(QStringLiteral("DMG Canvas ") + versionText + QStringLiteral(" at ") + shownPath(*canvas),
                             kPackingDMGFunction);
    }

    const QString storedTemplate = packing->DMGCanvasTemplate();
    if (!templateIsValid(storedTemplate)) {
        addError(QStringLiteral("DMG Canvas Template invalid"),
                 QStringLiteral("The path to a DMG Canvas Template is invalid. Please correct on the Packing Pane. "
                                "Template Path: \"")
                     + storedTemplate + QStringLiteral("\"."),
                 FindingLevel::stop, kPackingDMGFunction);
        codesignPKGSeemsOkay = false;
    }
}
