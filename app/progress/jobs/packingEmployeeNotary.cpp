// The packing employee's notarization steps: the status query of a submitted
// archive with the reading of Apple's verdict (and the log of a rejection),
// and the stapling of an accepted archive. The stapler never works on the
// archive itself: it staples a copy (for a zip archive, the application
// expanded from it) in a temporary folder beside the archive, and the result
// replaces the archive only once the stapler has succeeded.

#include "app/progress/jobs/NotaryAnswers.h"
#include "app/progress/jobs/NotaryRemoteLog.h"
#include "app/progress/jobs/ToolResults.h"
#include "app/progress/jobs/ZipArchive.h"
#include "app/progress/jobs/workplace.h"
#include "app/progress/jobs/workplaceEmployees.h"
#include "app/progress/jobs/workplaceSubmission.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/MessageBoxError.h"

#include "platform/system/AtomicReplace.h"
#include "platform/system/HeldMove.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


namespace workplace {

namespace {

constexpr qint64 kChecking = 0;
constexpr qint64 kStapling = 1;
constexpr qint64 kRezipping = 3;
constexpr qint64 kStaplingApplication = 9;
const QString kInfoPlistTail = QStringLiteral("/Contents/Info.plist");

// What a waiting row says while status checks fail and are asked again.
QString kServiceDoesNotAnswer()
{
    return QStringLiteral("Apple's notary service does not answer. It is asked again at the next check...");
}
QString kCheckFailedAsksAgain()
{
    return QStringLiteral("The status check failed. It is asked again at the next check...");
}

bool isZip(const kx::FileItem& file)
{
    return Tarnkit::nameExtension(file.name()).compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0;
}

bool sameText(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The path inside the archive of the main application's Info.plist, found
// as the archive inspector finds it. `opened` tells the two failures apart.
QString mainBundleInfoPlistPath(const kx::FileItem& archive, bool& opened, QString& error)
{
    const auto zip = ZipArchive::open(archive.nativePath());
    opened = bool(zip);
    if (!zip) {
        error = zip.error();
        return {};
    }
    return ZipArchive::mainBundleInfoPlistPath(**zip, error);
}

} // namespace

void packingEmployee::checkingStart()
{
    const auto record = item;
    record->printMessage(QStringLiteral("Checking for Analysis results using receipt: ") + record->submissionReceipt);
    record->setCurrentTask(kxdProgressItem::checking);
    currentJob = kChecking;
    const auto account = record->submissionAccount;
    if (!account) {
        // No verdict was asked for: the archive may be checked again once
        // the account is back.
        record->checkFailedForGood = true;
        record->setError(submissionErrorRecord(-1, QStringLiteral("No submission account is chosen for this archive.")),
                         QStringLiteral("workplace.packingEmployee.checkingStart"));
        removeFromQueue(record);
        removeEmployee(this);
        return;
    }
    // notarytool is given the password itself: a keychain that refuses it
    // is named as such, not left to the service's word of a wrong password.
    // The archive may still be checked again once the keychain gives it.
    if (record->submittedViaNotaryTool && account->useKeychain && account->appleIDPassword.isEmpty()) {
        QString keychainError;
        if (!account->keychainGet(keychainError)) {
            record->checkFailedForGood = true;
            record->setError(submissionErrorRecord(-1, u'"' + account->keychainIdentifier() + QStringLiteral("\" Unable to get password: ")
                                                 + keychainError),
                             QStringLiteral("workplace.packingEmployee.checkingStart"));
            removeFromQueue(record);
            removeEmployee(this);
            return;
        }
    }
    ToolInvocation invocation;
    if (record->submittedViaNotaryTool) {
        invocation = {QStringLiteral("xcrun"),
                      {QStringLiteral("notarytool"), QStringLiteral("info"), record->submissionReceipt,
                       QStringLiteral("--apple-id"), account->appleID, QStringLiteral("--team-id"),
                       account->notary_TEAM_ID, QStringLiteral("--output-format"), QStringLiteral("plist")},
                      (account->notary_password() + u'\n').toUtf8(),
                      {}};
    }
    else {
        QStringList arguments{QStringLiteral("altool"), QStringLiteral("--notarization-info"), record->submissionReceipt,
                              QStringLiteral("--output-format"), QStringLiteral("xml")};
        arguments += account->altoolAccountArguments(account->useKeychain);
        invocation = {QStringLiteral("xcrun"), arguments, {}, account->altoolAccountEnvironment(account->useKeychain)};
    }
    command = invocation.text();
    if (logSigningCommands())
        record->printMessage(account->obscurePassword(command));
    invocation.startIn(*this);
}

void packingEmployee::checkingComplete()
{
    const auto record = item;
    const QString output = result();
    const int status = exitCode();
    const NotaryAnswer answer = NotaryAnswer::read(output);
    record->setCurrentTask(kxdProgressItem::waiting);
    if (record->submissionLogCompleteAppleResponse)
        record->printMessage(QStringLiteral("workplace.packingEmployee.checkingComplete ") + output);

    std::shared_ptr<kxErrorObject> error;
    // The record stays queued while it waits for the next poll, and while
    // the stapler works on it: its window is busy until its ticket is on.
    bool inProgress = false;
    const auto unreadable = [] { return submissionErrorRecord(0, kErrorUnableToProcessResult()); };
    const auto accept = [&](const QString& message) {
        record->printMessage(QStringLiteral("Apple Analysis was successful \"") + message + QStringLiteral("\"."));
        if (record->ignoreStaple) {
            if (!record->tasks.isEmpty())
                record->setCurrentTask(record->tasks.last());
            record->incrementTask();
            record->printMessage(QStringLiteral("Staple ignored as staple only works on application bundles."));
            finishedAllJobs(true);
            removeFromQueue(record);
            record->archiveFinished();
            return;
        }
        record->incrementTask();
        if (record->currentTask() == kxdProgressItem::completed) {
            removeFromQueue(record);
            record->archiveFinished();
        } else if (record->currentTask() == kxdProgressItem::stapling) {
            inProgress = true;
            auto stapler = makePackingEmployee();
            stapler->item = record;
            stapler->stapleStart();
        }
    };

    // A check that brought no verdict (the tool failed, the service was not
    // reached or answered with an error) says nothing of the archive, which
    // the service may well accept: it is asked again at the next poll.
    const bool checkFailed = answer.dictionaries.isEmpty() || status != 0;
    if (answer.dictionaries.isEmpty())
        error = unreadableAnswerError(answer, output, status, kAppleSubmissionHelp);
    else if (status != 0 && answer.productErrors.isEmpty())
        error = submissionErrorRecord(status, kErrorUnableToProcessResult());
    else if (status != 0) {
        error = extractErrorInformation(*answer.productErrors.first(), kAppleSubmissionHelp);
        if (!error)
            error = submissionErrorRecord(status, kErrorUnableToProcessResult());
    }
    else if (record->channel != 1)
        // An answer without a verdict: reported, so the job never waits for good.
        error = unreadable();
    else if (record->submittedViaNotaryTool) {
        bool verdict = false;
        for (const auto& dictionary : answer.dictionaries) {
            if (!dictionary->hasKey(QStringLiteral("status")))
                continue;
            verdict = true;
            const QString verdictText = textValue(*dictionary, QStringLiteral("status"));
            const QString message = textValue(*dictionary, QStringLiteral("message"));
            if (sameText(verdictText, "Accepted"))
                accept(message);
            else if (sameText(verdictText, "In Progress")) {
                record->printMessage(QStringLiteral("Apple Analysis still in progress..."));
                inProgress = true;
            }
            else
                error = collectNotaryLog(verdictText, message);
        }
        if (!verdict)
            error = unreadable();
    }
    else if (!answer.success)
        error = unreadable();
    else {
        const auto info = dictionaryValue(*answer.success, QStringLiteral("notarization-info"));
        if (!info) {
            const QString successMessage = textValue(*answer.success, QStringLiteral("success-message"));
            error = extractErrorInformation(*answer.success, kAppleSubmissionHelp);
            if (!error)
                error = successMessage.isEmpty() ? unreadable() : submissionErrorRecord(0, successMessage);
        }
        else {
            QString verdictText = textValue(*info, QStringLiteral("Status"));
            if (verdictText.isEmpty())
                verdictText = QStringLiteral("failed_to_get");
            const qint64 code = integerValue(*info, QStringLiteral("Status Code"));
            if (sameText(verdictText, "failed_to_get"))
                error = submissionErrorRecord(code, QStringLiteral("Failed to get the status of analysis"));
            else if (sameText(verdictText, "in progress")) {
                record->printMessage(QStringLiteral("Apple Analysis still in progress..."));
                inProgress = true;
            }
            else if (sameText(verdictText, "success"))
                accept(textValue(*answer.success, QStringLiteral("success-message")));
            else {
                if (hasValue(*info, QStringLiteral("Status Message")))
                    verdictText = textValue(*info, QStringLiteral("Status Message"));
                error = sameText(verdictText, "Package Invalid")
                    ? submissionErrorRecord(code, QStringLiteral("Invalid package, see log as to why"))
                    : submissionErrorRecord(code, kErrorUnableToProcessResult());
            }
            if (!sameText(verdictText, "success") && hasValue(*info, QStringLiteral("LogFileURL")))
                fetchRemoteLog(record, textValue(*info, QStringLiteral("LogFileURL")));
        }
    }

    if (error) {
        if (!record->submissionLogCompleteAppleResponse)
            record->printMessage(QStringLiteral("workplace.packingEmployee.checkingComplete ") + output);
        if (checkFailed && ++record->failedChecks < kxdProgressArchive::kFailedChecksBeforeError) {
            record->printMessage(QStringLiteral("The status check failed: ") + error->message
                                 + QStringLiteral(" It is asked again at the next check."));
            // The row says so from the first failure, not only the log.
            record->displayStatus = serviceDidNotAnswer(output) ? kServiceDoesNotAnswer() : kCheckFailedAsksAgain();
            record->update();
            finishedAllJobs(false);
            return;
        }
        // Several checks in a row failed: an error, whose row offers to
        // check again; a verdict is an error at once.
        record->checkFailedForGood = checkFailed;
        record->failedChecks = 0;
        record->setError(error, QStringLiteral("workplace.packingEmployee.checkingComplete"));
        removeFromQueue(record);
        removeEmployee(this);
    }
    else {
        record->failedChecks = 0;
        if (record->displayStatus == kServiceDoesNotAnswer() || record->displayStatus == kCheckFailedAsksAgain()) {
            record->displayStatus.clear();
            record->update();
        }
        finishedAllJobs(!inProgress);
    }
}

std::shared_ptr<kxErrorObject> packingEmployee::collectNotaryLog(const QString& verdict, const QString& message)
{
    const auto record = item;
    const QString prefix = QStringLiteral("Unknown status: \"") + verdict + QStringLiteral("\". With message \"") + message
        + QStringLiteral("\".");
    record->printMessage(prefix + QStringLiteral(" Collecting report from Apple."));
    const auto account = record->submissionAccount;
    if (!account)
        return submissionErrorRecord(0, prefix + QStringLiteral(" Unable to collect more information"));
    const ToolInvocation invocation{QStringLiteral("xcrun"),
                                    {QStringLiteral("notarytool"), QStringLiteral("log"), record->submissionReceipt,
                                     QStringLiteral("--apple-id"), account->appleID, QStringLiteral("--team-id"),
                                     account->notary_TEAM_ID, QStringLiteral("--output-format"), QStringLiteral("json")},
                                    (account->notary_password() + u'\n').toUtf8(),
                                    {}};
    // The log is JSON on standard output; the tool's remarks stay out of it.
    kx::Shell shell;
    shell.setOutput(kx::Shell::Output::Separate);
    invocation.startIn(shell);
    if (shell.exitCode() != 0)
        return submissionErrorRecord(0, prefix + QStringLiteral(" Unable to collect more information"));
    const QString text = shell.result();
    record->printMessage(text);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return submissionErrorRecord(0, QStringLiteral("An error occurred, please see the wrapping log for details."));
    const QJsonObject log = document.object();
    const QString summary = log.value(QStringLiteral("statusSummary")).isString()
        ? log.value(QStringLiteral("statusSummary")).toString()
        : QStringLiteral("unknown error occurred");
    QStringList lines;
    // The log gives no code of its own for an issue ("code" is null): its
    // message is what advice is found by.
    QStringList messages;
    if (log.contains(QStringLiteral("issues"))) {
        lines.append(summary);
        // null (and anything but a list) holds no issues.
        for (const QJsonValue& issue : log.value(QStringLiteral("issues")).toArray()) {
            const QJsonObject object = issue.toObject();
            const auto part = [&](const char* key) {
                const QJsonValue value = object.value(QLatin1String(key));
                return value.isString() ? value.toString() : QStringLiteral("Unknown");
            };
            if (const QJsonValue message = object.value(QStringLiteral("message")); message.isString())
                messages.append(message.toString());
            lines.append(QStringLiteral("• ") + part("message") + QStringLiteral(" \"") + part("path") + QStringLiteral("\"."));
        }
    }
    else
        lines.append(summary + QStringLiteral(", please see the wrapping log for details."));
    auto error = submissionErrorRecord(log.value(QStringLiteral("statusCode")).toInteger(0), lines.join(u'\n'));
    error->resolution = adviceForLogIssues(messages);
    return error;
}

void packingEmployee::stapleStart()
{
    const auto record = item;
    // A start that cannot run the stapler ends the job, so the queue does not
    // keep it (and its employee) for good.
    const auto endEarly = [&](const QString& message, bool removeStaging) {
        if (removeStaging && stapleStaging) {
            (void)stapleStaging->removeWithContents();
            kx::system::letGoOfRemovedStagingFolders();
        }
        record->setError(submissionErrorRecord(-1, message), QStringLiteral("workplace.packingEmployee.stapleStart"));
        removeFromQueue(record);
        finishedAllJobs(true);
    };

    // The release's folder is held from here on, and the staging folder is
    // made for it on its volume and held too: the stapled copy goes back from
    // the one into the other beneath their descriptors, never by a path
    // looked up again after the stapler ran.
    auto release = kx::system::HeldFolder::open(record->file.parent().nativePath());
    if (!release) {
        const QString message = QStringLiteral("Unable to Staple \"") + record->file.name()
                                + QStringLiteral("\" as its folder cannot be used: ") + release.error();
        record->printMessage(message);
        return endEarly(message, false);
    }
    stapleRelease = std::make_shared<kx::system::HeldFolder>(std::move(*release));
    QString error;
    stapleStaging = Tarnkit::atomicSaveLocation(Tarnkit::SavePlace::in(stapleRelease, record->file.name()), error);
    const kx::FileItem folder = stapleStaging ? kx::FileItem(stapleStaging->path()) : kx::FileItem();
    if (folder.isNull() || !folder.isFolder()) {
        const QString message = QStringLiteral("Unable to Staple as we can't create a temporary file");
        Tarnkit::msgBoxError(message,
                             QStringLiteral("We use a temporary file incase Stapler goes wrong (which it has done), but "
                                            "we're getting an error from the OS \"")
                                 + error + QStringLiteral("\"."),
                             QStringLiteral("workplace.packingEmployee.stapleStart"));
        return endEarly(message, false);
    }
    record->setCurrentTask(kxdProgressItem::stapling);

    QString stapleTarget;
    if (!isZip(record->file)) {
        tempFile = folder.child(record->file.name());
        // An application is a folder: ditto copies it whole, as it does a file.
        QString copyError;
        if (!Tarnkit::copyFolderitemTo(record->file, tempFile, QString(), copyError)) {
            record->printMessage(QStringLiteral("Failed to copy the file to staple: ") + copyError);
            return endEarly(QStringLiteral("Unable to Staple \"") + record->file.name()
                                + QStringLiteral("\" as we couldn't copy it: ") + copyError.trimmed(),
                            true);
        }
        stapleTarget = tempFile.nativePath();
    }
    else {
        bool opened = false;
        QString zipError;
        const QString infoPath = mainBundleInfoPlistPath(record->file, opened, zipError);
        if (infoPath.isEmpty()) {
            const QString name = u'"' + record->file.name() + u'"';
            const QString message = opened
                ? QStringLiteral("Unable to Staple ") + name + QStringLiteral(" as we can't find an application in the Zip File")
                : QStringLiteral("Unable to Staple ") + name + QStringLiteral(" as we couldn't open the Zip File");
            record->printMessage((opened ? QStringLiteral("Failed to find the application in the zip file: ")
                                         : QStringLiteral("Failed to read the Zip file: "))
                                 + zipError);
            Tarnkit::msgBoxError(message, zipError, QStringLiteral("workplace.packingEmployee.stapleStart"), record->file);
            return endEarly(message, true);
        }
        // The whole archive is expanded into a folder of its own, which is
        // zipped anew as it stands: every entry beside the application
        // (a read-me, a licence) stays in the stapled archive.
        tempFile = folder.child(QStringLiteral("expanded"));
        if (!tempFile.createFolderIn(stapleStaging->descriptor()))
            return endEarly(QStringLiteral("Unable to Staple as we can't create a temporary file"), true);
        record->printMessage(QStringLiteral("Expanding Zip Archive to ") + tempFile.nativePath());
        kx::Shell expander;
        const auto expanded = expander.run(QStringLiteral("/usr/bin/ditto"),
                                           {QStringLiteral("-xk"), QStringLiteral("--noqtn"), record->file.nativePath(),
                                            tempFile.nativePath()});
        if (expanded.exitCode != 0) {
            record->printMessage(QStringLiteral("Failed to expand Zip file"));
            record->setError(submissionErrorRecord(expanded.exitCode, expanded.output),
                             QStringLiteral("workplace.packingEmployee.stapleStart"));
            removeFromQueue(record);
            finishedAllJobs(true);
            return;
        }
        stapleTarget = tempFile.nativePath() + u'/' + infoPath.chopped(kInfoPlistTail.size());
    }
    currentJob = kStapling;
    m_stapleTarget = stapleTarget;
    record->printMessage(QStringLiteral("Stapling the ticket to \"") + stapleTarget + QStringLiteral("\"..."));
    const ToolInvocation invocation{QStringLiteral("xcrun"),
                                    {QStringLiteral("stapler"), QStringLiteral("staple"), QStringLiteral("-v"), stapleTarget},
                                    {},
                                    {}};
    command = invocation.text();
    invocation.startIn(*this);
}

void packingEmployee::stapleCompleted()
{
    const auto record = item;
    const int status = exitCode();
    const QString output = result();
    if (status != 0) {
        // The stapler worked on a copy in a temporary folder: the user reads
        // the path of their own file, not of the copy.
        QString shown = output;
        if (!m_stapleTarget.isEmpty())
            shown.replace(m_stapleTarget, record->file.nativePath());
        if (!tempFile.isNull())
            shown.replace(tempFile.parent().nativePath(), record->file.parent().nativePath());
        record->setError(submissionErrorRecord(status, shown), QStringLiteral("workplace.packingEmployee.stapleCompleted"));
        removeFromQueue(record);
        finishedAllJobs(true);
        return;
    }
    record->stapled = true;
    record->printMessage(QStringLiteral("Staple appeared to work, now we clean up."));
    if (record->submissionLogCompleteAppleResponse)
        record->printMessage(QStringLiteral("workplace.packingEmployee.stapleCompleted ") + output);

    if (isZip(record->file)) {
        // Made beside the stapled application; the archive in place stays as
        // it is until the new one has been made.
        record->printMessage(QStringLiteral("Re-archiving \"") + tempFile.nativePath() + QStringLiteral("\" to \"")
                             + record->file.nativePath() + QStringLiteral("\"..."));
        currentJob = kRezipping;
        // The expanded folder's contents, as the archive held them.
        const ToolInvocation invocation{QStringLiteral("/usr/bin/ditto"),
                                        {QStringLiteral("-ck"), QStringLiteral("--sequesterRsrc"),
                                         QStringLiteral("--noqtn"), tempFile.nativePath(),
                                         rezippedArchive().nativePath()},
                                        {},
                                        {}};
        command = invocation.text();
        invocation.startIn(*this);
        return;
    }

    record->incrementTask();
    QString error;
    if (putStapledInPlace(error)) {
        // The swap left the staging folder empty.
        removeTemporaryFolder(true);
        record->archiveFinished();
    }
    else {
        Tarnkit::msgBoxError(QStringLiteral("Unable to move the stapled file back to the original location."),
                             QStringLiteral("The macOS gave us this error \"") + error
                                 + QStringLiteral("\", instead I'll show you where the stapled file is."),
                             QStringLiteral("workplace.packingEmployee.stapleCompleted"));
        Tarnkit::showInFinder(tempFile);
        record->setFilePath(tempFile.nativePath());
        record->file = tempFile;
    }
    removeFromQueue(record);
    finishedAllJobs(true);
}

kx::FileItem packingEmployee::applicationOnDisk() const
{
    if (!item || !item->sourceFile)
        return {};
    const kx::FileItem application = item->sourceFile->file;
    if (application.isNull() || !application.exists() || !application.isFolder())
        return {};
    // Only the application the archive holds: the stapled copy came out of it.
    if (!m_stapleTarget.isEmpty() && QFileInfo(m_stapleTarget).fileName() != application.name())
        return {};
    return application;
}

bool packingEmployee::stapleApplicationStart()
{
    const kx::FileItem application = applicationOnDisk();
    if (application.isNull())
        return false;
    // Stapled where it is: the stapler adds only the ticket, and writes
    // nothing when the service has none for this code.
    currentJob = kStaplingApplication;
    item->printMessage(QStringLiteral("Stapling the ticket to the application \"") + application.nativePath()
                       + QStringLiteral("\"..."));
    const ToolInvocation invocation{QStringLiteral("xcrun"),
                                    {QStringLiteral("stapler"), QStringLiteral("staple"), QStringLiteral("-v"),
                                     application.nativePath()},
                                    {},
                                    {}};
    command = invocation.text();
    invocation.startIn(*this);
    return true;
}

void packingEmployee::stapleApplicationCompleted()
{
    const auto record = item;
    const kx::FileItem application = applicationOnDisk();
    const QString name = application.isNull() ? record->sourceFile->file.name() : application.name();
    if (exitCode() == 0 && !application.isNull()) {
        record->stapledApplication = application;
        record->printMessage(QStringLiteral("Stapled the ticket to \"") + application.nativePath() + QStringLiteral("\"."));
        if (record->submissionLogCompleteAppleResponse)
            record->printMessage(QStringLiteral("workplace.packingEmployee.stapleApplicationCompleted ") + result());
    }
    else {
        // The archive is notarized and stapled; only the application beside
        // it lacks its ticket, which the user can staple again later. The
        // stapler's first line after the one naming its file says why; its
        // whole answer is in the log already.
        QString reason = QStringLiteral("status ") + QString::number(exitCode());
        for (const QString& line : result().split(u'\n', Qt::SkipEmptyParts)) {
            const QString said = line.trimmed();
            if (!said.isEmpty() && !said.startsWith(QStringLiteral("Processing:"))) {
                reason = said;
                break;
            }
        }
        record->warningAdd(QStringLiteral("The ticket was stapled to ") + record->identifier
                           + QStringLiteral(" only: stapling ") + name + QStringLiteral(" failed: ") + reason
                           + QStringLiteral(" Staple it with Staple Application in its row's action menu."));
    }
    stapledArchiveDone();
}

kx::FileItem packingEmployee::rezippedArchive() const
{
    if (tempFile.isNull() || !item)
        return {};
    return tempFile.parent().child(item->file.name());
}

bool packingEmployee::moveRezippedArchiveIntoPlace(QString& error)
{
    const kx::FileItem made = rezippedArchive();
    if (made.isNull() || !made.exists()) {
        error = QStringLiteral("The new archive was not made.");
        return false;
    }
    // The new archive must hold every file the old one held: one that would
    // lose any (an entry ditto could not expand, or would not zip again) is
    // not swapped in, and the old archive stays as it was.
    if (const QString lost = ZipArchive::entryLost(item->file.nativePath(), made.nativePath()); !lost.isEmpty()) {
        error = lost;
        return false;
    }
    // One step: the destination holds the old archive or the new one, never
    // neither. What was swapped out is the same archive without its ticket:
    // deleted with the staging folder, not left in the Trash.
    QString swapError;
    if (!putStapledInPlace(swapError)) {
        item->printMessage(swapError);
        error = QStringLiteral("The new archive could not be moved into place.");
        return false;
    }
    return true;
}

bool packingEmployee::putStapledInPlace(QString& error)
{
    if (!stapleRelease || !stapleStaging || !item) {
        error = QStringLiteral("the release folder was not held");
        return false;
    }
    const auto placed = kx::system::swapIntoPlace(*stapleStaging, item->file.name(), *stapleRelease);
    if (!placed) {
        error = placed.error();
        return false;
    }
    return true;
}

} // namespace workplace
