#include "app/progress/jobs/kxdProgressArchive.h"

#include "app/progress/jobs/completionScriptConfirmation.h"
#include "app/progress/jobs/WaitingCheckRecords.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileFacts.h"
#include "shared/kit/FileLinks.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/core/Clock.h"
#include "platform/core/Shell.h"
#include "platform/core/SystemLog.h"
#include "platform/system/HeldFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <filesystem>

namespace {

const QString kSymlinkType = QStringLiteral("public.symlink");

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

bool isSymbolicLink(const kx::FileItem& item)
{
    return Tarnkit::UTTypeConformsTo(Tarnkit::UTI(item), {kSymlinkType});
}

// Finder and the system hide dot names; those never travel into an archive.
bool isVisible(const kx::FileItem& item)
{
    return !item.name().startsWith(u'.');
}

// Items in a trash are on their way out: a volume's ".Trashes" and the home
// folder's own ".Trash" alike.
bool isInTrash(const QString& path)
{
    if (path.contains(QLatin1String("/.Trashes/")))
        return true;
    return path.startsWith(QDir::homePath() + QStringLiteral("/.Trash/"));
}

QString cannotCreate(int error, const QString& path)
{
    return QStringLiteral("IOException ") + QString::number(error) + QStringLiteral(" while trying to create ")
           + quoted(path) + u'.';
}

// A new folder "<prefix>_XXXXXX" in `folder`, made as mkdtemp makes it
// (mode 0700) beneath `folder` held, and held itself; none, with the reason
// in `error`, when it cannot be made.
std::shared_ptr<kx::system::HeldFolder> uniqueFolder(const kx::FileItem& folder, const QString& prefix, QString& error)
{
    const QString pattern = folder.child(prefix + QStringLiteral("_XXXXXX")).nativePath();
    if (const int failure = kx::FileItem::injectedFault(QStringLiteral("create"), pattern)) {
        error = cannotCreate(failure, pattern);
        return {};
    }
    auto above = kx::system::HeldFolder::open(folder.nativePath());
    auto made = above ? kx::system::HeldFolder::makeUniqueSubFolder(*above, prefix + u'_')
                      : kx::Expected<kx::system::HeldFolder>(kx::unexpected(above.error()));
    if (!made) {
        error = QStringLiteral("IOException while trying to create ") + quoted(pattern) + QStringLiteral(": ")
                + made.error();
        return {};
    }
    return std::make_shared<kx::system::HeldFolder>(std::move(*made));
}

} // namespace

void kxdProgressArchive::setSubmissionStatus(qint64 value)
{
    m_submissionStatus = value;
    // The builders set it before the archive has its place: the line then
    // names the archive by its name.
    kx::SystemLog::write(QStringLiteral("kxdProgressArchive.submissionStatus.Set ") + QString::number(value) + u' '
                         + (filePath().isEmpty() ? identifier : filePath()));
}

bool kxdProgressArchive::readyForAppleSubmissionHelper() const
{
    return submissionAccount && (currentTask() == readyToSubmit || currentTask() == readyToCheck);
}

bool kxdProgressArchive::completionScriptPending() const
{
    return !m_completionActionsRan && !Tarnkit::hasBitSet(completionOptions, kSkipScript)
           && !completionShellScriptPath.isEmpty();
}

void kxdProgressArchive::runCompletion()
{
    bool run = false;
    kx::FileItem script;
    if (!Tarnkit::hasBitSet(completionOptions, kSkipScript) && !completionShellScriptPath.isEmpty()) {
        script = kx::FileItem(completionShellScriptPath);
        if (script.isNull() || !script.exists()) {
            printMessage(QStringLiteral("Shell Script is missing at ") + completionShellScriptPath);
        } else if (!completionScriptConfirmation::askToRun(script.nativePath(), file.nativePath(), nullptr,
                                                           &(sourceFile ? *sourceFile : *this).completionScriptAnswers)) {
            // The path comes from the document, which may come from anyone:
            // only a script the user has confirmed as it is now runs.
            printMessage(QStringLiteral("Shell Script not run, it was not confirmed: ") + script.nativePath());
        } else {
            run = true;
        }
    }
    // The answer is in: only now does the submission's record go, and before
    // the script runs, so that a kill while the question is open leaves it
    // for the next start, and a kill during the script never runs it twice.
    if (!submissionRecord.isEmpty() && currentTask() == completed) {
        workplace::forgetWaitingCheck(submissionRecord);
        submissionRecord.clear();
        submissionVerdictHandled = true;
    }
    if (run) {
        // The script and the archive each reach the program as one word;
        // the command text is only what the log shows.
        kx::Shell shell;
        shell.setOutput(kx::Shell::Output::Merged);
        const QString commandLine = kx::FileItem::shellEscaped(script.nativePath()) + u' '
                                    + kx::FileItem::shellEscaped(file.nativePath());
        printMessage(QStringLiteral("Shell Script: ") + commandLine);
        const kx::ShellResult result = shell.run(script.nativePath(), {file.nativePath()});
        if (result.exitCode != 0) {
            const QString output = result.output + result.errorOutput;
            printMessage(QStringLiteral("Shell Script failed: ") + output + u'\n' + commandLine);
            Tarnkit::msgBoxError(QStringLiteral("There was a problem with the shell script"),
                                 output + QStringLiteral("\n\n") + commandLine,
                                 QStringLiteral("kxdProgressArchive.runCompletion"));
        } else if (!result.output.isEmpty()) {
            printMessage(QStringLiteral("Shell Script: ") + result.output);
        }
    }
    if (Tarnkit::hasBitSet(completionOptions, kRevealInFinder))
        Tarnkit::showInFinder(file);
}

void kxdProgressArchive::archiveFinished()
{
    if (m_completionActionsRan)
        return;
    if (sourceFile && !sourceFile->releaseTarget.isNull() && !sourceFile->releaseSettled) {
        // The archive leaves the run's kept folder a moment later, or stays
        // there for good when the run does not pass: a path given now would
        // name nothing by the time the script or the Finder uses it.
        m_completionAwaitsRelease = true;
        return;
    }
    m_completionActionsRan = true;
    runCompletion();
}

void kxdProgressArchive::releaseRenewed()
{
    if (!completionAwaitsRelease())
        return;
    m_completionAwaitsRelease = false;
    m_completionActionsRan = true;
    runCompletion();
}

void kxdProgressArchive::additionalItemsCollect(kestrixDocument& document, QStringList& problems)
{
    const kx::FileItem folder = document.packingAdditionalItemsFolder();
    if (folder.isNull() || !folder.exists())
        return;
    const int count = folder.count();
    for (int i = 0; i < count; ++i) {
        const kx::FileItem entry = folder.childAt(i);
        if (entry.isNull() || !isVisible(entry))
            continue;
        if (!entry.exists())
            problems.append(quoted(entry.name()) + QStringLiteral(" doesn't exist at ")
                            + quoted(entry.parent().nativePath()) + u'.');
        const auto added = [&](const kx::FileItem& item) {
            additionalItems.append(item);
            printMessage(QStringLiteral("Added the ") + Tarnkit::UTIDescription(entry) + u' ' + quoted(entry.name())
                         + QStringLiteral(" to the additional items list."));
        };
        if (isSymbolicLink(entry) || !entry.isAlias()) {
            added(entry);
            continue;
        }
        const kx::FileItem resolved = Tarnkit::resolvedAlias(entry);
        const QString pointed = Tarnkit::resolvedAliasPath(entry);
        QString problem;
        if (resolved.isNull())
            problem = quoted(entry.nativePath()) + QStringLiteral(" doesn't resolve to ") + quoted(pointed) + u'.';
        else if (!resolved.exists())
            problem = quoted(entry.nativePath()) + QStringLiteral(" doesn't exist at ") + quoted(pointed) + u'.';
        else if (resolved.isAlias())
            problem = quoted(entry.nativePath()) + QStringLiteral(" is a broken alias.");
        else if (isInTrash(resolved.nativePath()))
            problem = quoted(entry.name()) + QStringLiteral(" is in the Trash.");
        if (problem.isEmpty()) {
            added(resolved);
        } else {
            problems.append(problem);
            printMessage(problem);
        }
    }
}

bool kxdProgressArchive::additionalItemsPrepareFolder(QString& error)
{
    printMessage(QStringLiteral("Preparing the collected additional files for the archive."));
    const kx::FileItem application = sourceFile ? sourceFile->file : kx::FileItem();
    if (application.isNull())
        throw kx::NilObjectException(QStringLiteral("kxdProgressArchive.additionalItemsPrepareFolder: no application"));
    // Each preparation has a folder of its own: two in one tick (a chained zip
    // and disk image of one base name) must neither clash nor clean up each
    // other's work.
    const qint64 ticks = qint64(std::floor(kx::Clock::current().ticks()));
    additionalItemsStaging = uniqueFolder(application.parent(), QStringLiteral("kxTemp_") + QString::number(ticks), error);
    additionalItemsWorking.reset();
    if (!additionalItemsStaging)
        return false;
    QString folderName = file.name();
    if (const qsizetype dot = folderName.lastIndexOf(u'.'); dot >= 0)
        folderName.truncate(dot);
    // Made and held beneath the held private folder: every copy and link
    // below goes in beneath it, never through a link put on the way.
    kx::FileItem working = kx::FileItem(additionalItemsStaging->path()).child(folderName);
    additionalItemsFolder = working;
    errno = 0;
    auto held = working.createFolderIn(additionalItemsStaging->descriptor())
                    ? kx::system::HeldFolder::openSubFolder(*additionalItemsStaging, folderName)
                    : kx::Expected<kx::system::HeldFolder>(kx::unexpected(QString()));
    if (!held) {
        error = cannotCreate(working.lastErrno() ? working.lastErrno() : errno, working.nativePath());
        (void)additionalItemsStaging->removeIfEmpty();
        additionalItemsStaging.reset();
        return false;
    }
    additionalItemsWorking = std::make_shared<kx::system::HeldFolder>(std::move(*held));
    const kx::system::HeldFolder& into = *additionalItemsWorking;

    kx::FileItem applicationCopy = working.child(application.name());
    if (!Tarnkit::createHardLinkIn(into, applicationCopy.name(), application, error))
        return false;
    applicationCopy.setExtensionHiddenIn(into.descriptor(), application.extensionHidden());

    for (const kx::FileItem& item : additionalItems) {
        kx::FileItem destination = working.child(item.name());
        if (into.kindOf(destination.name()) != 0) {
            printMessage(QStringLiteral("File already exists: ") + quoted(destination.nativePath()) + u'.');
            continue;
        }
        if (isSymbolicLink(item)) {
            std::error_code failure;
            const auto text = std::filesystem::read_symlink(QFile::encodeName(item.nativePath()).toStdString(), failure);
            if (failure) {
                error = QString::fromStdString(failure.message());
                return false;
            }
            if (!Tarnkit::createSymbolicLinkIn(into, destination.name(),
                                               QFile::decodeName(QByteArray::fromStdString(text.string())), error))
                return false;
            continue;
        }
        if (!copyfolderitem(item, destination, QStringLiteral("--norsrc --noacl --noqtn --noextattr"), error)) {
            printMessage(item.nativePath() + u' ' + Tarnkit::statusMessage(destination));
            printMessage(destination.nativePath() + u' ' + Tarnkit::statusMessage(destination));
            return false;
        }
        destination.setExtensionHiddenIn(into.descriptor(), item.extensionHidden());
    }
    printMessage(QStringLiteral("The archive will use the folder at ") + quoted(Tarnkit::shortpath(working.nativePath()))
                 + u'.');
    return true;
}

void kxdProgressArchive::additionalItemsCleanUp()
{
    if (!additionalItemsStaging || additionalItemsFolder.isNull() || !additionalItemsFolder.exists())
        return;
    // Everything in it is the staging's own, removed beneath the folder held
    // since its making (read-only folders in it opened first).
    additionalItemsWorking.reset();
    const kx::Expected<void> removed = additionalItemsStaging->removeWithContents();
    if (removed) {
        additionalItemsStaging.reset();
        printMessage(QStringLiteral("Cleaned additional items folder: Removed from disk."));
        return;
    }
    printMessage(QStringLiteral("Unable to clean additional items folder: ") + quoted(removed.error()) + QStringLiteral(" from ")
                 + quoted(Tarnkit::shortpath(additionalItemsFolder.parent().nativePath())) + u'.');
    Tarnkit::showInFinder(additionalItemsFolder);
}

bool kxdProgressArchive::copyfolderitem(const kx::FileItem& source, const kx::FileItem& destination,
                                        const QString& options, QString& error)
{
    // ditto gets the options' words, then each path as one argument.
    return Tarnkit::copyFolderitemTo(source, destination, options, error);
}
