// The packing employee's completion: every command it runs ends here, is
// judged by its exit status and moves the job on (the archive into its place,
// a disk image's signature, the chain and the submission).
#include "app/progress/jobs/packingTexts.h"
#include "app/progress/jobs/workplace.h"

#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/PathTexts.h"
#include "shared/signing/signingTools.h"

#include "platform/core/CLocale.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/ExclusiveRename.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace workplace {

using namespace packing;

// currentJob tells which command has just ended, so it must be set before each start. A handler
// either moves the record on, fills in error for the common ending below, or starts a further
// command on this employee, whose end comes back here.
void packingEmployee::Event_Completed()
{
    // Done before the test for termination, so that a terminated run leaves no thinned copy behind
    // either.
    removeThinnedCopy();
    if (isTerminated) {
        if (item)
            item->printMessage(QStringLiteral("Terminated: workplace.packingEmployee.Completed"));
        return;
    }
    // Status and output are taken now because a handler may start the next command on this same
    // object.
    const int status = exitCode();
    const QString output = result();
    if (!item)
        return;
    // Every nonzero status is logged, including the one codesign gives for an unsigned image,
    // which signatureRunEnded takes as an answer and not as a failure.
    if (status != 0) {
        item->printMessage(QStringLiteral("⚠️ Error:   ") + QString::number(status) + QStringLiteral(" \"")
                           + output.trimmed() + QStringLiteral("\"."));
        item->printMessage(QStringLiteral("   Command: ") + command);
    } else if (logSigningCommands() && !output.trimmed().isEmpty()) {
        item->printMessage(output.trimmed());
    }

    std::shared_ptr<kxErrorObject> error;
    switch (currentJob) {
    case checking:
        checkingComplete();
        break;
    case stapling:
        stapleCompleted();
        break;
    case rezipping:
        rezippingEnded(status, output, error);
        break;
    case staplingApplication:
        stapleApplicationCompleted();
        break;
    case makingZip:
    case makingPKG:
    case makingDMG:
        // False means that a codesign command is now running: the employee is still busy, and
        // nothing may be ended or removed yet.
        if (!packingRunEnded(status, output, error))
            return;
        break;
    case checkingDMGSignature:
    case signingDMG:
        if (!signatureRunEnded(status, output, error))
            return;
        break;
    default:
        break;
    }

    if (!error || !item)
        return;
    // Held by a pointer of its own, so the record outlives its removal from the queue whatever
    // becomes of item.
    const auto record = item;
    record->setError(error, QStringLiteral("workplace.packingEmployee.Completed"));
    removeFromQueue(record);
    removeEmployee(this);
    if (m_keepTemporaryFolder) {
        // The archive is complete but could not be swapped in: it stays
        // where the error and the Finder show it.
        return;
    }
    // The program's own staging: nothing in it is the user's, so it is
    // deleted rather than left in the Trash.
    // DropDMG's work folder goes whatever the builder left in it.
    removeTemporaryFolder(tempFile.exists() || m_builderFolder);
}

// With contents set the folder is deleted with everything in it, otherwise only when empty. It
// must be one of the two staging folders this employee holds: the path of tempFile's parent is
// compared with theirs, and a folder that matches neither is left alone.
void packingEmployee::removeTemporaryFolder(bool contents)
{
    if (tempFile.isNull())
        return;
    const QString path = tempFile.parent().nativePath();
    for (const auto* held : {&m_archiveStaging, &stapleStaging}) {
        if (!*held || (*held)->path() != path)
            continue;
        (void)(contents ? (*held)->removeWithContents() : (*held)->removeIfEmpty());
        kx::system::letGoOfRemovedStagingFolders();
        return;
    }
}

// Prepares the folder in which a new archive is built before it replaces the one in the release
// folder. Returns that folder, or a null item with error filled in. Both members are cleared
// first, so a failed attempt cannot leave the holds of an earlier archive for packingRunEnded to
// use.
kx::FileItem packingEmployee::stageArchive(QString& error)
{
    m_releaseFolder.reset();
    m_archiveStaging.reset();
    // When the archive belongs in the destination folder already held, the place is built on that
    // hold; otherwise it is worked out from the archive's path.
    const bool made = m_destinationFolder && m_destinationFolder->path() == item->file.parent().nativePath();
    const kx::Expected<Tarnkit::SavePlace> place = made ? Tarnkit::SavePlace::in(m_destinationFolder, item->file.name())
                                                        : Tarnkit::SavePlace::of(item->file);
    if (!place) {
        error = place.error();
        return {};
    }
    m_archiveStaging = Tarnkit::atomicSaveLocation(*place, error);
    if (!m_archiveStaging)
        return {};
    // Set last, once staging has succeeded: the swap in packingRunEnded needs this folder and the
    // staging folder together.
    m_releaseFolder = place->folder;
    return kx::FileItem(m_archiveStaging->path());
}

// Takes the end of a zip, package or disk image build: swaps the archive into place, refreshes the
// record and advances its task. Returns false only when the signature check of a disk image was
// started; true means this run is over, with error set if it failed.
bool packingEmployee::packingRunEnded(int status, const QString& output, std::shared_ptr<kxErrorObject>& error)
{
    const QString kind = Tarnkit::nameExtension(item->identifier);
    if (status != 0) {
        error = std::make_shared<kxErrorObject>(status, kArchivesHelp,
                                                QStringLiteral("Unable to create ") + kind
                                                    + QStringLiteral(" archive. ") + output,
                                                QString(), item->filePath());
        return true;
    }
    const bool builtByDropDMG = std::dynamic_pointer_cast<kxdProgressDropDMG>(item) != nullptr;
    // DropDMG chooses the name of its image, so the image must first be found and given tempFile's
    // name; the swap below looks for that name.
    if (builtByDropDMG && !tempFile.isNull() && !takeBuilderImage(error))
        return true;
    // Without a tempFile nothing was staged and there is nothing to swap.
    if (!tempFile.isNull()) {
        QString ignored;
        if (m_releaseFolder && m_archiveStaging
            && Tarnkit::atomicSaveReplace(Tarnkit::SavePlace::in(m_releaseFolder, tempFile.name()), *m_archiveStaging,
                                          ignored, true)) {
            // The swap removes only an empty folder; anything a tool left
            // beside its archive goes with the folder.
            removeTemporaryFolder(true);
            item->printMessage(kind + QStringLiteral(" file created, and moved to \"")
                               + Tarnkit::shortpath(item->file.parent().nativePath()) + QStringLiteral("\"."));
        } else {
            // The error carries the staged path, not the destination, because the finished archive
            // is still there. The flag set below makes Event_Completed return before it deletes
            // that folder.
            error = std::make_shared<kxErrorObject>(-3000, kArchivesHelp,
                                                    QStringLiteral("Unable to move item from the temporary folder."),
                                                    QString(), tempFile.nativePath());
            m_keepTemporaryFolder = true;
            Tarnkit::showInFinder(tempFile);
        }
    }
    if (currentJob == makingPKG && Tarnkit::operatingSystemisAtLeastBigSur && item->channel == 1) {
        checkInstallerCompatibility();
    }
    // Done before the error return, so after a failed swap too the record describes what now
    // stands at the destination.
    item->setFilePath(item->file.nativePath());
    item->updateFileInfo();
    if (error)
        return true;

    // The record's own task list decides what follows; the new task is read right after.
    item->incrementTask();
    switch (item->currentTask()) {
    case kxdProgressItem::completed:
    case kxdProgressItem::readyToSubmit:
        completedPacking();
        break;
    case kxdProgressItem::doubleCheck:
        // The reading of the image is finished before codesign starts, so its lines come first in
        // the log. currentJob changes before the start, which sends the end of codesign to
        // signatureRunEnded.
        checkDMGCompatibility();
        currentJob = checkingDMGSignature;
        item->printMessage(QStringLiteral("Checking DMG code signature"));
        startCommand(signingTools::codesignPath,
                     {QStringLiteral("-vvvv"), QStringLiteral("-d"), item->file.nativePath()}, {{0, 1}});
        return false;
    // A cancelled record ignores incrementTask and arrives here still cancelled. Cancelled
    // followers are passed over: if the next job is cancelled and the one after it is not, the
    // latter is queued. If all are cancelled, nothing is queued.
    case kxdProgressItem::cancelled: {
        item->printMessage(QStringLiteral("Cancelled workplace.packingEmployee.Completed ")
                           + QString::number(currentJob));
        auto next = item->nextJob;
        while (next && next->currentTask() == kxdProgressItem::cancelled)
            next = next->nextJob;
        if (next)
            addItem(next);
        removeEmployee(this);
        break;
    }
    default:
        break;
    }
    return true;
}

// DropDMG was told to write in the work folder held since its making: the
// image is the one new regular file there, this user's, with no other name,
// given the archive's name in that folder; the swap into the release folder
// then goes as for every other archive. What the builder printed is never
// taken as a path: a builder could name any file of the user's.
bool packingEmployee::takeBuilderImage(std::shared_ptr<kxErrorObject>& error)
{
    const QString folderPath = tempFile.parent().nativePath();
    // The exact reason goes to the log, while the record's error has a general text and the
    // folder's path. Returning false lets each check below end with one return.
    const auto failed = [&](const QString& why) {
        item->printMessage(QStringLiteral("⚠️ Error:   DropDMG left no disk image to take in \"") + folderPath
                           + QStringLiteral("\": ") + why + QLatin1Char('.'));
        error = std::make_shared<kxErrorObject>(-3000, kArchivesHelp,
                                                QStringLiteral("Unable to move item from the temporary folder."),
                                                QString(), folderPath);
        return false;
    };
    if (!m_builderFolder || !m_builderFolder->isOpen())
        return failed(QStringLiteral("the folder was not held"));
    const kx::system::HeldFolder& folder = *m_builderFolder;
    if (const kx::Expected<void> standing = folder.stillInPlace(); !standing)
        return failed(standing.error());
    const kx::Expected<QStringList> names = folder.entryNames();
    if (!names)
        return failed(names.error());
    // With two or more items there is no telling which is the image, so none is taken.
    if (names->size() != 1)
        return failed(names->isEmpty() ? QStringLiteral("it is empty")
                                       : QStringLiteral("it holds %1 items, not one").arg(names->size()));
    const QString made = names->first();
    struct stat status {};
    // Looked up through the held folder's descriptor, and without following links: a symbolic link
    // is judged as a link and fails the regular file test below.
    if (::fstatat(folder.descriptor(), QFile::encodeName(made).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(kx::systemErrorText(errno));
    if (!S_ISREG(status.st_mode))
        return failed(u'"' + made + QStringLiteral("\" is no regular file"));
    // A second hard link would mean the same content can be reached and changed under another
    // name, even after the swap.
    if (status.st_nlink != 1 || status.st_uid != ::geteuid())
        return failed(u'"' + made + QStringLiteral("\" has other names or is not your own"));
    // Skipped when the name already fits, as the rename refuses a name that is taken. Both names
    // are resolved in the held folder, so the image cannot leave it here.
    if (made != tempFile.name()) {
        const int failure = kx::system::renameWithoutReplacingAt(folder.descriptor(), QFile::encodeName(made),
                                                                  folder.descriptor(), QFile::encodeName(tempFile.name()));
        if (failure != 0)
            return failed(kx::systemErrorText(failure));
    }
    item->printMessage(u'"' + made + QStringLiteral("\" created by DropDMG."));
    return true;
}

// Serves two commands in turn: the check of the image's signature, then, if it had none and an
// identity is set, the signing. Returns false only when the signing was started.
bool packingEmployee::signatureRunEnded(int status, const QString& output, std::shared_ptr<kxErrorObject>& error)
{
    if (currentJob == checkingDMGSignature) {
        if (status == 0) {
            item->incrementTask();
            completedPacking();
            return true;
        }
        if (!item->signingIdentifier.isEmpty()) {
            item->printMessage(QStringLiteral("Code signing the DMG file with \"") + item->signingIdentifier
                               + QStringLiteral("\"."));
            item->displayStatus = QStringLiteral("Code signing DMG file...");
            currentJob = signingDMG;
            startCommand(signingTools::codesignPath,
                         {QStringLiteral("--force"), QStringLiteral("--sign"), item->signingIdentifier,
                          item->file.nativePath()},
                         {{0, 1}, 2});
            return false;
        }
        // Unsigned: never submitted, so finished as it is.
        item->suitableForSubmission = false;
        item->incrementTask();
        completedPacking();
        return true;
    }
    // A failed signing does not undo the image. The record still advances and its follower is
    // still queued, but the image will not be submitted.
    if (status != 0) {
        error = std::make_shared<kxErrorObject>(status, kCodeSigningHelp,
                                                QStringLiteral("Unable to code sign ")
                                                    + Tarnkit::nameExtension(item->identifier)
                                                    + QStringLiteral(" archive. ") + output,
                                                QString(), item->filePath());
        item->suitableForSubmission = false;
    } else {
        item->printMessage(QStringLiteral("DMG successfully code signed"));
    }
    item->incrementTask();
    // The error reaches the record only later, in Event_Completed, so its error list may still be
    // empty here. The argument tells completedPacking of the failure in time, and the archive is
    // not reported as finished.
    completedPacking(!error);
    return true;
}

// Ends the repacking of an archive whose application was stapled. On either failure it returns
// with error set, and Event_Completed ends the job and clears the staging folder.
void packingEmployee::rezippingEnded(int status, const QString& output, std::shared_ptr<kxErrorObject>& error)
{
    if (status != 0) {
        error = std::make_shared<kxErrorObject>(status, kAppleSubmissionHelp,
                                                QStringLiteral("Failed to create archive - ") + output, QString(),
                                                item->filePath());
        return;
    }
    // The new archive was made beside the stapled application; only now does
    // it replace the old one, which goes to the Trash.
    QString moveError;
    if (!moveRezippedArchiveIntoPlace(moveError)) {
        error = std::make_shared<kxErrorObject>(status, kAppleSubmissionHelp,
                                                QStringLiteral("Failed to create archive - ") + moveError, QString(),
                                                item->filePath());
        return;
    }
    item->printMessage(QStringLiteral("Zip file created, done my job, good night."));
    // The folder the stapled application was expanded into is the program's
    // own staging: deleted, not left in the Trash.
    removeTemporaryFolder(true);
    // True means a further step has taken over, so the record must not be closed yet.
    if (stapleApplicationStart())
        return;
    stapledArchiveDone();
}

// The closing steps of a stapled archive. The record is held locally because it is still needed
// after finishedAllJobs, and archiveFinished comes last, when task and queue are already settled.
void packingEmployee::stapledArchiveDone()
{
    const auto record = item;
    record->incrementTask();
    removeFromQueue(record);
    finishedAllJobs(true);
    record->archiveFinished();
}

// Ends the packing and sends the record on. The follower is queued in every case, even after a
// failed signing. Then the record is queued again for submission, reported as finished, or, after
// an error, neither.
void packingEmployee::completedPacking(bool succeeded)
{
    const auto record = item;
    finishedAllJobs(true);
    if (record->nextJob)
        addItem(record->nextJob);
    // All three are needed. An unsigned disk image has suitableForSubmission off, so it is
    // finished at once even with an account and autoSubmit set.
    if (record->suitableForSubmission && record->submissionAccount && record->autoSubmit) {
        // Finished once its ticket is stapled.
        record->setCurrentJob(kxdProgressItem::submit);
        addItem(record);
    } else if (succeeded && record->errors.isEmpty()) {
        record->archiveFinished();
    }
}

// The readable line is kept in command, which Event_Completed logs if the run fails; words only
// shapes that line. The run itself gets program and arguments separately, so paths with spaces
// need no quoting. The result arrives in Event_Completed, so callers set currentJob first and
// return afterwards.
void packingEmployee::startCommand(const QString& program, const QStringList& arguments,
                                   const packing::CommandWords& words)
{
    command = commandLine(program, arguments, words);
    setCommandText(command);
    execute(program, arguments);
}

// For a step that fails before its command runs, when no Event_Completed will follow to report it.
// The error is put on the record before it leaves the queue, and unlike completedPacking this does
// not itself queue the follower.
void packingEmployee::failStart(qint64 code, const QString& type, const QString& message, const QString& filePath,
                                const QString& source)
{
    const auto record = item;
    record->setError(std::make_shared<kxErrorObject>(code, type, message, QString(), filePath), source);
    removeFromQueue(record);
    finishedAllJobs(false);
}

} // namespace workplace
