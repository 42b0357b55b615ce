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

#include "platform/system/AtomicReplace.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace workplace {

using namespace packing;

namespace {

// The device of an item, or of the folder that would hold it.
dev_t deviceOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : dev_t(-1);
}

} // namespace

void packingEmployee::Event_Completed()
{
    removeThinnedCopy();
    if (isTerminated) {
        if (item)
            item->printMessage(QStringLiteral("Terminated: workplace.packingEmployee.Completed"));
        return;
    }
    const int status = exitCode();
    const QString output = result();
    if (!item)
        return;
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
    const auto record = item;
    record->setError(error, QStringLiteral("workplace.packingEmployee.Completed"));
    removeFromQueue(record);
    removeEmployee(this);
    if (tempFile.isNull())
        return;
    const kx::FileItem folder = tempFile.parent();
    if (m_keepTemporaryFolder) {
        // The archive is complete but could not be swapped in: it stays
        // where the error and the Finder show it.
        return;
    }
    // The program's own staging: nothing in it is the user's, so it is
    // deleted rather than left in the Trash.
    if (tempFile.exists()) {
        kx::system::removeTree(folder.nativePath());
    } else {
        QDir().rmdir(folder.nativePath()); // a tool that failed leaves its folder empty
        kx::system::letGoOfRemovedStagingFolders();
    }
}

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
    if (!tempFile.isNull()) {
        QString ignored;
        if (Tarnkit::atomicSaveReplace(item->file, tempFile, ignored, true)) {
            // The swap removes only an empty folder; anything a tool left
            // beside its archive goes with the folder.
            const kx::FileItem folder = tempFile.parent();
            if (folder.exists())
                Tarnkit::deleteViaNSWorkspace(folder, ignored);
            item->printMessage(kind + QStringLiteral(" file created, and moved to \"")
                               + Tarnkit::shortpath(item->file.parent().nativePath()) + QStringLiteral("\"."));
        } else {
            error = std::make_shared<kxErrorObject>(-3000, kArchivesHelp,
                                                    QStringLiteral("Unable to move item from the temporary folder."),
                                                    QString(), tempFile.nativePath());
            m_keepTemporaryFolder = true;
            Tarnkit::showInFinder(tempFile);
        }
    }
    if (std::dynamic_pointer_cast<kxdProgressDropDMG>(item)) {
        const QString printed = output.trimmed();
        if (printed != item->filePath())
            moveBuilderImage(printed, error);
    } else if (currentJob == makingPKG && Tarnkit::operatingSystemisAtLeastBigSur && item->channel == 1) {
        checkInstallerCompatibility();
    }
    item->setFilePath(item->file.nativePath());
    item->updateFileInfo();
    if (error)
        return true;

    item->incrementTask();
    switch (item->currentTask()) {
    case kxdProgressItem::completed:
    case kxdProgressItem::readyToSubmit:
        completedPacking();
        break;
    case kxdProgressItem::doubleCheck:
        checkDMGCompatibility();
        currentJob = checkingDMGSignature;
        item->printMessage(QStringLiteral("Checking DMG code signature"));
        startCommand(signingTools::codesignPath,
                     {QStringLiteral("-vvvv"), QStringLiteral("-d"), item->file.nativePath()}, {{0, 1}});
        return false;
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

// The DropDMG builder names the image it made on its output. Only an
// existing regular file at an absolute path is taken, and it replaces the
// archive in one step, so a failed move never leaves the job without either.
void packingEmployee::moveBuilderImage(const QString& printed, std::shared_ptr<kxErrorObject>& error)
{
    const auto failed = [&] {
        error = std::make_shared<kxErrorObject>(-3000, kArchivesHelp,
                                                QStringLiteral("Unable to move item from the temporary folder."),
                                                QString(), printed);
    };
    const QFileInfo made(printed);
    if (!QDir::isAbsolutePath(printed) || made.isSymLink() || !made.isFile()) {
        failed();
        return;
    }
    const QString destination = item->file.nativePath();
    QString source = printed;
    kx::FileItem copyFolder;
    if (deviceOf(printed) != deviceOf(item->file.parent().nativePath())) {
        // Another volume: a copy beside the archive first, so the swap
        // itself is still one step.
        QString reason;
        copyFolder = Tarnkit::atomicSaveLocation(item->file, true, reason);
        source = copyFolder.isNull() ? QString() : copyFolder.child(item->file.name()).nativePath();
        if (!source.isEmpty() && !QFile::copy(printed, source))
            source.clear();
    }
    bool replaced = !source.isEmpty() && kx::system::replaceItem(destination, source).has_value();
    if (!copyFolder.isNull()) {
        kx::system::removeTree(copyFolder.nativePath());
        if (replaced)
            QFile::remove(printed);
    }
    if (!replaced) {
        failed();
        return;
    }
    item->printMessage(u'"' + made.fileName() + QStringLiteral("\" created, and moved to \"")
                       + Tarnkit::shortpath(item->filePath()) + QStringLiteral("\"."));
}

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
    completedPacking(!error);
    return true;
}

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
    if (!tempFile.isNull())
        kx::system::removeTree(tempFile.parent().nativePath());
    if (stapleApplicationStart())
        return;
    stapledArchiveDone();
}

void packingEmployee::stapledArchiveDone()
{
    const auto record = item;
    record->incrementTask();
    removeFromQueue(record);
    finishedAllJobs(true);
    record->archiveFinished();
}

void packingEmployee::completedPacking(bool succeeded)
{
    const auto record = item;
    finishedAllJobs(true);
    if (record->nextJob)
        addItem(record->nextJob);
    if (record->suitableForSubmission && record->submissionAccount && record->autoSubmit) {
        // Finished once its ticket is stapled.
        record->setCurrentJob(kxdProgressItem::submit);
        addItem(record);
    } else if (succeeded && record->errors.isEmpty()) {
        record->archiveFinished();
    }
}

void packingEmployee::startCommand(const QString& program, const QStringList& arguments,
                                   const packing::CommandWords& words)
{
    command = commandLine(program, arguments, words);
    setCommandText(command);
    execute(program, arguments);
}

void packingEmployee::failStart(qint64 code, const QString& type, const QString& message, const QString& filePath,
                                const QString& source)
{
    const auto record = item;
    record->setError(std::make_shared<kxErrorObject>(code, type, message, QString(), filePath), source);
    removeFromQueue(record);
    finishedAllJobs(false);
}

} // namespace workplace
