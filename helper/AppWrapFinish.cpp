// The end of a wrap run: database dump, the end of a debug run, verification,
// the move into place and the hand-back to the GUI. Nothing reported here
// stops the run: a failed move leaves the finished copy in its temporary
// folder, shows it, and hands that path back. A copy that is not signed or
// did not pass its check is never moved into place: the last release in the
// destination stays as it is, and the copy stays in its temporary folder.
// Nor is a copy the GUI goes on to pack and submit: it waits in a folder of
// its own until that run has passed every step.

#include "helper/App.h"
#include "helper/HelperOutput.h"
#include "helper/helperProgress.h"
#include "helper/localizedLogging.h"
#include "helper/scan/halvaneProcessor.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/TextReplacement.h"
#include "shared/signing/certificateProxy.h"

#include "platform/core/CLocale.h"
#include "platform/core/Workers.h"
#include "platform/system/AtomicReplace.h"
#include "platform/core/SystemLog.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/HeldMove.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/StandardFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

const QString kFinishHelpType = QStringLiteral("troubleshooting/issuesModifyingBundle.html");
const QString kNotHandedBack = QStringLiteral("The application is not signed or did not pass its check: it is not passed "
                                              "to the KX4 GUI for packing.");

// "2026-12-15_19-46-32": the local date and time, safe in a file name.
QString dumpTimeStamp()
{
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return Tarnkit::replaceMultiple(now, kx::Pair{QStringLiteral(":"), QStringLiteral("-")},
                                    kx::Pair{QStringLiteral(" "), QStringLiteral("_")});
}

QString movedMessage(const QString& name, const QString& place)
{
    return QStringLiteral("\"") + name + QStringLiteral("\" to ") + Tarnkit::shortpath(place);
}

QString quotedShortPath(const QString& path)
{
    return QStringLiteral("\"") + Tarnkit::shortpath(path) + QStringLiteral("\"");
}

// A copy that stays in its temporary folder is the user's to look at: the
// folder is renamed out of the staging folders' form, under a name nobody
// had (another's first is passed over), and no later clean-up takes it for
// an abandoned staging folder. The copy's new place; its old one when no
// name could be had (the folder is kept all the same).
kx::FileItem keptForTheUser(const kx::FileItem& copy)
{
    const kx::FileItem folder = copy.parent();
    const QString name = folder.name();
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    const QString kept = copy.name() + QStringLiteral(" (kept by Kestrix)") + (dash >= 0 ? name.mid(dash) : QString());
    const QString now = kx::system::keepStagingFolder(folder.nativePath(), kept);
    return kx::FileItem(now).child(copy.name());
}

} // namespace

// The earlier result in the release folder goes to the Trash (what the
// Trash refuses stays beside the new one, and is said so). False, with the
// reason in `error`, when the held release folder may be the one in the
// Trash now: then nothing moves.
bool App::trashEarlierResult(QString& error)
{
    printMessage(QStringLiteral("move"), QStringLiteral("The earlier result in ")
                                             + quotedShortPath(releaseFolder.nativePath())
                                             + QStringLiteral(" goes to the Trash."));
    QString stayed;
    QStringList keptBeside;
    const kx::Expected<void> renewed =
        kx::system::renewReleaseFolder(*heldDestination, *heldRelease, *heldStaging, stayed, &keptBeside);
    for (const QString& kept : keptBeside) {
        const QString line = QStringLiteral("The Trash could not be used: the earlier result stays beside the new one, at ")
                             + quotedShortPath(kept) + u'.';
        printMessage(QStringLiteral("move"), line);
        kx::SystemLog::write(line);
    }
    if (renewed)
        return true;
    kxErrorObject::printError(-1, kFinishHelpType,
                              QStringLiteral("Failed to move the old destination sub-folder to the Trash \"")
                                  + stayed + QStringLiteral("\""),
                              QString(), stayed);
    error = renewed.error();
    return false;
}

// The move into place goes only through the places the deploy copy held:
// both are checked again to stand where they were checked, the earlier
// result and whatever the new release replaces go to the Trash by
// descriptor, and each item is one rename from the held staging folder into
// the held release folder.
void App::moveIntoPlace(WrapRun& run)
{
    const kx::FileItem destinationFolder = finalDestination.parent();
    const kx::FileItem copy = appToProcess->file();
    printMessage(QStringLiteral("move"), movedMessage(copy.name(), destinationFolder.nativePath()));
    const kx::FileItem temporaryFolder = copy.parent();
    QString error;
    // The copy and the items beside it were written without a flush per
    // file; their data must be on disk before the renames publish them.
    // Most of it was written out by the flush started after the scan.
    copyFlush.wait();
    const kx::Expected<void> synced = heldStaging ? kx::system::syncVolumeOf(*heldStaging)
                                                  : kx::unexpected(QStringLiteral("A place of the run was not held."));
    if (!synced)
        error = synced.error();
    kx::system::heldPlaceStep("before-move");
    bool placesHold = synced.has_value();
    for (const auto& place : {heldDestination, heldRelease, heldStaging}) {
        if (!placesHold)
            break;
        const kx::Expected<void> there = place ? place->stillInPlace() : kx::unexpected(QStringLiteral("A place of the run was not held."));
        if (!there) {
            error = there.error();
            placesHold = false;
        }
    }
    // The earlier result goes only now that its successor is ready.
    if (placesHold && !releaseFolder.isNull())
        placesHold = trashEarlierResult(error);
    bool moved = false;
    if (const int fault = placesHold ? kx::FileItem::injectedFault(QStringLiteral("write"), finalDestination.nativePath()) : 0) {
        error = kx::systemErrorText(fault);
    } else if (placesHold) {
        QString trashError;
        QString keptAt;
        const kx::Expected<void> in = kx::system::moveInto(*heldStaging, copy.name(), *heldRelease, &keptAt, &trashError);
        moved = in.has_value();
        if (!in)
            error = in.error();
        // What could not go to the Trash stays with the user (beside the new
        // release, or else kept in the temporary folder), never in a staging
        // folder that a later start clears away; said without -v too.
        if (!trashError.isEmpty()) {
            QString line = trashError;
            if (keptAt.isEmpty())
                line += QStringLiteral(" What the new release replaced stays in ")
                        + quotedShortPath(keptForTheUser(copy).parent().nativePath()) + u'.';
            printMessage(QStringLiteral("move"), line);
            kx::SystemLog::write(line);
        }
    }
    if (moved) {
        if (run.progress)
            run.progress->setPath(finalDestination.nativePath());
        appToProcess->setFile(finalDestination);
    }

    for (const kx::FileItem& item : additionalItemsToProcess) {
        const kx::FileItem target = destinationFolder.child(item.name());
        printMessage(QStringLiteral("move"), movedMessage(item.name(), target.nativePath()));
        if (placesHold)   // a failure is not reported
            kx::system::moveInto(*heldStaging, item.name(), *heldRelease);
    }

    printMessage(QStringLiteral("Remove"), temporaryFolder.nativePath());
    if (placesHold) // only while it is empty and still the folder at its name
        (void)heldStaging->removeIfEmpty();

    // The copy that could not be moved stays, and is shown where it stays.
    if (!moved) {
        const kx::FileItem kept = keptForTheUser(copy);
        appToProcess->setFile(kept);
        if (run.progress)
            run.progress->setPath(kept.nativePath());
        kxErrorObject::printError(-5, kFinishHelpType, QStringLiteral("Failed to move the application to the final destination"),
                                  error, kept.nativePath());
        Tarnkit::showInFinder(kept);
    }
}

int App::finishWrapRun(WrapRun& run)
{
    // 1. The scan database, for a look at what the run decided.
    if (dumpDatabase && hv) {
        const QString name = appToProcess->name() + QStringLiteral(" db_dump") + dumpTimeStamp() + QStringLiteral(".sqlite");
        // The Desktop held once for the dump and its flag; the name written
        // is the next free one when a link or another user's file stood at
        // this one.
        const auto desktop = kx::system::openDesktop();
        kx::FileItem written = hv->exportDataToFile(desktop, name);
        printMessage(QStringLiteral("databasedump"),
                     (written.isNull() ? kx::FileItem(kx::system::folders::desktop()).child(name) : written).nativePath());
        if (!written.isNull())
            written.setExtensionHiddenIn(desktop->descriptor(), true);
    }

    // 2. A debug run ends here: the log, and nothing is verified, moved or handed back.
    if (action == QStringLiteral("debug")) {
        if (!logFile.isNull()) {
            writeToLog();
        } else if (kxErrorObject::reportedErrors) {
            logFile = wrappingErrorsLog();
            writeToLog();
        }
        return kExitNormal;
    }

    // 3. Verify task; only a signed application is verified. The signing's
    // rewritten code goes out to disk meanwhile. As before the signing, what
    // the signing's threads freed is given back first, before the task
    // begins: the verification's threads start afresh.
    if (run.identity) {
        copyFlush.start();
        kx::releaseFreedMemory();
    }
    if (run.progress)
        run.progress->startNextTask();
    if (run.identity)
        verifyApp();

    // 4–6. Move into place, when the run worked on a copy that is signed and
    // verified (or was not to be signed at all).
    if (!finalDestination.isNull() && kxErrorObject::reportedNotSignedOrNotVerified) {
        copyFlush.wait();
        const kx::FileItem copy = keptForTheUser(appToProcess->file());
        appToProcess->setFile(copy);
        if (run.progress)
            run.progress->setPath(copy.nativePath());
        // A folder this run made for its release holds nothing then: it goes,
        // and the log claims no release kept where there was none.
        const kx::FileItem destinationFolder = finalDestination.parent();
        const bool hadRelease = !releaseFolder.isNull() || finalDestination.exists();
        if (madeReleaseFolder && heldDestination && heldRelease)
            (void)heldRelease->removeIfEmpty();
        const QString kept = QStringLiteral("\"") + copy.name()
            + QStringLiteral("\" is not signed or did not pass its check: it stays in ")
            + quotedShortPath(copy.parent().nativePath()) + QStringLiteral(", and ")
            + quotedShortPath(destinationFolder.nativePath())
            + (hadRelease ? QStringLiteral(" keeps the last release as it was.")
                          : QStringLiteral(" gets nothing of this run."));
        printMessage(QStringLiteral("move"), kept);
        // A build script told why the run failed is told where its work stays.
        if (!log->passthrough)
            kxhelper::writeErrorLine(kxhelper::escapeLineValue(kept));
    } else if (!finalDestination.isNull() && holdRelease && fromIDE) {
        // The GUI packs and submits this copy next: the last release stays
        // until the whole run has passed, and the GUI then renews the
        // folder. The copy (and the items beside it) wait in a folder of
        // their own, where the archives are made beside them.
        copyFlush.wait();
        const kx::FileItem copy = keptForTheUser(appToProcess->file());
        appToProcess->setFile(copy);
        if (run.progress)
            run.progress->setPath(copy.nativePath());
        printMessage(QStringLiteral("move"),
                     QStringLiteral("\"") + copy.name() + QStringLiteral("\" waits in ")
                         + quotedShortPath(copy.parent().nativePath()) + QStringLiteral(" until the run has passed every step: ")
                         + quotedShortPath(finalDestination.parent().nativePath())
                         + QStringLiteral(" keeps the last release until then."));
        kxhelper::writeLine(helperline::heldReleaseLine(
            finalDestination.nativePath(), releaseFolder.isNull() ? QString() : releaseFolder.nativePath()));
    } else if (!finalDestination.isNull()) {
        moveIntoPlace(run);
    }

    // 7. The progress's end line.
    run.progress.reset();

    // 8. Hand-back, when the GUI did not start the run. An application that is
    // not signed or failed its check is not handed back: the GUI would pack
    // and submit it.
    if (!fromIDE && kxErrorObject::reportedNotSignedOrNotVerified) {
        printMessage(QStringLiteral("wrapApp"), kNotHandedBack);
        if (!logFile.isNull())
            writeToLog();
    } else if (!fromIDE) {
        printMessage(QStringLiteral("wrapApp"), QStringLiteral("Passing to the KX4 GUI to handle the packing for us."));
        if (!logFile.isNull())
            writeToLog();
        const QString finalPath = appToProcess->file().nativePath();
        QList<std::pair<QString, QString>> pairs = {
            {QStringLiteral("continue"), finalPath},
            {QStringLiteral("channel"), QString::number(document->channel())},
            {QStringLiteral("useDocument"), document->file().nativePath()},
            {QStringLiteral("log"), log->allData()},
        };
        if (!run.sourcePath.isEmpty() && !Tarnkit::sameText(run.sourcePath, finalPath))
            pairs.append({QStringLiteral("originalApp"), run.sourcePath});
        showURL(handBackURL(pairs), log->allData());
    }
    return kExitNormal;
}
