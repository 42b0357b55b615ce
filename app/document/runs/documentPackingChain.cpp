// The packing run: the document's packing settings for the source job's
// channel turned into a chain of archive jobs below the source job's row,
// with the notices about what is missing; and the three steps every builder
// of the run takes (a message row, a job row linked behind the chain tail, the
// first job handed to the queue at once when the run asks for that).
#include "app/document/runs/documentRuns.h"

#include "app/progress/rows/documentRunHost.h"

#include "app/controls/small/windowLog.h"

#include "app/controls/views/TWStackView.h"
#include "app/core/services/icons.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/rows/progressMessage.h"
#include "app/progress/rows/progressRow.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/document/DocumentSigningTeam.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/Log.h"

#include "platform/ui/controls/Label.h"

namespace {

// The architectures a format is packed for: each of the application's, or
// one pass for all of them.
QStringList architectureList(dynamicTextReplacement& replacer, bool split)
{
    // Without a split the list holds one empty string rather than nothing: the callers loop over
    // it, so an empty list would make no archive. With a split, the values "arm64 x86_64" give two
    // passes.
    return split ? replacer.architectureValues().split(QLatin1Char(' ')) : QStringList{QString()};
}

} // namespace

// insertionIndex and startNow are this run's own copies, which the builders take by reference:
// each row step moves insertionIndex one down, so rows stack in the order they are made, and the
// first queued job turns startNow off for the rest. replacer must not be null when a zip file or
// an installer is selected.
void documentRuns::addPackingItemsToProgressWithProgressItem(const std::shared_ptr<kxdProgressItem>& sourceJob,
                                                             bool startNow,
                                                             const std::shared_ptr<dynamicTextReplacement>& replacer,
                                                             std::int64_t insertionIndex)
{
    const std::shared_ptr<kestrixDocument> doc = document();
    // Callers hand over the job they found; a pack with nothing found to pack
    // (or a window without a document) makes no run.
    if (!sourceJob || !doc) {
        Tarnkit::log(QStringLiteral("scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem nothing to pack"));
        return;
    }
    // Released on every way out, an exception included. A run that stops
    // early leaves the document on the source job's channel.
    const std::unique_ptr<documentRunTracker> tracker = m_host.startWithMethodName(
        QStringLiteral("scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem"),
        QStringLiteral("finding index for inItem"));
    TWStackView& list = m_host.myProgressList();

    // The index names the row above the next insertion: with the source job at row 2, the first
    // new row becomes row 3. A source job without a row leaves -1, and the first step then inserts
    // at 0.
    if (insertionIndex == -1) {
        for (std::int64_t index = 0; index < list.count; ++index) {
            const auto* row = dynamic_cast<const progressRow*>(list.item(index));
            if (row && row->item() == sourceJob) {
                insertionIndex = index;
                break;
            }
        }
    }

    tracker->setCheckpoint(QStringLiteral("Making sure that we have a format selected"));
    // Kept for the way back at the end. The document has to be on the source job's channel before
    // packing() is called, since the settings read below are meant to be those of that channel.
    const quint64 startingChannel = doc->channel();
    if (sourceJob->channel != doc->channel())
        doc->setChannel(sourceJob->channel);
    const auto packing = doc->packing();
    if (!packing->makeZipFile() && !packing->makeAppleInstaller() && !packing->makeDMGFile()) {
        noArchiveTypeStep(insertionIndex);
        return;
    }

    tracker->setCheckpoint(QStringLiteral("Checking submission account"));
    m_host.sharedLog()->append(QStringLiteral("scriptEditor"),
                     QStringLiteral("Preparing to make packages for ")
                         + kestrixDocument::channelDisplayName(qint64(sourceJob->channel))
                         + QStringLiteral(" with version ") + Tarnkit::infoVersionString()
                         + QStringLiteral(" on macOS ") + Tarnkit::infoOSVersion(),
                     -1);
    const std::shared_ptr<ASAccount> account = ASAccount::findAccountViaID(doc->submission()->appleAccountID());
    // A missing account adds a notice but does not end the run; the builders then receive a null
    // account. Channel 8 gets no notice.
    if (!account && doc->channel() != 8) {
        messageRowStep(insertionIndex,
                       doc->channel() == 2 ? QStringLiteral("Submission account required to send to the Mac App Store")
                                           : QStringLiteral("Submission account required for Notarization"),
                       QStringLiteral("Please select or enter a submission account on the \"Packing\" pane for this "
                                      "application."),
                       icons::note());
    }
    if (account) {
        if (const auto team = doc->codesigning()->team())
            account->notary_TEAM_ID = team->ID();
    }

    QStringList problems;
    // Starts at the source job, so the first archive becomes its follow-up and later ones follow
    // the archive before them.
    std::shared_ptr<kxdProgressItem> chainTail = sourceJob;

    if (packing->makeZipFile()) {
        tracker->setCheckpoint(QStringLiteral("Make some zip files, or maybe just one"));
        // True for a source that is not an application bundle, when there is an account and format
        // 1 includes additional items. Each architecture then takes two calls, first with the
        // account and fullArchive false, then with a null account and fullArchive true, so two
        // architectures make four calls. Otherwise one call per architecture gets the account and
        // fullArchive true.
        const bool notarizationCopy = doc->sourceApp && !doc->sourceApp->isAppBundle() && account
                                      && doc->packingIncludeAdditionalItemsForFormat(1);
        // The mask value 1 stands for zip files and 2 for installers: a mask of 2 makes a single
        // zip pass and splits the installers, 3 splits both.
        for (const QString& architecture : architectureList(*replacer, (packing->universalBinarySplittingFormats() & 1) != 0)) {
            if (notarizationCopy) {
                addPackingItemZipFile(sourceJob, startNow, replacer, insertionIndex, account, problems, chainTail,
                                      false, architecture);
                addPackingItemZipFile(sourceJob, startNow, replacer, insertionIndex, nullptr, problems, chainTail,
                                      true, architecture);
            } else {
                addPackingItemZipFile(sourceJob, startNow, replacer, insertionIndex, account, problems, chainTail,
                                      true, architecture);
            }
        }
    }

    if (packing->makeAppleInstaller()) {
        tracker->setCheckpoint(QStringLiteral("Make an Apple installer"));
        // Channel 2 gets one installer pass even when the mask asks for a split.
        const bool split = (packing->universalBinarySplittingFormats() & 2) != 0 && sourceJob->channel != 2;
        for (const QString& architecture : architectureList(*replacer, split))
            addPackingItemPKGFile(sourceJob, startNow, replacer, insertionIndex, account, chainTail, architecture);
    }

    if (packing->makeDMGFile()) {
        if (addPackingItemDMGFile(sourceJob, startNow, replacer, insertionIndex, account, problems, chainTail,
                                  *tracker))
            return;
    }

    if (doc->channel() != startingChannel)
        doc->setChannel(startingChannel);

    if (!problems.isEmpty()) {
        tracker->setCheckpoint(QStringLiteral("Displaying errors"));
        // join puts the sign only between entries, so the first one gets it separately; two
        // problems become two lines, each led by the sign.
        const QString sign = QStringLiteral("\u26A0\uFE0F ");
        messageRowStep(insertionIndex,
                       QStringLiteral("There were some errors collecting the additional files for the archive"),
                       sign + problems.join(QStringLiteral("\n") + sign), icons::caution());
    }
}

void documentRuns::noArchiveTypeStep(std::int64_t& insertionIndex)
{
    messageRowStep(insertionIndex, QStringLiteral("Please select an archive type on the \"Packing\" page."),
                   QStringLiteral("There are no archive types specified, please select at least one and try again."),
                   icons::caution());
}

void documentRuns::jobEnded(const kxdProgressItem& job)
{
    const std::shared_ptr<kxdProgressItem> wrap = m_wrapWithoutArchiveType.lock();
    // Compared by identity, so news of an archive job or of an older wrap leaves the pending
    // notice in place.
    if (!wrap || wrap.get() != &job)
        return;
    // Cleared before the result is looked at, so a failed wrap uses up the notice too and it
    // cannot appear twice.
    m_wrapWithoutArchiveType.reset();
    if (!job.completedWithoutError())
        return;
    // The row is searched for now because rows may have moved since the wrap was queued; a wrap
    // whose row is gone gets no notice.
    TWStackView& list = m_host.myProgressList();
    for (std::int64_t index = 0; index < list.count; ++index) {
        const auto* row = dynamic_cast<const progressRow*>(list.item(index));
        if (row && row->item() == wrap) {
            noArchiveTypeStep(index);
            return;
        }
    }
}

void documentRuns::messageRowStep(std::int64_t& insertionIndex, const QString& headline, const QString& detail,
                                  kx::ns::Object* icon, const QString& systemLogLine)
{
    auto* row = new progressMessage(QString(), QString(), nullptr);
    row->message()->setText(headline);
    if (!detail.isEmpty())
        row->explaination()->setText(detail);
    row->icon(icon);
    ++insertionIndex;
    if (!systemLogLine.isEmpty())
        Tarnkit::log(systemLogLine);
    m_host.myProgressList().insert(insertionIndex, row, false);
    row->updateHeight();
}

// chainTail must not be null. From source S, adding A and then B links S to A and A to B and
// leaves the tail at B. A follow-up already set on the tail is replaced.
void documentRuns::chainAppendStep(std::int64_t& insertionIndex, std::shared_ptr<kxdProgressItem>& chainTail,
                                   const std::shared_ptr<kxdProgressItem>& job)
{
    auto* row = new progressRow();
    ++insertionIndex;
    m_host.myProgressList().insert(insertionIndex, row, false);
    row->item(job);
    // Link first, then move the tail: the other way round the job would become its own follow-up.
    chainTail->nextJob = job;
    chainTail = job;
}

// Clearing the caller's flag keeps the next builder from queueing a second job of the same chain,
// whose later jobs are reached through nextJob. The wrap's run passes false, because performWrap
// queues the wrap itself as the head.
void documentRuns::startNowStep(bool& startNow, const std::shared_ptr<kxdProgressItem>& job)
{
    if (!startNow)
        return;
    queueJob(job, document());
    startNow = false;
}

void documentRuns::queueJob(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document)
{
    m_jobs.addItem(job, document);
}
