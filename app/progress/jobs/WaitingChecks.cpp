#include "app/progress/jobs/WaitingChecks.h"

#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/jobs/workplace.h"
#include "app/submission/accounts/ASAccount.h"
#include "shared/kit/ReleaseFolder.h"

#include "platform/core/Clock.h"

#include <QFileInfo>
#include <QSet>

namespace workplace {

namespace {

// Records of a held run, other than the one named `except`.
QList<WaitingCheck> othersOfRun(const QString& kept, const QString& except)
{
    QList<WaitingCheck> others;
    if (kept.isEmpty())
        return others;
    for (const WaitingCheck& check : readWaitingChecks().checks)
        if (check.kept == kept && check.name != except)
            others.append(check);
    return others;
}

} // namespace

WaitingCheck waitingCheckOf(const kxdProgressArchive& archive)
{
    WaitingCheck check;
    check.name = archive.submissionRecord;
    check.path = archive.file.nativePath();
    check.receipt = archive.submissionReceipt;
    if (archive.submissionAccount) {
        check.accountID = archive.submissionAccount->ID;
        check.teamID = archive.submissionAccount->notary_TEAM_ID;
    }
    check.notaryTool = archive.submittedViaNotaryTool;
    check.channel = archive.channel;
    check.completionScript = archive.completionShellScriptPath;
    check.completionOptions = archive.completionOptions;
    // The submit job's start, on the wall clock a later start can read; a
    // resumed archive keeps the time its record gave it.
    const kx::Clock& clock = kx::Clock::current();
    check.submittedAt = archive.submittedAt > 0
                            ? archive.submittedAt
                            : clock.wallMilliseconds() - qint64((clock.ticks() - archive.startedTime) * 1000.0 / 60.0);
    if (const auto host = archive.window())
        check.document = host->documentPath();
    const auto& source = archive.sourceFile;
    if (source && !source->releaseTarget.isNull()) {
        check.kept = source->file.parent().nativePath();
        check.application = source->file.nativePath();
        check.release = source->releaseTarget.nativePath();
        check.releaseFolder = source->releaseFolder.isNull() ? QString() : source->releaseFolder.nativePath();
        check.renew = !source->releaseWithheld;
    } else {
        check.release = archive.file.parent().nativePath();
    }
    return check;
}

std::shared_ptr<kxdProgressArchive> resumedCheck(const WaitingCheck& check)
{
    auto record = std::make_shared<kxdProgressArchive>();
    const kx::FileItem file(check.path);
    record->identifier = file.name();
    record->setFilePath(check.path);
    record->file = file;
    record->channel = check.channel;
    record->submissionReceipt = check.receipt;
    record->submissionRecord = check.name;
    record->submittedViaNotaryTool = check.notaryTool;
    record->completionShellScriptPath = check.completionScript;
    record->completionOptions = check.completionOptions;
    record->resumedFromRecord = true;
    record->submittedAt = check.submittedAt;
    // The account is the user's own of that ID; the team is the one the
    // archive was sent for, as this user's run recorded it, else the
    // account's own. Neither comes from a document.
    if (const auto account = check.accountID.isEmpty() ? nullptr : ASAccount::findAccountViaID(check.accountID)) {
        auto copy = std::make_shared<ASAccount>();
        account->cloneTo(*copy);
        if (!check.teamID.isEmpty())
            copy->notary_TEAM_ID = check.teamID;
        record->submissionAccount = copy;
    }
    record->suitableForSubmission = true;
    record->setSubmissionStatus(kxdProgressArchive::submitted);
    record->setCurrentJob(kxdProgressItem::checkStatus);
    return record;
}

void joinHeldRun(const QList<std::shared_ptr<kxdProgressArchive>>& archives, const WaitingCheck& check)
{
    if (archives.isEmpty() || check.kept.isEmpty())
        return;
    auto source = std::make_shared<kxdProgressItem>();
    source->identifier = QFileInfo(check.application).fileName();
    source->setFilePath(check.application);
    source->file = kx::FileItem(check.application);
    source->releaseTarget = kx::FileItem(check.release);
    if (!check.releaseFolder.isEmpty())
        source->releaseFolder = kx::FileItem(check.releaseFolder);
    source->releaseWithheld = !check.renew;
    source->setCurrentJob(kxdProgressItem::wrap);
    source->setCurrentTask(kxdProgressItem::completed);
    // The stand-in speaks in the first archive's row.
    source->setRow(archives.first()->row());
    std::shared_ptr<kxdProgressItem> tail = source;
    for (const auto& archive : archives) {
        archive->sourceFile = source;
        tail->nextJob = archive;
        tail = archive;
    }
}

bool windowHasWaitingChecks(const JobQueue& queue, const kxdProgressWindow* window)
{
    for (const auto& job : queue.items()) {
        const auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job);
        if (!archive || archive->submissionReceipt.isEmpty())
            continue;
        const auto host = archive->window();
        const qint64 task = archive->currentTask();
        if (host && host.get() == window
            && (task == kxdProgressItem::waiting || task == kxdProgressItem::checking || task == kxdProgressItem::stapling))
            return true;
    }
    return false;
}

namespace {
QSet<QString>& resumedNames()
{
    static QSet<QString> names;
    return names;
}
} // namespace

bool waitingCheckResumed(const QString& name)
{
    return resumedNames().contains(name);
}

QList<std::shared_ptr<kxdProgressArchive>> resumeWaitingChecks(
    JobQueue& queue, const std::function<bool(const WaitingCheck&)>& wanted,
    const std::function<void(const std::shared_ptr<kxdProgressArchive>&)>& show)
{
    QList<std::shared_ptr<kxdProgressArchive>> resumed;
    QList<WaitingCheck> taken;
    for (const WaitingCheck& check : readWaitingChecks().checks) {
        bool queued = false;
        for (const auto& job : queue.items())
            if (const auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job))
                queued = queued || archive->submissionRecord == check.name;
        if (queued || waitingCheckResumed(check.name) || !wanted(check))
            continue;
        resumedNames().insert(check.name);
        const auto record = resumedCheck(check);
        if (show)
            show(record);
        resumed.append(record);
        taken.append(check);
    }
    // The archives of one held run are joined behind one stand-in of its wrap.
    QSet<QString> joined;
    for (const WaitingCheck& check : taken) {
        if (check.kept.isEmpty() || joined.contains(check.kept))
            continue;
        joined.insert(check.kept);
        QList<std::shared_ptr<kxdProgressArchive>> run;
        for (qsizetype i = 0; i < taken.size(); ++i)
            if (taken[i].kept == check.kept)
                run.append(resumed[i]);
        joinHeldRun(run, check);
    }
    for (const auto& record : resumed) {
        record->printMessage(QStringLiteral("Submitted before the last close: checking its status again."));
        queue.addItem(record);
    }
    return resumed;
}

void waitingCheckEnded(kxdProgressArchive& archive)
{
    if (archive.submissionRecord.isEmpty())
        return;
    // No verdict (a check that failed for good, a job ended by a close):
    // the record stays, and the next start asks again.
    const qint64 task = archive.currentTask();
    if (!(task == kxdProgressItem::completed || (task == kxdProgressItem::error && !archive.checkFailedForGood)))
        return;
    archive.submissionVerdictHandled = true;
    const auto& source = archive.sourceFile;
    if (source && !source->releaseTarget.isNull())
        return; // the run's settling ends it
    // A stapled archive's completion script is still to be asked about: the
    // answer ends the record (kxdProgressArchive::runCompletion).
    if (task == kxdProgressItem::completed && archive.completionScriptPending())
        return;
    forgetWaitingCheck(archive.submissionRecord);
    archive.submissionRecord.clear();
}

namespace {
// A run that did not pass may still pass later while each archive that did
// not pass is only waiting for a verdict (a check that failed for good, a
// close): one that was refused or never sent fails the run for good, and a
// later start, which resumes only the waiting ones, cannot know of it.
bool runMayStillPass(const kxdProgressItem& source, const QList<std::shared_ptr<kxdProgressArchive>>& archives)
{
    if (source.releaseWithheld || source.file.isNull() || !source.file.exists())
        return false;
    for (const auto& archive : archives)
        if (!archive->completedWithoutError() && (archive->submissionRecord.isEmpty() || archive->submissionVerdictHandled))
            return false;
    return true;
}
} // namespace

void heldRunSettled(const kxdProgressItem& source, const QList<std::shared_ptr<kxdProgressArchive>>& archives,
                    bool renewed)
{
    // Those still waiting are told first, so that a kill between the two
    // steps never leaves them free to renew the release.
    const bool mayStillPass = !renewed && runMayStillPass(source, archives);
    if (!renewed && !mayStillPass) {
        for (WaitingCheck check : othersOfRun(source.file.parent().nativePath(), QString())) {
            bool handled = false;
            for (const auto& archive : archives)
                handled = handled || (archive->submissionRecord == check.name && archive->submissionVerdictHandled);
            if (handled || !check.renew)
                continue;
            check.renew = false;
            (void)storeWaitingCheck(check);
        }
    }
    const QString destination = source.releaseTarget.isNull() ? QString() : source.releaseTarget.parent().nativePath();
    for (const auto& archive : archives) {
        if (!archive->submissionVerdictHandled || archive->submissionRecord.isEmpty())
            continue;
        const QString before = archive->submissionRecord;
        // A run that may still pass keeps the record of a stapled archive
        // whose completion script is still to be asked about: a later start
        // that resumes the others would otherwise renew the release without
        // ever asking about this one.
        if (mayStillPass && archive->completionScriptPending())
            continue;
        // A renewed release's archive whose completion script is still to be
        // asked about keeps a record until the answer, now of the archive
        // where it stays, as a run that held nothing back would have written.
        if (renewed && archive->completionScriptPending() && !destination.isEmpty()
            && Tarnkit::liesInside(archive->file.nativePath(), destination) && archive->file.exists()) {
            WaitingCheck moved = waitingCheckOf(*archive);
            moved.kept.clear();
            moved.application.clear();
            moved.releaseFolder.clear();
            moved.release = archive->file.parent().nativePath();
            moved.renew = true;
            if (const auto stored = storeWaitingCheck(moved); stored) {
                archive->submissionRecord = moved.name;
                if (moved.name != before)
                    forgetWaitingCheck(before);
                continue;
            } else {
                archive->printMessage(QStringLiteral("The record of the submission could not be kept until its "
                                                     "completion script is answered: ")
                                      + stored.error());
            }
        }
        forgetWaitingCheck(before);
        archive->submissionRecord.clear();
    }
}

} // namespace workplace
