/*
 * Runs Apple's submission tools for one archive at a time over a single shared shell and turns
 * each answer into the job's new state. A start picks the command from the job's channel, tags the
 * shell with the job and its queue, and launches it; the shell's completed signal then leads to
 * the code that reads the answer. An App Store job goes round this loop twice, first to validate
 * and then to upload. Once a job is done, refused or cancelled, the shell goes to the next queued
 * archive, or is released when none waits.
 */
#include "app/progress/jobs/workplaceSubmission.h"

#include "app/progress/jobs/NotaryAnswers.h"
#include "app/progress/jobs/NotaryToolStatus.h"
#include "app/progress/jobs/ToolResults.h"
#include "app/progress/jobs/WaitingChecks.h"
#include "app/progress/jobs/workplace.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accounts/notarizationReceiptMap.h"

#include "shared/document/channelDisplayInfo.h"
#include "shared/kit/ShellWords.h"

#include "platform/core/FileItem.h"
#include "platform/core/RuntimeException.h"

namespace workplace {

// Set by the first start and kept across jobs until no archive waits, so a non-null value means
// the submission slot is taken.
std::shared_ptr<shellWithTag> uploader;

namespace {

// An empty value becomes '' because it would otherwise vanish from the joined line and the words
// after it would seem to shift.
QString word(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("''") : kx::FileItem::shellEscaped(value);
}

QString receiptDisplay(const kxdProgressArchive& job)
{
    // With file "Demo.zip", version 2.1 and architecture arm64 this gives "Demo.zip    2.1;
    // arm64"; without an architecture it ends after the version.
    QString display = job.file.name() + QStringLiteral("    ") + job.bundleVersion;
    if (!job.bundleArchitecture.isEmpty())
        display += QStringLiteral("; ") + job.bundleArchitecture;
    return display;
}

void recordReceipt(kxdProgressArchive& job)
{
    // Held only for this step: with no history window open the file is
    // opened, written and closed here.
    notarizationReceiptMap::sharedDatabase()->addRecord(job.submissionReceipt, receiptDisplay(job));
}

// Used for the message that refuses a channel: 8 gives the developer name, while a number without
// a case, such as 4, is shown as its digits.
QString channelName(quint64 channel)
{
    switch (channel) {
    case 1:
        return channelDisplayInfo::websiteChannelNameLong();
    case 2:
        return channelDisplayInfo::appStoreChannelNameLong();
    case 8:
        return channelDisplayInfo::developerChannelNameLong();
    default:
        return QString::number(channel);
    }
}

void releaseUploader()
{
    if (!uploader)
        return;
    // Disconnected first so that no late signal of the old shell reaches the completion code. The
    // reset may happen inside the shell's own completed signal, which works because its deleter is
    // deleteLater.
    uploader->disconnect();
    uploader.reset();
}

// Starts the first job of the queue waiting for the submission shell, or
// frees the shell.
void passSlotOn(JobQueue& queue)
{
    // A copy of the list, since a start that is refused removes its job from the queue while this
    // loop is still on the stack.
    const auto snapshot = queue.items();
    for (const auto& queued : snapshot) {
        // Jobs already under way or ended have left the queued state, so the one that has just
        // finished is not picked again.
        if (queued->currentTask() != kxdProgressItem::queued)
            continue;
        if (auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(queued)) {
            submitToAppleStart(queue, archive);
            return;
        }
    }
    releaseUploader();
}

// A start that cannot run a command: the job ends in its error and the slot
// passes on as after a finished run.
void refuse(JobQueue& queue, const std::shared_ptr<kxdProgressArchive>& job, const QString& message)
{
    // The job must be out of the queue before the slot passes on, or the search could find it
    // again. Several bad jobs in a row are refused one after another, each call leaving the queue
    // one shorter, so this ends.
    job->setError(submissionErrorRecord(-1, message), QStringLiteral("workplace.submitToAppleStart"));
    queue.removeFromQueue(job);
    passSlotOn(queue);
}

} // namespace

std::shared_ptr<kxErrorObject> submissionErrorRecord(qint64 code, const QString& message)
{
    return std::make_shared<kxErrorObject>(code, kAppleSubmissionHelp, message, QString(), QString());
}

QString ToolInvocation::text() const
{
    // For display only: the tool itself gets the unquoted argument list, and neither the standard
    // input nor the environment is part of this text.
    QStringList words{program};
    for (const QString& argument : arguments)
        words.append(word(argument));
    return words.join(u' ');
}

void ToolInvocation::startIn(kx::Shell& shell) const
{
    // Input and environment are set on every run, even when empty, because the shell is reused and
    // would otherwise carry over the previous job's values. All of it has to precede execute,
    // which launches the tool.
    shell.setStandardInput(standardInput);
    shell.setExtraEnvironment(environment);
    shell.setCommandText(text());
    shell.execute(program, arguments);
}

ToolInvocation notarytoolSubmit(const kxdProgressArchive& job, ASAccount& account)
{
    // Without --password notarytool reads the password from its standard input.
    return {QStringLiteral("xcrun"),
            {QStringLiteral("notarytool"), QStringLiteral("submit"), job.file.nativePath(), QStringLiteral("--apple-id"),
             account.appleID, QStringLiteral("--team-id"), account.notary_TEAM_ID, QStringLiteral("--output-format"),
             QStringLiteral("plist")},
            (account.notary_password() + u'\n').toUtf8(),
            {}};
}

ToolInvocation altoolNotarize(const kxdProgressArchive& job, const ASAccount& account)
{
    QStringList arguments{QStringLiteral("altool"),         QStringLiteral("--notarize-app"), QStringLiteral("-f"),
                          job.file.nativePath(),            QStringLiteral("--primary-bundle-id"), job.bundleIdentifier,
                          QStringLiteral("--output-format"), QStringLiteral("xml")};
    arguments += account.altoolAccountArguments(account.useKeychain);
    if (!job.appleSubmissionExtras.isEmpty()) {
        // Extras are split as a shell would, so "--name value" becomes two arguments; text that
        // cannot be split is passed whole as one argument.
        const auto words = Tarnkit::splitShellWords(job.appleSubmissionExtras);
        arguments += words ? *words : QStringList{job.appleSubmissionExtras};
    }
    // The environment is built with the same useKeychain flag as the account arguments, so a
    // reference in the arguments matches what the child is given.
    return {QStringLiteral("xcrun"), arguments, {}, account.altoolAccountEnvironment(account.useKeychain)};
}

// Both App Store steps share one command and differ only in the flag that `upload` selects.
ToolInvocation altoolAppStore(const kxdProgressArchive& job, const ASAccount& account, bool upload)
{
    QStringList arguments{QStringLiteral("altool"),
                          upload ? QStringLiteral("--upload-app") : QStringLiteral("--validate-app"),
                          QStringLiteral("-f"),
                          job.file.nativePath(),
                          QStringLiteral("-t"),
                          QStringLiteral("osx"),
                          QStringLiteral("--output-format"),
                          QStringLiteral("xml")};
    arguments += account.altoolAccountArguments(account.useKeychain);
    return {QStringLiteral("xcrun"), arguments, {}, account.altoolAccountEnvironment(account.useKeychain)};
}

// Either launches a tool for the job or refuses it, which also moves the slot on. It is called
// again for the same App Store job after validation, and the job's current task tells the two
// calls apart.
void submitToAppleStart(JobQueue& queue, const std::shared_ptr<kxdProgressArchive>& job)
{
    if (!job)
        throw kx::NilObjectException(QStringLiteral("workplace.submitToAppleStart: no job"));
    if (!uploader) {
        // The completion handler can drop the last reference while the shell is still emitting;
        // deleteLater puts the deletion off until the event loop runs again.
        uploader = std::shared_ptr<shellWithTag>(new shellWithTag, [](shellWithTag* shell) { shell->deleteLater(); });
        uploader->setMode(kx::Shell::Mode::Asynchronous);
        shellWithTag* shell = uploader.get();
        // Connected once per shell, not per job. The raw pointer keeps the connection from owning
        // the shell, which would stop it from ever being released.
        QObject::connect(shell, &kx::Shell::completed, shell, [shell] { submitToAppleCompleted(*shell); });
    }
    job->displayStatus.clear();

    const auto account = job->submissionAccount;
    // Checked before the password is fetched, so a job that cannot be submitted causes no keychain
    // lookup.
    if (job->channel != 1 && job->channel != 2)
        return refuse(queue, job, QStringLiteral("Archives of the \"") + channelName(job->channel)
                               + QStringLiteral("\" channel are not submitted to Apple."));
    if (!account)
        return refuse(queue, job, QStringLiteral("No submission account is chosen for this archive."));
    // The commands below expect a loaded password, so an empty one is fetched here and a failed
    // lookup ends the job.
    if (account->appleIDPassword.isEmpty()) {
        QString keychainError;
        if (!account->keychainGet(keychainError)) {
            const QString message = u'"' + account->keychainIdentifier() + QStringLiteral("\" Unable to get password: ")
                + keychainError;
            job->printMessage(message);
            return refuse(queue, job, message);
        }
    }

    const QString quotedName = u'"' + job->file.name() + u'"';
    ToolInvocation invocation;
    if (job->channel == 1) {
        job->setCurrentTask(kxdProgressItem::uploading);
        if (workplace::notaryToolStatus == 2) {
            job->printMessage(QStringLiteral("Uploading ") + quotedName + QStringLiteral(" (") + job->bundleIdentifier
                              + QStringLiteral(") to Apple for Notarization, via notarytool."));
            invocation = notarytoolSubmit(*job, *account);
            // The two tools answer in different shapes, and the completion handler uses this flag
            // to choose how to look for the receipt.
            job->submittedViaNotaryTool = true;
        }
        else {
            job->printMessage(QStringLiteral("Uploading ") + quotedName + QStringLiteral(" (") + job->bundleIdentifier
                              + QStringLiteral(") to Apple for Notarization, via altool."));
            invocation = altoolNotarize(*job, *account);
        }
    }
    else if (job->currentTask() != kxdProgressItem::validating) {
        // First round of an App Store job: setting the task to validating is what sends the next
        // call into the upload branch, and the task list lets incrementTask step from validating
        // to uploading.
        job->setCurrentTask(kxdProgressItem::validating);
        job->tasks = {kxdProgressItem::validating, kxdProgressItem::uploading};
        job->printMessage(QStringLiteral("Validating package with Apple ") + quotedName + QStringLiteral(" (")
                          + job->bundleIdentifier + QStringLiteral(")..."));
        invocation = altoolAppStore(*job, *account, false);
    }
    else {
        // Second round, entered from the completion handler once validation succeeded.
        job->incrementTask();
        job->printMessage(QStringLiteral("Submitting package to Apple ") + job->file.name());
        invocation = altoolAppStore(*job, *account, true);
    }

    if (logSigningCommands())
        job->printMessage(account->obscurePassword(invocation.text()));
    // Both must be set before the launch, as the completion handler learns from them whose answer
    // it holds. The tag also keeps the job alive while the tool runs.
    uploader->tag = job;
    uploader->queue = &queue;
    invocation.startIn(*uploader);
    job->setSubmissionStatus(kxdProgressArchive::submitting);
}

// Sorts out a closed queue and a cancelled job first, then derives at most one error from the
// answer, and finally settles the job's status by error, receipt and channel.
void submitToAppleCompleted(shellWithTag& shell)
{
    const QString output = shell.result();
    const int exitCode = shell.exitCode();
    const NotaryAnswer answer = NotaryAnswer::read(output);
    const auto job = std::dynamic_pointer_cast<kxdProgressArchive>(shell.tag);
    if (!job)
        throw kx::TypeMismatchException(QStringLiteral("workplace.submitToAppleCompleted: the tag is not an archive record"));
    if (!shell.queue) {
        // Its queue was closed while the tool ran: nothing is left to tell.
        job->printMessage(QStringLiteral("Cancelled workplace.submitToAppleCompleted"));
        // With no queue there is no next job to look for, so the shell is freed directly.
        releaseUploader();
        return;
    }
    JobQueue& queue = *shell.queue;
    if (job->currentTask() == kxdProgressItem::cancelled) {
        // Stopped by its cancel, or ended just before it: whatever the tool
        // said, nothing counts as submitted and the next job gets the shell.
        job->printMessage(QStringLiteral("Cancelled workplace.submitToAppleCompleted"));
        job->setSubmissionStatus(kxdProgressArchive::notSubmitted);
        passSlotOn(queue);
        return;
    }
    if (job->submissionLogCompleteAppleResponse)
        job->printMessage(QStringLiteral("workplace.submitToAppleCompleted ") + output);

    std::shared_ptr<kxErrorObject> error;
    // Apple's error list, else the tool's exit code with the unreadable-result text.
    const auto reportedError = [&] {
        std::shared_ptr<kxErrorObject> record;
        if (!answer.productErrors.isEmpty())
            record = extractErrorInformation(*answer.productErrors.first(), kAppleSubmissionHelp);
        return record ? record : submissionErrorRecord(exitCode, kErrorUnableToProcessResult());
    };

    // Tested before the exit code: an answer without any readable dictionary is an error even when
    // the tool exits with 0.
    if (answer.dictionaries.isEmpty())
        error = unreadableAnswerError(answer, output, exitCode, kAppleSubmissionHelp);
    else if (exitCode != 0)
        error = reportedError();
    else if (job->channel == 1 && job->submittedViaNotaryTool) {
        // Messages are collected from all dictionaries, as they become the error text if no
        // receipt turns up.
        QStringList messages;
        for (const auto& dictionary : answer.dictionaries) {
            if (dictionary->hasKey(QStringLiteral("message")))
                messages.append(textValue(*dictionary, QStringLiteral("message")));
            if (dictionary->hasKey(QStringLiteral("id"))) {
                job->submissionReceipt = textValue(*dictionary, QStringLiteral("id"));
                recordReceipt(*job);
                job->incrementTask();
            }
        }
        if (job->submissionReceipt.isEmpty())
            error = submissionErrorRecord(exitCode, messages.join(u'\n'));
    }
    else if (job->channel == 1) {
        // altool nests the receipt under notarization-upload in its success dictionary; without
        // that entry the answer counts as a failure.
        const auto upload = answer.success ? dictionaryValue(*answer.success, QStringLiteral("notarization-upload")) : nullptr;
        if (upload) {
            job->submissionReceipt = textValue(*upload, QStringLiteral("RequestUUID"));
            if (job->submissionReceipt.isEmpty())
                error = submissionErrorRecord(exitCode, QStringLiteral("No receipt issued, Please try later."));
            else {
                recordReceipt(*job);
                job->incrementTask();
            }
        }
        else
            error = reportedError();
    }
    else if (job->channel == 2) {
        if (answer.success) {
            if (job->currentTask() == kxdProgressItem::validating) {
                // Validation passed, so the same job starts its upload at once. Returning here
                // skips passSlotOn, which would give the shell to another archive between the two
                // steps.
                submitToAppleStart(queue, job);
                return;
            }
            job->incrementTask();
            queue.removeFromQueue(job);
            // Uploaded: nothing is stapled to an App Store package.
            job->archiveFinished();
        }
        else
            error = reportedError();
    }

    // A failed job leaves the queue, and the slot still passes on below.
    if (error) {
        job->printMessage(QString::number(exitCode) + u'\t' + output);
        job->setError(error, QStringLiteral("workplace.submitToAppleCompleted"));
        queue.removeFromQueue(job);
        job->setSubmissionStatus(kxdProgressArchive::submissionFailed);
    }
    else if (job->channel != 2 && job->submissionReceipt.trimmed().isEmpty()) {
        // Catches a receipt made only of white space, which the isEmpty checks above let through.
        job->printMessage(QStringLiteral("5\tNo receipt issued, Please try later."));
        job->setError(submissionErrorRecord(exitCode, QStringLiteral("No receipt issued, Please try later.")),
                      QStringLiteral("workplace.submitToAppleCompleted"));
        queue.removeFromQueue(job);
        // Failed like any other: the row offers to submit again.
        job->setSubmissionStatus(kxdProgressArchive::submissionFailed);
    }
    else if (job->channel == 1) {
        job->printMessage(QStringLiteral("submitted to Apple, given receipt \"") + job->submissionReceipt
                          + QStringLiteral("\", now wait for results."));
        // The job stays in the queue here, unlike a failed one, because its verdict is still to
        // come.
        queue.checkingTimerStart();
        // Recorded now, in the user's own state: a quit, a logout or a kill
        // from here on leaves the submission to be asked about at the next start.
        WaitingCheck check = waitingCheckOf(*job);
        // A failed store only adds a warning: the upload itself has succeeded, so the job still
        // becomes submitted.
        if (const auto stored = storeWaitingCheck(check)) {
            job->submissionRecord = check.name;
            job->submissionVerdictHandled = false;
        } else
            job->warningAdd(QStringLiteral("The submission could not be recorded (") + stored.error()
                            + QStringLiteral("): it is not checked again once Kestrix ends."));
        job->setSubmissionStatus(kxdProgressArchive::submitted);
    }
    else {
        // Reached by a finished App Store upload, which has no receipt and has already left the
        // queue.
        job->printMessage(QStringLiteral("submitted to Apple."));
        job->setSubmissionStatus(kxdProgressArchive::submitted);
    }
    passSlotOn(queue);
}

bool cancelSubmission(const std::shared_ptr<kxdProgressItem>& job)
{
    // The tag outlives its run, so both the match and isRunning are needed: the first spares
    // another job's upload, the second rejects one that has already ended.
    if (!uploader || !job || uploader->tag != job || !uploader->isRunning())
        return false;
    // The completion still follows and sees the job cancelled.
    uploader->close();
    return true;
}

SubmissionStarter notarizationClient()
{
    // The shell's mere existence counts as busy, which holds because passSlotOn releases it as
    // soon as no archive waits.
    return {[] { return bool(uploader); },
            [](JobQueue& queue, const std::shared_ptr<kxdProgressArchive>& job) { submitToAppleStart(queue, job); },
            [](const std::shared_ptr<kxdProgressItem>& job) { return cancelSubmission(job); },
            [](const JobQueue& queue) {
                // A closing queue detaches itself so that the completion handler never follows a
                // dangling pointer; a shell working for another queue is left alone.
                if (uploader && uploader->queue == &queue)
                    uploader->queue = nullptr;
            }};
}

} // namespace workplace
