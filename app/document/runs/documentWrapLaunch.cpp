// The wrap launch: the wrap job of the source application with its header and
// start line; before it the source's place (never in the Trash), the
// release-folder rule and the destination check; the notices about packing
// and the packing chain behind it; and the look-up of the latest wrapped
// application in the progress list.
#include "app/document/runs/documentRuns.h"

#include "app/document/runs/trashedSource.h"
#include "app/progress/rows/documentRunHost.h"

#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/services/icons.h"
#include "app/core/services/sharedStrings.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"
#include "app/progress/rows/progressRow.h"

#include "shared/document/DocumentDestination.h"
#include "shared/document/ReleaseFolderCheck.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/MessageBoxError.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageDialog.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/windows/Window.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace {

const QString kWrapLogHeading = QStringLiteral("scriptEditor");

// The rule the helper holds as well, checked before any job starts: a release
// folder that is the application, lies inside it, holds it or the document,
// or lies in the Trash is refused in the words of the pre-flight check, with
// no way to go on.
bool refuseReleaseFolder(kestrixDocument& document, QWidget* parent)
{
    // sourceApp is used unchecked here; performWrap has already turned away a document without
    // one.
    const kx::FileItem source = document.sourceApp->file();
    const releaseFolder::Refusal refusal =
        releaseFolder::check(releaseFolder::plan(document, source), source, document.file());
    if (!refusal.refused())
        return false;
    kx::MessageDialog dialog;
    dialog.message = QStringLiteral("Unable to wrap the application");
    dialog.explanation = refusal.message + QLatin1Char(' ') + refusal.advice;
    dialog.icon = kx::MessageDialog::Icon::Stop;
    // The answer is not read: closing the dialog in whatever way still refuses the run.
    kx::ui::Interaction::current()->showMessageDialog(dialog, parent);
    return true;
}

} // namespace

documentRuns::documentRuns(documentRunHost& host, workplace::JobQueue& jobs) : m_host(host), m_jobs(jobs) {}

documentRuns::~documentRuns() = default;

std::shared_ptr<kestrixDocument> documentRuns::document() const
{
    return m_host.document();
}

QString documentRuns::kMessageAutoPackIsDisabled(const QString& language)
{
    return kMessageAutoPackIsDisabledText.text(language);
}

// Runs from checks to rows to the queue. A missing source or one that stops in the Trash check
// returns before the progress list is touched. The release folder and destination are checked
// after the header is in place, so a run stopped there leaves its header but no job row.
void documentRuns::performWrap(bool wrapOnly)
{
    const std::shared_ptr<kestrixDocument> doc = document();
    if (!doc || !doc->sourceApp || doc->sourceApp->file().isNull() || !doc->sourceApp->file().exists()) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to wrap the application"),
                             QStringLiteral("The source application isn't there any more"),
                             QStringLiteral("scriptEditorV4RG2.performWrap"));
        return;
    }
    const trashedSource::Outcome trashed = trashedSource::resolve(*doc);
    if (trashed.kind == trashedSource::Outcome::Kind::Stops) {
        Tarnkit::msgBoxError(QStringLiteral("Unable to wrap the application"), trashed.message + u' ' + trashed.advice,
                             QStringLiteral("scriptEditorV4RG2.performWrap"));
        return;
    }
    // Has to come before the release-folder check and the job fields below, which read the
    // document's source application.
    if (trashed.kind == trashedSource::Outcome::Kind::Replaced)
        m_host.useSourceApplication(trashed.replacement);
    m_host.sharedLog()->resetTimer();
    TWStackView& list = m_host.myProgressList();
    if (!workplace::dontClearProgress())
        list.deleteAllItems();
    const QString channelName = kestrixDocument::channelDisplayName(qint64(doc->channel()));
    progressAddHeader(channelName);
    m_host.sharedLog()->append(kWrapLogHeading,
                     QStringLiteral("Wrap application for ") + channelName + QStringLiteral(" with version ")
                         + Tarnkit::infoVersionString() + QStringLiteral(" on macOS ") + Tarnkit::infoOSVersion(),
                     -1);
    if (trashed.kind == trashedSource::Outcome::Kind::Replaced)
        sayTrashedSourceReplaced(trashed.message);
    // The refusal comes first because it leaves no choice; the user is asked about the destination
    // only when the release folder is accepted.
    if (refuseReleaseFolder(*doc, m_host.window().widget()) || cancelWrap())
        return;

    auto job = std::make_shared<kxdProgressItem>();
    job->identifier = doc->sourceApp->file().name();
    job->bundleIdentifier = doc->identifierForCodesigningAndNotarization();
    job->wrappingAdditionalCommands = doc->wrappingAdditionalCommands;
    const auto version = doc->textReplacer->versionStrings();
    // A version pair of 2.1 and 45 becomes "2.1 (45)".
    job->bundleVersion = version.first + QStringLiteral(" (") + version.second + QStringLiteral(")");
    job->bundleArchitecture = doc->textReplacer->replace(QStringLiteral("$(bundleArch)"), QString());
    // The job keeps its own channel because the window may move to another one later; a packing
    // run switches the document back to this value while it reads the settings.
    job->channel = doc->channel();
    job->setCurrentJob(kxdProgressItem::wrap);

    auto* row = new progressRow();
    list.insert(list.lastIndex + 1, row, false);
    // The packing chain finds its place by comparing each row's item with the job, so the row must
    // hold the job before the chain is built.
    row->item(job);
    m_host.buildPage(5);

    // The chain is made before the wrap starts: the wrap asks it whether the
    // run goes on to submit (the last release then stays until it passed).
    m_wrapWithoutArchiveType.reset();
    if (!wrapOnly) {
        // With Auto-Pack off the run leaves a note and no chain, and it does not register the wrap
        // for the archive-type notice, so jobEnded stays silent.
        if (doc->packing()->autoPackDisabled()) {
            auto* note = new progressMessage(kMessageAutoPackIsDisabled(), QString(), icons::note());
            list.insert(list.lastIndex + 1, note, false);
        } else {
            if (doc->channel() == 1 && !Tarnkit::hasBitSet(doc->codesigning()->hardenRuntime(), doc->channel())) {
                auto* caution = new progressMessage(
                    QStringLiteral("Notarization requires \"Hardened\" to be selected in the \"Code signing\" section."),
                    QString(), icons::caution());
                // Inserted at lastIndex, not one past it, so the caution takes the job row's place
                // and pushes it down: with the header at 0 and the job at 1, the caution lands at
                // 1 and the job moves to 2. It is a warning only; packing still goes ahead.
                list.insert(list.lastIndex, caution, false);
            }
            const auto packing = doc->packing();
            // The chain gets -1 so that it looks up the job's row, which the caution may have
            // moved, and false because the wrap is queued below and leads the chain. With no
            // archive type the wrap is only remembered, through a weak pointer that does not keep
            // it alive, until jobEnded decides on the notice.
            if (packing->makeZipFile() || packing->makeAppleInstaller() || packing->makeDMGFile())
                addPackingItemsToProgressWithProgressItem(job, false, doc->textReplacer, -1);
            else
                m_wrapWithoutArchiveType = job;
        }
    }
    // Queued last, so that the follow-up jobs and the remembered wrap are in place before the
    // queue can start the job or report its end.
    queueJob(job, doc);
    m_host.rowProgress().setVisible(true);
}

// The sentence arrives without its full stop, which is added for both the row and the log. Called
// right after the header is inserted and before the job row, which puts the note between them.
void documentRuns::sayTrashedSourceReplaced(const QString& sentence)
{
    TWStackView& list = m_host.myProgressList();
    list.insert(list.lastIndex + 1, new progressMessage(sentence + u'.', QString(), icons::caution()), false);
    m_host.sharedLog()->append(kWrapLogHeading, sentence + u'.', -1);
}

void documentRuns::progressAddHeader(const QString& caption)
{
    auto* header = new progressHeader();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kx::Clock::current().wallMilliseconds());
    const QLocale locale;
    header->leftCaption()->setText(locale.toString(now.date(), QLocale::LongFormat) + QStringLiteral(" at ")
                                   + locale.toString(now.time(), QLocale::LongFormat));
    header->rightCaption()->setText(caption);
    // Index 0 holds even when earlier rows were kept, so the newest header is on top.
    m_host.myProgressList().insert(0, header, false);
}

// False means the wrap may go on: there is no document, the destination is not a folder, the check
// found nothing to ask about, or the user accepted the folder.
bool documentRuns::cancelWrap()
{
    const std::shared_ptr<kestrixDocument> doc = document();
    if (!doc)
        return false;
    const DocumentDestination destination = DocumentDestination::of(*doc);
    if (!destination.toFolder())
        return false;
    int level = 0;
    QString finding;
    // A blank or unreadable path has no folder to examine, so it gets level 2 directly; otherwise
    // destinationCheck supplies both the level and the finding.
    if (destination.pathForm() == DocumentDestination::PathForm::Blank) {
        level = 2;
        finding = QStringLiteral("Destination folder is blank");
    } else if (const std::optional<kx::FileItem> folder = destination.chosenFolder()) {
        level = sharedStrings::destinationCheck(*folder, finding);
    } else {
        level = 2;
        finding = QStringLiteral("Destination path is invalid");
    }
    // Only levels 1 and 2 raise the question, and both lead to the same dialog.
    if (level != 1 && level != 2)
        return false;

    kx::MessageDialog dialog;
    dialog.message = QStringLiteral("Checked the destination folder and have some concerns.");
    dialog.explanation = QStringLiteral(
                             "These concerns may or may not cause problems with wrapping. If problems occur, please "
                             "choose a different location in the \"Destination\" section of the \"General\" pane. ")
                         + finding;
    dialog.icon = kx::MessageDialog::Icon::Caution;
    dialog.actionButton = {QStringLiteral("Use folder"), true};
    dialog.cancelButton.visible = true;
    return kx::ui::Interaction::current()->showMessageDialog(dialog, m_host.window().widget())
           == kx::MessageDialog::Button::Cancel;
}

std::shared_ptr<kxdProgressItem> documentRuns::wrappedApplication()
{
    TWStackView& list = m_host.myProgressList();
    for (std::int64_t index = 0; index < list.count; ++index) {
        const auto* row = dynamic_cast<const progressRow*>(list.item(index));
        // Headers and messages fail the cast, and a job without a file has no application to
        // offer.
        if (!row || !row->item() || row->item()->file.isNull())
            continue;
        if (!Tarnkit::sameText(Tarnkit::nameExtension(row->item()->file), QStringLiteral("app")))
            continue;
        // Only these signing and verification errors rule a job out; other errors do not. The
        // search then goes on to the rows below, so an earlier wrap further down can still be
        // returned.
        const auto& errors = row->item()->errors;
        if (std::any_of(errors.begin(), errors.end(),
                        [](const std::shared_ptr<kxErrorObject>& error) { return error && error->saysNotSignedOrNotVerified(); }))
            continue;
        // This is the row's own record, not a copy, so a packing chain built on it is linked to
        // the job shown in the list.
        return row->item();
    }
    return nullptr;
}
