// The document window's close: its prompts (busy work, a never-kept
// document, unsaved changes), the end of the window's work, the session log,
// and the failures a close waited for, named at the document's next opening.
#include "app/document/window/scriptEditorV4RG2.h"
#include "app/document/window/documentSaving.h"

#include "shared/bundle/gui/halvaneLight.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/small/taskProgress.h"
#include "app/core/kit/SaveChangesPrompt.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/sharedStrings.h"
#include "app/progress/jobs/WaitingChecks.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/jobs/workplace.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/TemplateStrings.h"

#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/UniformTypes.h"
#include "platform/ui/interaction/Interaction.h"

#include <QFile>

namespace {

// The word the close prompts use for the document kind; empty lets the
// prompt use its own.
QString documentTypeWord()
{
    const FileTypes1::FileType* type = FileTypes1::kestrixDocument();
    return type ? kx::system::uti::description(type->UTI) : QString();
}

// The window's jobs in the queue, with the jobs each hands on to: what a
// close that waits for the window's work waits for.
QList<std::shared_ptr<kxdProgressItem>> awaitedJobs(const workplace::JobQueue& queue, const kxdProgressWindow* window)
{
    QList<std::shared_ptr<kxdProgressItem>> awaited;
    for (const auto& job : queue.items()) {
        const auto host = job->window();
        if (!host || host.get() != window)
            continue;
        for (auto next = job; next && !awaited.contains(next); next = next->nextJob)
            awaited.append(next);
    }
    return awaited;
}

// What a failed line says after the job's name; the rest is the reason.
const QString kFailedWhileWaited = QStringLiteral(" ended in its error while the last close waited for it: ");

// For a job of a run held back from its release that was not renewed: that
// the last release stays as it was, and where the new one waits.
QString releaseKeptText(const kxdProgressItem& job)
{
    const auto& source = job.sourceFile;
    if (!source || source->releaseTarget.isNull() || source->releaseSettled)
        return {};
    const QString destination = u'"' + Tarnkit::shortpath(source->releaseTarget.parent().nativePath()) + u'"';
    const bool hadRelease = !source->releaseFolder.isNull() || source->releaseTarget.exists();
    return QStringLiteral(" The release was not renewed: ")
        + destination + (hadRelease ? QStringLiteral(" keeps the last release as it was") : QStringLiteral(" gets nothing of this run"))
        + QStringLiteral(", and the new \"") + source->file.name() + QStringLiteral("\" and its archives stay in \"")
        + Tarnkit::shortpath(source->file.parent().nativePath()) + QStringLiteral("\".");
}

// One line for each of `jobs` that ended in its error.
QStringList failureLines(const QList<std::shared_ptr<kxdProgressItem>>& jobs)
{
    QStringList lines;
    for (const auto& job : jobs) {
        if (!job->hasErrors() || !job->errors.last())
            continue;
        const QString message = job->errors.last()->message.simplified();
        lines << u'"' + job->identifier + u'"' + kFailedWhileWaited
                + (message.isEmpty() ? QStringLiteral("no reason was given.") : message) + releaseKeptText(*job);
    }
    return lines;
}

// Beside the document's session log, in the user's own Logs folder: the
// failures a close waited for, named once at the document's next opening.
kx::FileItem failuresFileOf(const kx::FileItem& sessionLog)
{
    if (sessionLog.isNull())
        return {};
    return sessionLog.parent().child(Tarnkit::nameWithoutExtension(sessionLog.name()) + QStringLiteral(".failures"));
}

constexpr qint64 kMostFailureBytes = 64 * 1024;

// `bytes` as the file `target` names, beneath its folder held: a link or
// anything but the user's own file at its name is passed over for the next
// free name, and what it leads to stays as it was.
kx::Expected<void> writtenBeneathItsFolder(const kx::FileItem& target, const QByteArray& bytes)
{
    const auto folder = kx::system::HeldFolder::open(target.parent().nativePath());
    if (!folder)
        return kx::unexpected(folder.error());
    const auto written = kx::system::writeOwnFile(folder->descriptor(), target.name(), bytes);
    if (!written)
        return kx::unexpected(written.error());
    if (!written->passedOver.isEmpty())
        Tarnkit::log(QStringLiteral("scriptEditorV4RG2.CancelClose wrote \"") + written->name
                     + QStringLiteral("\" in place of ") + written->passedOver.join(QStringLiteral("; ")));
    return {};
}

} // namespace

void scriptEditorV4RG2::keepFailuresForNextOpening(const QStringList& lines)
{
    const kx::FileItem target = failuresFileOf(m_progress->logFilePreviousSession());
    if (target.isNull())
        return;
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + '\n';
    if (const auto written = writtenBeneathItsFolder(target, text); !written)
        Tarnkit::log(QStringLiteral("scriptEditorV4RG2.CancelClose unable to keep what failed for the next opening: ")
                     + written.error());
}

bool scriptEditorV4RG2::showFailuresOfLastClose()
{
    if (!mdocument || mdocument->file().isNull())
        return false;
    const kx::FileItem kept = failuresFileOf(m_progress->logFilePreviousSession());
    if (kept.isNull() || !kept.exists())
        return false;
    QFile file(kept.nativePath());
    QStringList lines;
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.read(kMostFailureBytes)).split(u'\n', Qt::SkipEmptyParts);
    file.close();
    // Named once: the next opening starts afresh. Removed beneath its
    // folder, held: a link put at the name goes as the link.
    if (const auto folder = kx::system::HeldFolder::open(kept.parent().nativePath()))
        (void)kx::system::removeOwnName(folder->descriptor(), kept.name());
    // The job's name heads the row; the reason is its explanation, which
    // wraps, so a long one is read whole rather than cut at the row's edge.
    for (const QString& line : lines) {
        const QString text = line.simplified();
        const qsizetype at = text.indexOf(kFailedWhileWaited);
        if (at < 0)
            m_progress->addCaution(text, QString());
        else
            m_progress->addCaution(text.left(at) + kFailedWhileWaited.chopped(2) + u'.',
                                   text.mid(at + kFailedWhileWaited.size()));
    }
    return !lines.isEmpty();
}

bool scriptEditorV4RG2::quitWouldAsk() const
{
    if (!mdocument || m_closeAnswered)
        return false;
    return controls().busyIndicator().isBusy() || mdocument->isTransient || mdocument->needsSaving() == 1;
}

bool scriptEditorV4RG2::Event_CancelClose(bool appQuitting)
{
    if (m_notes.status() == 2)
        documentNotesSave();
    if (!mdocument)
        return false;

    // The work is ended only once the close is certain: a Cancel at the save
    // question (or a failed save) keeps the window open, and it must go on
    // working as before, its inventory and checks included.
    bool endWork = false;
    bool deleteRefused = false;
    // What failed while the close waited for the window's work.
    QStringList failedWhileAsked;
    // A close whose fade is under way was answered already: a document the
    // Trash refused is still unkept, and asking about it again would put the
    // question on a faded-out window (a Cancel there would leave it open and
    // invisible).
    if (!m_closeAnswered) {
        if (controls().busyIndicator().isBusy()) {
            kx::MessageDialog busy;
            busy.message = QStringLiteral("Are you sure you want to close \"") + title()
                + QStringLiteral("\" as it's currently busy?");
            // Archives already with the notary are not restarted: each was
            // recorded when it was sent, and the next start asks about it
            // again. The question says so rather than that all starts over,
            // and follows the run while it is up: one that submits (or
            // settles its archives) under it changes what a Close ends.
            busy.explanationNow = [this] {
                if (workplace::windowHasWaitingChecks(jobs(), m_progress.get()))
                    return QStringLiteral(
                        "Closing the document will automatically terminate the tasks that are in progress. Archives "
                        "already submitted are not sent again: they will be checked again at the next start, and "
                        "finished then. Other tasks will need to be restarted from the beginning. You can't undo "
                        "this action.");
                return QStringLiteral(
                    "Closing the document will automatically terminate the tasks that are in progress, they'll need "
                    "to be restarted from the beginning. You can't undo this action.");
            };
            busy.explanation = busy.explanationNow();
            busy.actionButton = {templateStrings::kCaptionClose(), true};
            busy.cancelButton.visible = true;
            // The work may end while the question is up: the question then
            // no longer applies and goes away, and the close goes on with
            // nothing left to end.
            busy.withdrawnWhen = [this] { return !controls().busyIndicator().isBusy(); };
            const QList<std::shared_ptr<kxdProgressItem>> awaited = awaitedJobs(jobs(), m_progress.get());
            const kx::MessageDialog::Button answer = kx::ui::Interaction::current()->showMessageDialog(busy, widget());
            if (answer == kx::MessageDialog::Button::Action)
                endWork = true;
            else if (answer != kx::MessageDialog::Button::None || controls().busyIndicator().isBusy())
                return true;
            else {
                // The close waited for the work, which then ended (a
                // notarization that failed, as well as one that passed): the
                // session's log is kept, and what failed is named at the
                // document's next opening, so the user learns how it ended.
                m_progress->setLastLogNeedsSaving(true);
                failedWhileAsked = failureLines(awaited);
            }
        }

        // Keep (or delete) a document the user never kept; save changes.
        if (!askToKeepChanges(deleteRefused))
            return true;
    }

    if (endWork)
        endWorkForClose();
    // Only once the close is certain: a window kept open shows its rows itself.
    if (!failedWhileAsked.isEmpty())
        keepFailuresForNextOpening(failedWhileAsked);
    if (m_progress->lastLogNeedsSaving() && mdocument)
        writeSessionLog();

    // The fade closes the window again when it ends; that close finds the
    // fade done and the questions answered, and goes through. A document the
    // Trash refused keeps its changes: it was not kept, nor were they dropped.
    if (!appQuitting && controls().closeAnimation().shouldAnimate()) {
        if (!deleteRefused)
            mdocument->setNeedsSaving(0);
        m_closeAnswered = true;
        controls().closeAnimation().animate();
        return true;
    }
    return false;
}

bool scriptEditorV4RG2::askToKeepChanges(bool& deleteRefused)
{
    if (mdocument->isTransient) {
        const kx::MessageDialog keep = Tarnkit::askToSaveChangesPrepareDialog(*this, documentTypeWord(), true);
        switch (kx::ui::Interaction::current()->showMessageDialog(keep, widget())) {
        case kx::MessageDialog::Button::Action:
            return m_saving->performSave(false);
        case kx::MessageDialog::Button::Alternate:
            // A package the Trash refused has been shown to the user; the
            // close goes on with the document still unkept and changed.
            deleteRefused = !deleteTransientDocument();
            return true;
        default:
            return false;
        }
    }
    if (mdocument->needsSaving() == 1) {
        const kx::MessageDialog save = Tarnkit::askToSaveChangesPrepareDialog(*this, documentTypeWord(), false);
        switch (kx::ui::Interaction::current()->showMessageDialog(save, widget())) {
        case kx::MessageDialog::Button::Action:
            return m_saving->performSave(false);
        case kx::MessageDialog::Button::Alternate:
            return true;
        default:
            return false;
        }
    }
    return true;
}

void scriptEditorV4RG2::endWorkForClose()
{
    // What the notary has already was recorded when it was sent, to be
    // asked about again at the next start.
    jobs().killItemsForWindow(m_progress.get());
    m_launcher->stopChecking();
    if (controls().halvaneLight1().isRunning())
        controls().halvaneLight1().terminate();
    m_progress->setLastLogNeedsSaving(true);
    controls().busyIndicator().reset();
}

bool scriptEditorV4RG2::deleteTransientDocument()
{
    const kx::FileItem file = mdocument->file();
    if (!file.isNull() && file.exists()) {
        QString reason;
        if (Tarnkit::moveToTrash(file, reason).isNull()) {
            Tarnkit::msgBoxError(QStringLiteral("There was an error moving the file \"") + file.name()
                                     + QStringLiteral("\" to the ") + sharedStrings::kCaptionTrash(),
                                 reason, QStringLiteral("scriptEditorV4RG2.CancelClose"));
            Tarnkit::showInFinder(file);
            return false;
        }
    }
    mdocument->isTransient = false;
    mdocument->setNeedsSaving(0);
    return true;
}

void scriptEditorV4RG2::writeSessionLog()
{
    const kx::FileItem target = m_progress->logFilePreviousSession();
    if (target.isNull()) {
        Tarnkit::log(QStringLiteral("scriptEditorV4RG2.CancelClose unable to write the log, because we couldn't get a log file."));
        return;
    }
    if (const auto written = writtenBeneathItsFolder(target, m_progress->logAllData().toUtf8()); !written) {
        Tarnkit::log(QStringLiteral("scriptEditorV4RG2.CancelClose unable to write the log to as there was an IOException: ")
                     + written.error());
        return;
    }
    m_progress->setLastLogNeedsSaving(false);
}
