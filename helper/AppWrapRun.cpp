// The wrap run: identity choice, progress, deploy copy, bundle edits, scan,
// checks and cleaning, then the signing phase and the finishing steps. One
// synchronous pass; a reported failure never stops it, only a failed deploy
// copy (and the end of a scan run) ends it early.

#include "helper/App.h"
#include "helper/AppBundleEdits.h"
#include "helper/scan/halvaneCleaningOptions.h"
#include "helper/helperProgress.h"
#include "helper/run/InfoPlistOptions.h"
#include "helper/scan/halvaneCodesigningOptions.h"
#include "helper/scan/halvaneProcessor.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCleaning.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdSingleFileOptions.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/RadoValue.h"
#include "shared/signing/DocumentSigningAdapter.h"

#include "platform/core/DateTime.h"
#include "platform/core/Workers.h"
#include "platform/system/HeldFolder.h"

namespace {

const QString kRunDebug = QStringLiteral("debug");
const QString kRunDeploy = QStringLiteral("deploy");
const QString kRunScan = QStringLiteral("scan");

// The helper's team behind the document's interface. The document rebuilds
// it from its stored text on first read, which fills its roles from the
// keychain.
std::shared_ptr<codesigningTeam> signingTeam(kestrixDocument& document)
{
    const std::shared_ptr<DocumentSigningTeam> stored = document.codesigning()->team();
    auto adapter = std::dynamic_pointer_cast<Security::DocumentTeam>(stored);
    return adapter ? adapter->team() : nullptr;
}

} // namespace

int App::wrapApplication()
{
    WrapRun run;
    const quint64 channel = document->channel();

    // Source link: the document keeps the application as it was given, also
    // once the deploy copy has replaced appToProcess.
    document->sourceApp = appToProcess;

    // Identity choice and signing report.
    const std::shared_ptr<codesigningTeam> team = signingTeam(*document);
    run.team = team;
    if (!team) {
        printMessage(QStringLiteral("signing identity"), QStringLiteral("None selected - no code signing will take place."));
    } else {
        if (action == kRunDebug) {
            std::shared_ptr<certificateProxy> development =
                channel == 1 ? team->developerIDApplication : team->appStoreDebugging;
            if (development && (development->status() == ::certificateProxy::statusValid
                                || development->status() == ::certificateProxy::statusExpiring)) {
                run.identity = development;
            } else if (development) {
                printMessage(QStringLiteral("signing identity"),
                             development->subjectSummary + QStringLiteral("; status: \u26A0\uFE0F ") + development->statusMessage
                                 + QStringLiteral(". Switching from debugging identity to main."));
            }
        }
        if (!run.identity) {
            if (channel == 1)
                run.identity = team->developerIDApplication;
            else if (channel == 8)
                run.identity = team->appStoreDebugging;
            else
                run.identity = team->appStoreApplication;
        }

        const auto signing = document->codesigning();
        QStringList details;
        if (Tarnkit::hasBitSet(signing->hardenRuntime(), kxdCodeSigning::kHardenRuntimeOffWhenDebugging) && action == kRunDebug)
            details << QStringLiteral("Hardened Runtime: disabled for debugging");
        else
            details << QStringLiteral("Hardened Runtime: ")
                           + Tarnkit::stringValue(kx::Variant(Tarnkit::hasBitSet(signing->hardenRuntime(), channel)));
        details << QStringLiteral("App Sandbox: ")
                       + Tarnkit::stringValue(kx::Variant(Tarnkit::hasBitSet(signing->appSandbox(), channel)));
        details << QStringLiteral("entitlements: ") + Tarnkit::stringValue(kx::Variant(document->usesEntitlements()));
        if (run.identity) {
            printMessage(QStringLiteral("signing identity"),
                         run.identity->subjectSummary + QStringLiteral("; status: ") + run.identity->statusMessage);
            for (const std::shared_ptr<certificateProxy>& passed : team->passedOver(run.identity))
                printMessage(QStringLiteral("signing identity"), codesigningTeam::passedOverNote(*passed));
        }
        printMessage(QStringLiteral("signing details"), details.join(QStringLiteral("; ")));
    }

    // Progress: made in its first task, Modify.
    if (action != kRunDebug) {
        run.progress = std::make_unique<helperProgress>(appToProcess->file().name(), QStringLiteral("Modify:Sign:Verify"),
                                                          fromIDE);
        run.progress->startNextTask();
    }

    // Single-executable items: what the document wants signed with the executable.
    if (document->sourceApp && !document->sourceApp->isAppBundle()) {
        QStringList errors;
        additionalItemsToProcess = document->singleFileOptions()->additionalItemsToCodeSignAsFolderitems(
            document->sourceApp->file(), document->textReplacer.get(), errors);
        if (!errors.isEmpty()) {
            printError(QStringLiteral("AddCSItems"), QStringLiteral("There were errors trying gather items to code sign"));
            for (const QString& error : errors)
                printError(QStringLiteral("AddCSItems"), QStringLiteral("Error: ") + error);
        }
    }

    // Deploy copy: the given application is never edited by a deploy run.
    if (action == kRunDeploy) {
        run.sourcePath = appToProcess->file().nativePath();
        if (!releaseFolderAllowed() || !copyApplication())
            return kExitCopyFailed;
    }
    if (!holdApplication())
        return kExitCopyFailed;

    // Modify phase.
    if (action != kRunScan)
        kxhelper::edits::importBundleContents(*this);
    kxhelper::edits::propertyListUpdate(*this);
    if (document->replaceSDK.split(QLatin1Char('\t')).first() == QStringLiteral("1")
        || (passedPlistValues && passedPlistValues.hasKey(kxhelper::infoPlistOption::kBundleVersion)))
        kxhelper::edits::executableMachO(*this);
    if (passedPlistValues
        && !passedPlistValues.lookup(kxhelper::infoPlistOption::kFrameworkVersion, QString()).toString().trimmed().isEmpty())
        kxhelper::edits::RadoVersionUpdate(*this);

    // Scan phase.
    hv = std::make_shared<halvaneProcessor>(helperRun());
    hv->allowedArchitectures = channel == 1 ? document->cleaning()->allowedArchitecturesWeb()
                                            : document->cleaning()->allowedArchitecturesAppStore();
    hv->cleaning->stripAhead = action != kRunScan;
    const kx::FileItem applicationFile = appToProcess->file();
    printMessage(QStringLiteral("Halvane"),
                 QStringLiteral("Scanning \"") + Tarnkit::shortpath(applicationFile.nativePath()) + QStringLiteral("\"."));
    hv->scan(applicationFile, false);
    for (const kx::FileItem& item : additionalItemsToProcess) {
        printMessage(QStringLiteral("Halvane"),
                     QStringLiteral("Scanning \"") + Tarnkit::shortpath(item.nativePath()) + QStringLiteral("\"."));
        hv->scan(item, true);
    }
    // The framework repairs below are the first writes to the bundle since
    // it was listed.
    hv->cleaning->stripAheadEnds();
    hv->scansEnded();
    if (hv->resultCode == halvaneProcessor::kResultMainExecutableLost) {
        for (const QString& line : hv->result(true, true).split(QLatin1Char('\n')))
            printPlain(line);
    } else {
        hv->contentsPath = appToProcess->type() == DocumentSourceApplication::appBundle
                               ? appToProcess->contentsFolder().nativePath()
                               : applicationFile.parent().nativePath();
    }

    // The scan has read the copy: its data can go out to disk now.
    copyFlush.start();
    if (action != kRunScan)
        checkFrameworks(); // its findings are reported; the run goes on either way

    const bool bundle = appToProcess->type() == DocumentSourceApplication::appBundle;
    if (bundle
        && (Tarnkit::hasBitSet(signNonExecutables, 2)
            || Tarnkit::hasBitSet(quint64(document->codesigning()->generalOptions()),
                                  kxdCodeSigning::kGeneralOptionSignNonExecutables)))
        hv->codesign->markNonExectuablesInFolderForSigning(QStringLiteral("/Contents/MacOS/"),
                                                           QLatin1String(halvaneProcessor::kInheritedEntitlements));

    // The application itself is the first row; it is signed only when there
    // is an identity to sign with.
    if (run.identity && hv->data) {
        if (std::unique_ptr<kx::SQLiteRowSet> row = hv->data->select(QStringLiteral("Select * from files where rowid = 1;"));
            row && !row->atEnd()) {
            row->edit();
            row->setColumn(QStringLiteral("action"), kx::Variant(qint64(halvaneProcessor::actionSign)));
            row->setColumn(QStringLiteral("entitlements"), kx::Variant(halvaneProcessor::kMainEntitlements));
            if (!row->update())
                hv->handleDatabaseError(QStringLiteral("App.wrapApplication"), QStringLiteral("marking the main bundle"));
            row->close();
        }
    }

    kxhelper::edits::applyBundleModifications(*this);
    if (action != kRunDebug)
        kxhelper::edits::cleanLanguages(*this);
    hv->cleaning->clean(action != kRunScan, action == kRunDebug);

    if (action != kRunDebug) {
        if (Tarnkit::hasBitSet(quint64(document->contentOptions), 1)) {
            printMessage(QStringLiteral("permissions"), QStringLiteral("Reset disabled by document"));
            permissionsReset = 2;
        }
        if (permissionsReset == 0 || permissionsReset == 1)
            hv->permissionsReset2();
    }

    if (action == kRunScan) {
        hv->executablesList();
        printPlain(QStringLiteral("Scan complete"));
        return kExitNormal;
    }

    // Sign task.
    if (action != kRunDebug) {
        // Beneath the folder of the application the run just wrote, held.
        kx::FileItem written = appToProcess->file();
        if (const auto above = kx::system::HeldFolder::open(written.parent().nativePath()))
            written.setModificationDateIn(above->descriptor(), kx::DateTime::now());
        if (run.progress) {
            run.progress->setPath(appToProcess->file().nativePath());
            run.progress->startNextTask();
        }
    }

    // The scan's and the edits' memory is given back before the signing's
    // threads take their own; the scan's rows are on disk, and the few the
    // signing reads are read again.
    if (hv && hv->data)
        hv->data->releaseMemory();
    kx::releaseFreedMemory();
    signApplication(run);
    return finishWrapRun(run);
}
