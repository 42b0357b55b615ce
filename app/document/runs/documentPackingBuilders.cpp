// The zip and installer-package builders of a packing run: one archive job
// each, filled from the source job and the document's packing and submission
// settings, shown in its row below the row made last and linked behind the
// chain tail. The installer-package builder first checks the installer
// certificate and puts its warning directly above its job.
#include "app/document/runs/documentRuns.h"

#include "app/progress/rows/documentRunHost.h"
#include "app/document/runs/documentSigningCertificate.h"

#include "app/core/services/icons.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"

// Both builders fill an archive job, link it behind the chain tail, and hand it to the start step
// last. The row index, chain tail and start flag are references, so one builder's changes reach
// the next and the order of calls sets the order of rows and jobs. The zip builder also makes a
// reduced archive, named for notarization only, when fullArchive is false. It collects additional
// files between linking and starting, while the package builder has no such stage and settles
// submission by the source job's channel.
void documentRuns::addPackingItemZipFile(const std::shared_ptr<kxdProgressItem>& sourceJob, bool& startNow,
                                         const std::shared_ptr<dynamicTextReplacement>& replacer,
                                         std::int64_t& insertionIndex, const std::shared_ptr<ASAccount>& account,
                                         QStringList& problems, std::shared_ptr<kxdProgressItem>& chainTail,
                                         bool fullArchive, const QString& architecture)
{
    const std::shared_ptr<kestrixDocument> doc = document();
    const auto packing = doc->packing();
    const auto submission = doc->submission();

    auto job = std::make_shared<kxdProgressArchive>();
    job->sourceFile = sourceJob;
    job->identifier = packing->processedPackageName(QStringLiteral("zip"), replacer.get(), architecture);
    job->bundleIdentifier = sourceJob->bundleIdentifier;
    job->bundleVersion = sourceJob->bundleVersion;
    job->channel = sourceJob->channel;
    job->submissionAccount = account;
    job->setCurrentJob(kxdProgressItem::zip);
    job->forcedArchitecture = architecture;
    job->packingSnapshot = packing->snapshot();
    // Only the full archive gets the completion options and script, so an archive made just for
    // notarization does not carry the user's completion steps.
    if (fullArchive) {
        job->completionOptions = submission->options();
        job->completionShellScriptPath = submission->completionShellScriptPath();
    } else {
        // Replaces the name set above: "App.zip" becomes "App-ForNotarizationOnly.zip", so the two
        // archives of one run do not share a name.
        job->identifier = Tarnkit::nameWithoutExtension(job->identifier) + QStringLiteral("-ForNotarizationOnly.zip");
    }
    // Without an account, or on channel 8, the submission fields keep the values of a new job. On
    // other channels bit 1 alone decides: channel 2 with an account and the bit set is marked for
    // submission, and without the bit it is not.
    if (account && doc->channel() != 8) {
        job->suitableForSubmission = Tarnkit::hasBitSet(doc->codesigning()->hardenRuntime(), 1);
        if (job->suitableForSubmission)
            job->setSubmissionStatus(kxdProgressArchive::toBeSubmitted);
        job->submissionLogCompleteAppleResponse = Tarnkit::hasBitSet(submission->options(), 4);
        job->autoSubmit = submission->shouldAutoSubmit();
        job->appleSubmissionExtras = submission->notarizationAdditional();
    }
    const bool singleExecutable = doc->sourceApp && !doc->sourceApp->isAppBundle();
    job->ignoreStaple = singleExecutable;

    // The row first: the job's lines below reach the window's log through it.
    chainAppendStep(insertionIndex, chainTail, job);

    // This does not depend on fullArchive: the items signed along with a single executable go into
    // the reduced archive too.
    if (singleExecutable && doc->singleFileOptions()->hasAdditionalItemsToCodesign()) {
        QStringList unused;
        job->additionalItemsFromCodesign =
            doc->singleFileOptions()->additionalItemsToCodeSignAsRelativePaths(doc->textReplacer.get(), unused);
    }
    // The document's additional files belong to the full archive only. Problems met while
    // collecting them go back to the caller.
    if (doc->packingIncludeAdditionalItemsForFormat(1) && fullArchive) {
        job->printMessage(QStringLiteral("Begin collecting additional files"));
        job->additionalItemsCollect(*doc, problems);
        job->printMessage(QStringLiteral("Collected ") + QString::number(job->additionalItems.size())
                          + QStringLiteral(" additional items."));
    }
    // Starting comes after collecting, since a job started earlier could pack before its list of
    // additional items is filled.
    startNowStep(startNow, job);
}

// Nothing here stops the run: the method returns no result, and a certificate warning only adds a
// row before the job is made as usual.
void documentRuns::addPackingItemPKGFile(const std::shared_ptr<kxdProgressItem>& sourceJob, bool& startNow,
                                         const std::shared_ptr<dynamicTextReplacement>& replacer,
                                         std::int64_t& insertionIndex, const std::shared_ptr<ASAccount>& account,
                                         std::shared_ptr<kxdProgressItem>& chainTail, const QString& architecture)
{
    const std::shared_ptr<kestrixDocument> doc = document();
    const auto packing = doc->packing();
    const auto submission = doc->submission();

    // The channel comes from the source job, not from the document, and the same value steers the
    // switch below, so certificate and submission settings match.
    const documentSigningCertificate::check certificate = documentSigningCertificate::installer(*doc, sourceJob->channel);
    if (!certificate.headline.isEmpty())
        messageRowStep(insertionIndex, certificate.headline, certificate.detail, certificate.icon,
                       QStringLiteral("scriptEditorV4RG2.addPackingItemPKGFile adding to progressList"));

    auto job = std::make_shared<kxdProgressArchive>();
    job->sourceFile = sourceJob;
    job->identifier = packing->processedPackageName(QStringLiteral("pkg"), replacer.get(), architecture);
    job->forcedArchitecture = architecture;
    job->bundleIdentifier = sourceJob->bundleIdentifier;
    job->bundleVersion = sourceJob->bundleVersion;
    job->channel = sourceJob->channel;
    job->submissionAccount = account;
    job->setCurrentJob(kxdProgressItem::pkg);
    job->completionOptions = submission->options();
    job->completionShellScriptPath = submission->completionShellScriptPath();
    job->signingIdentifier = certificate.signingIdentifier;
    job->autoSubmit = submission->shouldAutoSubmit();
    job->submissionLogCompleteAppleResponse = Tarnkit::hasBitSet(submission->options(), 4);
    job->packingSnapshot = packing->snapshot();

    // Channel 1 depends on the hardened runtime bit, channel 2 is submitted without that
    // condition, and channel 8 never is. A channel not listed keeps the new job's own suitability
    // and status.
    switch (sourceJob->channel) {
    case 1:
        job->suitableForSubmission = Tarnkit::hasBitSet(doc->codesigning()->hardenRuntime(), 1);
        if (job->suitableForSubmission)
            job->setSubmissionStatus(kxdProgressArchive::toBeSubmitted);
        job->appleSubmissionExtras = submission->notarizationAdditional();
        break;
    case 2:
        job->suitableForSubmission = true;
        job->setSubmissionStatus(kxdProgressArchive::toBeSubmitted);
        break;
    case 8:
        job->suitableForSubmission = false;
        // Takes back the account assigned above, so this must stay after that assignment.
        job->submissionAccount = nullptr;
        break;
    default:
        break;
    }

    // Linking follows the switch so that the row and the chain get the job with its final
    // submission status and account.
    chainAppendStep(insertionIndex, chainTail, job);
    startNowStep(startNow, job);
}
