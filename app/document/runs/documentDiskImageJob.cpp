// The disk-image step of a packing run: the chosen disk-image builder must be
// configured (else the whole run stops), the Developer ID Application
// certificate signs the image when it can (else a warning, and the image stays
// unsigned), and one job for the builder joins the chain.
#include "app/document/runs/documentRuns.h"

#include "app/progress/rows/documentRunHost.h"

#include "app/controls/small/windowLog.h"
#include "app/document/runs/documentSigningCertificate.h"

#include "app/core/services/FileTypes1.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileType.h"
#include "shared/kit/UniformTypeIdentifiers.h"

namespace {

// A stored template path names an item only when it is absolute and holds no
// NUL: a relative one would depend on the program's current folder.
bool templateIsValid(const QString& path)
{
    // Trimming serves the blank test only: a path such as " /a" begins with a space and is refused
    // by the next condition.
    if (path.trimmed().isEmpty() || !path.startsWith(QLatin1Char('/')) || path.contains(QChar(u'\0')))
        return false;
    const kx::FileItem item(path);
    if (item.isNull() || !item.exists())
        return false;
    // The item is judged by its type identifier, not by its name. When the template type itself is
    // not available, every path is refused.
    const FileTypes1::FileType* templateType = FileTypes1::DMGCanvasTemplate();
    return templateType && Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {templateType->UTI});
}

} // namespace

// Checks the builder's configuration first, then the certificate, then fills one job and links it
// behind chainTail. True tells the caller to stop the run: a stop row has been put in and no job
// was made, so chainTail and startNow are as they came. False means the job has joined the chain,
// with or without a certificate warning above it. The index, the tail and the start flag are
// references because the steps called here carry them on to the next builder.
bool documentRuns::addPackingItemDMGFile(const std::shared_ptr<kxdProgressItem>& sourceJob, bool& startNow,
                                         const std::shared_ptr<dynamicTextReplacement>& replacer,
                                         std::int64_t& insertionIndex, const std::shared_ptr<ASAccount>& account,
                                         QStringList& problems, std::shared_ptr<kxdProgressItem>& chainTail,
                                         documentRunTracker& tracker)
{
    const std::shared_ptr<kestrixDocument> doc = document();
    const auto packing = doc->packing();
    const auto submission = doc->submission();

    tracker.setCheckpoint(QStringLiteral("Make a DMG File, check configuration"));
    // Whatever is not DMGCanvas is treated as DropDMG, here and again where the job is made, so
    // the configuration tested is that of the builder used.
    const bool dropDMG = packing->DMGGenerator() != kxdPacking::DMGCanvas;
    QString stopHeadline;
    QString stopDetail;
    if (dropDMG) {
        // Only a blank name is refused. Whether DropDMG knows a configuration of that name is not
        // tested here.
        if (packing->DropDMGConfiguration().trimmed().isEmpty()) {
            stopHeadline = QStringLiteral("DropDMG Configuration invalid");
            stopDetail = QStringLiteral("Please select a DropDMG Configuration on the Packing pane. If there are none "
                                        "listed, click on the \"Update\" button to get a list.");
        }
    } else if (!templateIsValid(packing->DMGCanvasTemplate())) {
        stopHeadline = QStringLiteral("DMG Canvas Template invalid");
        stopDetail = QStringLiteral("The path to a DMG Canvas Template is invalid. Please correct on the Packing Pane. "
                                    "Template Path: \"")
                     + packing->DMGCanvasTemplate() + QStringLiteral("\".");
    }
    tracker.setCheckpoint(QStringLiteral("Display a certificate warning if needed"));
    // The headline doubles as the failure flag, so a new configuration test must set it to stop
    // the run. Leaving before the certificate check keeps a certificate warning from appearing
    // beside the stop row.
    if (!stopHeadline.isEmpty()) {
        messageRowStep(insertionIndex, stopHeadline, stopDetail, icons::stop());
        return true;
    }

    const documentSigningCertificate::check certificate = documentSigningCertificate::diskImage(*doc);
    tracker.setCheckpoint(certificate.hasTeam ? QStringLiteral("Validate the code signing certificate")
                                              : QStringLiteral("No team, no code signing"));
    // A warning does not end the step: the job is still made and takes the signing identifier from
    // the same check. The warning row goes in before the job's row and so stands above it.
    if (!certificate.headline.isEmpty()) {
        tracker.setCheckpoint(QStringLiteral("Display cert warning"));
        messageRowStep(insertionIndex, certificate.headline, certificate.detail, certificate.icon,
                       QStringLiteral("scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem adding to progressList"));
    }

    tracker.setCheckpoint(QStringLiteral("Prepare item to add the work queue"));
    // Both builders' jobs are held through their common base, so everything below is filled in
    // once and holds for either.
    std::shared_ptr<kxdProgressArchive> job;
    if (dropDMG) {
        tracker.setCheckpoint(QStringLiteral("Prepare DropDMG item"));
        job = std::make_shared<kxdProgressDropDMG>();
    } else {
        tracker.setCheckpoint(QStringLiteral("Prepare DMG Canvas item"));
        job = std::make_shared<kxdProgressDMGCanvas>();
    }
    job->packingSnapshot = packing->snapshot();

    // Without a source application this is false, and the single-file options are not consulted.
    const bool singleExecutable = doc->sourceApp && !doc->sourceApp->isAppBundle();
    // Paths that cannot be used are reported through the caller's problems list. The texts are
    // replaced with the document's own replacer, not with the one passed in for the package name.
    if (singleExecutable && doc->singleFileOptions()->hasAdditionalItemsToCodesign())
        job->additionalItemsFromCodesign =
            doc->singleFileOptions()->additionalItemsToCodeSignAsRelativePaths(doc->textReplacer.get(), problems);
    if (doc->packingIncludeAdditionalItemsForFormat(4)) {
        // These lines go straight to the window's log because the job has no row yet; the zip
        // builder adds its row first and can print through the job.
        m_host.sharedLog()->append(QStringLiteral("dmg"), QStringLiteral("Begin collecting additional files"), -1);
        job->additionalItemsCollect(*doc, problems);
        m_host.sharedLog()->append(QStringLiteral("dmg"),
                         QStringLiteral("Collected ") + QString::number(job->additionalItems.size())
                             + QStringLiteral(" additional items."),
                         -1);
    }

    tracker.setCheckpoint(QStringLiteral("Add main properties to packing item"));
    job->sourceFile = sourceJob;
    job->identifier = packing->processedPackageName(QStringLiteral("dmg"), replacer.get(), QString());
    job->bundleIdentifier = sourceJob->bundleIdentifier;
    job->bundleVersion = sourceJob->bundleVersion;
    job->channel = sourceJob->channel;
    job->submissionAccount = account;
    job->setCurrentJob(kxdProgressItem::dmg);
    job->completionOptions = submission->options();
    job->completionShellScriptPath = submission->completionShellScriptPath();
    job->signingIdentifier = certificate.signingIdentifier;
    job->submissionLogCompleteAppleResponse = Tarnkit::hasBitSet(submission->options(), 4);
    job->autoSubmit = submission->shouldAutoSubmit();
    job->appleSubmissionExtras = submission->notarizationAdditional();
    // Both conditions must hold: channel 1 with bit 1 set gives a job marked toBeSubmitted, while
    // channel 8 gives an unsuitable one even with the bit set. The status is touched only in the
    // first case.
    job->suitableForSubmission = doc->channel() == 1 && Tarnkit::hasBitSet(doc->codesigning()->hardenRuntime(), 1);
    if (job->suitableForSubmission)
        job->setSubmissionStatus(kxdProgressArchive::toBeSubmitted);
    job->ignoreStaple = singleExecutable;

    tracker.setCheckpoint(QStringLiteral("Create a UI element for this item"));
    // The job is linked only once its settings are complete, so neither its row nor the chain
    // meets a half-filled one.
    chainAppendStep(insertionIndex, chainTail, job);
    if (startNow) {
        tracker.setCheckpoint(QStringLiteral("Start the process"));
        startNowStep(startNow, job);
    }
    return false;
}
