// The quick code-signing run: scans and signs an application in place
// without a project document, with only the identity and hardened runtime of
// the codesign-style options. Its report goes to standard output; only the
// file count and the error lines enter the session log.

#include "helper/App.h"
#include "helper/checks/OverridesApply.h"
#include "helper/checks/halvaneOverride.h"
#include "helper/scan/halvaneCodesigningOptions.h"
#include "helper/codesign/halvaneResponseCleaner.h"
#include "helper/scan/halvaneCleaningOptions.h"
#include "helper/scan/ScanServices.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/RuntimeException.h"
#include "platform/system/OwnWrite.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/kit/Formatting.h"
#include "shared/kit/LetterCase.h"

int App::quickCodeSignApplication()
{
    if (!appToProcess)
        throw kx::NilObjectException(QStringLiteral("App.quickCodeSignApplication has no application"));

    // An engine of its own: this run must not share the wrap run's scan.
    halvaneProcessor engine(helperRun());
    engine.scan(appToProcess->file(), false);
    const QString prefix = engine.contentsPath;
    const auto withoutPrefix = [&prefix](QString line) {
        if (!prefix.isEmpty() && Tarnkit::startsWithText(line, prefix))
            line.remove(0, prefix.size());
        return line;
    };

    // The empty key is the bundle itself: signed last, with the main entitlements.
    const halvaneOverrideList overrides = {
        {QString(), std::make_shared<halvaneOverride>(halvaneOverride::sign,
                                                      QString::fromLatin1(halvaneProcessor::kMainEntitlements))}};
    halvaneResponseCleaner applied(kxhelper::checks::OverridesApply(engine).overridesApply(overrides));
    printPlain(QStringLiteral("hv.applyoverrides: ") + applied.summary(actionTimer));
    while (!applied.eof()) {
        printPlain(withoutPrefix(applied.readLine()));
        halvaneScan::giveEventsATurn();
    }

    if (!engine.cleaning || !engine.codesign)
        throw kx::NilObjectException(QStringLiteral("App.quickCodeSignApplication: the engine has no options"));
    // Only lists what the scan marked for deletion; nothing changes on disk.
    engine.cleaning->clean(false, true);

    halvaneCodesigningOptions& options = *engine.codesign;
    options.setIdentity(codesignIdentity);
    options.setHardenRuntime(codesignHardenRuntime);
    options.action = halvaneCodesigningOptions::actionInheritedWithoutEntitlements;

    halvaneResponseCleaner reader(options.codesignFiles());
    reader.keepWhole(options.itemsGiven);
    printPlain(QStringLiteral("hv.codesign: ") + reader.summary(actionTimer));
    if (reader.errorCode != 0) {
        printError(reader.message, options.codesigningCommand);
        appendToLog(QStringLiteral("file count: ") + Tarnkit::formatGroupedCount(engine.itemCount));
        engine.exportDataToFile(kx::system::openDesktop(), QStringLiteral("failed scan.sqlite"));
    }

    QStringList signedItems;
    while (!reader.eof()) {
        const QString read = reader.readLine();
        if (read.isEmpty() || Tarnkit::containsText(read, QStringLiteral(": replacing existing signature")))
            continue;
        const QString line = withoutPrefix(read);
        if (Tarnkit::containsText(line, QStringLiteral(": signed")))
            signedItems << line.section(u':', 0, 0);
        else if (reader.errorCode == 0)
            printPlain(line);
        else
            printError(QStringLiteral("Unfixable error"), line);
        halvaneScan::giveEventsATurn();
    }

    for (const QString& item : halvaneResponseCleaner::signedReportOrder(signedItems, engine.rootPath, engine.rootName))
        printPlain(QStringLiteral("signed: ") + item);
    return kExitNormal;
}
