// The deploy copy: the run works on a copy in a temporary folder on the
// destination's volume, so the source application is never edited and the
// finished copy can be moved into place in one step. One ditto run copies
// (and thins) the whole bundle; its arguments are a fixed set of flags, and
// every path reaches it as one argument of its own.
//
// A run opens its places once as descriptors, checks them there, and acts
// only beneath them: the application it works on is held here before the
// first write, its links that lead out are refused here, and every later
// write into it walks down from that descriptor, never through a link that
// leads out, whatever the paths the application model resolved.
#include "helper/App.h"
#include "helper/SourceApplicationReader.h"
#include "helper/run/BundleWrites.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentDestination.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/Shell.h"
#include "platform/core/SystemLog.h"
#include "platform/security/CodeSigner.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/Trash.h"

#include <sys/stat.h>

namespace {

const QString kHelpType = QStringLiteral("troubleshooting/issuesModifyingBundle.html");
const QString kChooseAnother = QStringLiteral("Please choose another location and try again.");
const QString kDitto = QStringLiteral("/usr/bin/ditto");

// Output trimmed: it goes inside a sentence of ours.
kx::ShellResult runDitto(const QString& arguments, const QString& source, const QString& target)
{
    const QStringList words = arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    kx::ShellResult run = kx::Shell().run(kDitto, words + QStringList{source, target});
    run.output = run.output.trimmed();
    return run;
}

} // namespace

bool App::copyApplication()
{
    const kx::FileItem application = appToProcess->file();
    kx::FileItem folder = application.parent();
    const DocumentDestination destination = DocumentDestination::of(*document);

    if (destination.toFolder()) {
        const QString& stored = destination.path();
        if (destination.pathForm() == DocumentDestination::PathForm::Blank) {
            printMessage(QStringLiteral("copy"), QStringLiteral("destination path is invalid \"\""));
        } else {
            const kx::FileItem chosen(stored);
            QString problem;
            if (chosen.nativePath().isEmpty())
                problem = QStringLiteral("Destination path is invalid ");
            else if (!chosen.exists())
                problem = QStringLiteral("Destination path doesn't exist ");
            else if (!chosen.isFolder())
                problem = QStringLiteral("Destination path is a file and not a folder ");
            if (!problem.isEmpty()) {
                kxErrorObject::printError(-1, kHelpType, problem + QStringLiteral("\"") + stored + QStringLiteral("\"."), kChooseAnother,
                                          stored);
                return false;
            }
            folder = chosen;
        }
    }

    // A token may bring "/" or ".."; the sub-folder stays one child of the folder.
    const QString subFolderName = destination.subFolder(document->textReplacer.get());
    if (destination.useSubfolder() && subFolderName.isEmpty())
        printMessage(QStringLiteral("copy"), QStringLiteral("destination subfolder name is invalid \"\""));

    if (subFolderName.isEmpty() && Tarnkit::sameText(folder.nativePath(), application.parent().nativePath()))
        return true;
    return holdReleaseFolder(folder, subFolderName) && stageCopy();
}

// The places of the run are opened here once and checked there; from then
// on the run acts only beneath what it holds (platform/system/HeldFolder.h):
// the folder the document names is the user's choice and is reached as
// named, the sub-folder in it without a link, and both are checked again
// just before the move into place.
bool App::holdReleaseFolder(const kx::FileItem& folder, const QString& subFolderName)
{
    const auto refuse = [](const QString& reason, const QString& path, const QString& advice) {
        kxErrorObject::printError(-1, kHelpType, QStringLiteral("The release folder ") + reason, advice, path);
        return false;
    };
    auto chosen = kx::system::HeldFolder::open(folder.nativePath());
    if (!chosen)
        return refuse(chosen.error(), folder.nativePath(), kChooseAnother);
    heldDestination = std::make_shared<kx::system::HeldFolder>(std::move(*chosen));

    if (subFolderName.isEmpty()) {
        // The release folder is the chosen one, held a second time: both must
        // be the one folder, whatever its path led to in between.
        kx::system::heldPlaceStep("destination-opened");
        auto release = kx::system::HeldFolder::open(folder.nativePath());
        if (!release || release->identity() != heldDestination->identity())
            return refuse(release ? QLatin1Char('"') + folder.nativePath() + QStringLiteral("\" was moved or replaced since it was checked.")
                                  : release.error(),
                          folder.nativePath(), kChooseAnother);
        heldRelease = std::make_shared<kx::system::HeldFolder>(std::move(*release));
    } else {
        const kx::FileItem sub = folder.child(subFolderName);
        // An earlier result stays where it is until this run's copy is
        // signed and verified (the move into place renews the folder);
        // only something that is no folder is in the way now.
        const mode_t kind = heldDestination->kindOf(subFolderName);
        if (kind != 0 && kind != S_IFDIR && kind != S_IFLNK) {
            if (!kx::system::trashFrom(*heldDestination, subFolderName, sub.nativePath())) {
                kxErrorObject::printError(-1, kHelpType,
                                          QStringLiteral("Failed to move the old destination sub-folder to the Trash \"")
                                              + sub.nativePath() + QStringLiteral("\""),
                                          QString(), sub.nativePath());
                return false;
            }
        }
        bool made = false;
        auto release = kx::system::HeldFolder::openSubFolder(*heldDestination, subFolderName, true, &made);
        if (!release) {
            if (kind == S_IFLNK)
                return refuse(release.error(), sub.nativePath(), kChooseAnother);
            kxErrorObject::printError(-1, kHelpType,
                                      QStringLiteral("Failed to create the destination sub-folder \"") + sub.nativePath()
                                          + QStringLiteral("\""),
                                      kChooseAnother, sub.nativePath());
            return false;
        }
        heldRelease = std::make_shared<kx::system::HeldFolder>(std::move(*release));
        madeReleaseFolder = made;
        const auto names = heldRelease->entryNames();
        if (!made && names && !names->isEmpty())
            releaseFolder = sub;
    }
    // Someone else who may change what the folder holds could put a link or
    // a folder of theirs where the release goes, or take it away.
    if (const QString open = heldRelease->whyOthersCouldChangeIt(); !open.isEmpty())
        return refuse(open, heldRelease->path(), kChooseAnother);
    finalDestination = kx::FileItem(heldRelease->path()).child(appToProcess->file().name());
    sayWhereTheEarlierReleaseIsKept();
    kx::system::heldPlaceStep("checked");
    return true;
}

// A run stopped while it moved its release in, with no record to finish
// it from (its caches refused), leaves the earlier release beside under a
// kept name and none at the release's own: said now, so the person knows
// where it is before this run puts the new one in.
void App::sayWhereTheEarlierReleaseIsKept()
{
    const QString name = finalDestination.name();
    if (!heldRelease || heldRelease->kindOf(name) != 0)
        return;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    QString kept;
    for (int number = 1; number < 100; ++number) {
        const QString candidate = base + (number == 1 ? QStringLiteral(" (replaced)") : QStringLiteral(" (replaced %1)").arg(number))
                                  + extension;
        if (heldRelease->kindOf(candidate) == 0)
            break;
        kept = candidate;
    }
    if (kept.isEmpty())
        return;
    const QString line = QStringLiteral("No release stands at \"") + Tarnkit::shortpath(finalDestination.nativePath())
                         + QStringLiteral("\": the earlier one is kept beside it, at \"")
                         + Tarnkit::shortpath(heldRelease->path() + u'/' + kept) + u'"'
                         + QStringLiteral(" (a run was stopped while it moved its successor in).");
    printMessage(QStringLiteral("move"), line);
    kx::SystemLog::write(line);
}

bool App::stageCopy()
{
    const kx::FileItem application = appToProcess->file();
    QString error;
    // The staging folder is made for the held release folder on its volume,
    // one this process made and holds locked; it is held by descriptor from
    // here to the move into place.
    heldStaging = heldRelease ? Tarnkit::atomicSaveLocation(Tarnkit::SavePlace::in(heldRelease, finalDestination.name()), error)
                              : nullptr;
    if (!heldStaging) {
        kxErrorObject::printError(-3000, kHelpType, QStringLiteral("Failed to obtain a safe location to process the application."),
                                  error.section(QStringLiteral(": "), 1), QString());
        return false;
    }
    const kx::FileItem temporary(heldStaging->path());
    const kx::FileItem copy = temporary.child(application.name());

    const kx::ShellResult run = runDitto(sessionCopyArguments, application.nativePath(), copy.nativePath());
    if (run.exitCode != 0) {
        kxErrorObject::printError(run.exitCode, kHelpType, QStringLiteral("Failed to copy the application ") + run.output + QStringLiteral("."),
                                  QString(), copy.nativePath());
        return false;
    }
    QString openError;
    // The copy is read as the helper read the application it was made from.
    auto opened = kxhelper::sourceApplicationWithPath(copy.nativePath(), openError);
    if (!opened) {
        kxErrorObject::printError(-1, kHelpType, QStringLiteral("Failed to open the copy of the application ") + openError,
                                  QString(), copy.nativePath());
        return false;
    }
    appToProcess = opened;
    // Nothing in the temporary folder is published until the move into place,
    // which syncs the folder's volume first: signing need not flush each file.
    qputenv(kx::codesign::CodeSigner::kDeferSyncVariable, "1");
    printMessage(QStringLiteral("Copy"), QStringLiteral("App to temporary location: ") + Tarnkit::shortpath(copy.nativePath()));
    if (listCodeSigning)
        printMessage(QStringLiteral("Copy"), sessionCopyArguments);

    for (kx::FileItem& item : additionalItemsToProcess) {
        const kx::FileItem target = temporary.child(item.name());
        const kx::ShellResult itemRun = runDitto(sessionCopyArguments, item.nativePath(), target.nativePath());
        if (itemRun.exitCode != 0) {
            kxErrorObject::printError(itemRun.exitCode, kHelpType,
                                      QStringLiteral("Failed to \"") + item.name() + QStringLiteral("\" ") + itemRun.output + QStringLiteral("."),
                                      QString(), target.nativePath());
            continue;
        }
        printMessage(QStringLiteral("Copy"), QStringLiteral("\"") + item.name() + QStringLiteral("\" to ") + Tarnkit::shortpath(target.nativePath()));
        item = kx::FileItem(target.nativePath());
    }
    copyFlush.choose(copy.nativePath());
    return true;
}

bool App::holdApplication()
{
    const kx::FileItem application = appToProcess->file();
    const QString root = appToProcess->type() == DocumentSourceApplication::singleFile ? application.parent().nativePath()
                                                                                       : application.nativePath();
    auto held = kxhelper::BundleWrites::hold(root);
    if (!held) {
        kxErrorObject::printError(-1, kHelpType, QStringLiteral("Failed to open the application ") + held.error(), QString(),
                                  application.nativePath());
        return false;
    }
    if (appToProcess->type() == DocumentSourceApplication::appBundle) {
        const std::shared_ptr<Foundation::NSMutableDictionary> info = appToProcess->info();
        const QString executable = info ? info->value(QStringLiteral("CFBundleExecutable")).toString() : QString();
        const kxhelper::BundleWrites::LinkOut out = (*held)->mainPlaceLeadingOut(executable);
        if (!out.name.isEmpty()) {
            // Named in the application the user gave, not in the copy.
            const QString given = document->sourceApp ? document->sourceApp->file().nativePath() : application.nativePath();
            const QString path = given + QLatin1Char('/') + out.name;
            kxErrorObject::printError(-1, kHelpType,
                                      QStringLiteral("\"") + path + QStringLiteral("\" is a symbolic link that leads out of the application, to \"")
                                          + out.target + QStringLiteral("\"; a wrap writes only inside the application."),
                                      QStringLiteral("Please put the item itself into the bundle in place of the link and try again."),
                                      path);
            return false;
        }
    }
    // The deploy copy (or the staging folder that holds a single executable)
    // is published only by the move into place, which syncs the staging
    // folder's volume before its renames.
    const QString staging = heldStaging ? QDir::cleanPath(heldStaging->path()) : QString();
    const QString cleanedRoot = QDir::cleanPath(root);
    if (!staging.isEmpty() && (cleanedRoot == staging || cleanedRoot.startsWith(staging + QLatin1Char('/'))))
        (*held)->holdUnpublished();
    heldApplication = *held;
    return true;
}
