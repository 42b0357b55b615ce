// The row "executables": every Mach-O file of the application, found by one
// query of the bundle inventory, slice by slice against the channel's
// architectures, the main executable's and the Info.plist's minimum systems;
// then the code that needs hardened-runtime exceptions.
#include "app/document/preflight/ExecutableRules.h"
#include "app/document/preflight/InfoPlistText.h"

#include "shared/bundle/gui/halvaneLight.h"

#include "shared/bundle/MachO2020.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/bundle/machoSlice.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"

namespace {

const QString kExecutablesFunction = QStringLiteral("kx4CheckingThread.checkExecutables");

// The executable a source that is no bundle runs: the file itself, or the one
// a folder holds (the folder itself is no Mach-O file).
kx::FileItem plainExecutable(const std::shared_ptr<DocumentSourceApplication>& source)
{
    if (source->type() == DocumentSourceApplication::executableFolder) {
        if (const auto application = std::dynamic_pointer_cast<TWSourceApplication>(source))
            return application->executableFile();
    }
    return source->file();
}

} // namespace

void kx4CheckingThread::checkExecutables()
{
    assembleHVL();

    const std::shared_ptr<kestrixDocument> checked = document();
    if (!checked || !checked->sourceApp)
        throw kx::NilObjectException(QStringLiteral("The document to check has no source application."));
    ExecutablesCall call;
    call.channel = checked->channel();
    if (const std::shared_ptr<kxdCleaning> cleaning = checked->cleaning())
        call.allowed = call.channel == 1 ? cleaning->allowedArchitecturesWeb() : cleaning->allowedArchitecturesAppStore();
    call.allowedBlank = call.allowed.isEmpty();
    call.sourceIsBundle = checked->sourceApp->isAppBundle();

    if (call.sourceIsBundle) {
        if (!bundlePlist || !bundlePlist->Handle()) {
            addError(QStringLiteral("Unable to check executable as the plist is invalid"), QString(),
                     FindingLevel::stop, kExecutablesFunction);
            return;
        }
        if (!bundlePlist->hasKey(QStringLiteral("CFBundleExecutable"))) {
            addError(QStringLiteral("Unable to check executable as Info.plist is missing \"CFBundleExecutable\"."),
                     QString(), FindingLevel::stop, kExecutablesFunction);
            return;
        }
        const QString executable = infoPlistText::text(bundlePlist.get(), QStringLiteral("CFBundleExecutable"));
        if (executable.trimmed().isEmpty()) {
            addError(QStringLiteral("Unable to check executable as \"CFBundleExecutable\" is blank"), QString(),
                     FindingLevel::stop, kExecutablesFunction);
            return;
        }
        // Without a Contents folder (the structure check did not run, or
        // found none) there is no item: validation reports it missing.
        if (!contentsFolder.isNull()) {
            const kx::FileItem macOS = contentsFolder.childIgnoringCase(QStringLiteral("MacOS"));
            call.mainItem = macOS.childIgnoringCase(executable);
        }
        if (!validateFolderItem(call.mainItem, false, executable, true, QStringLiteral("Contents/MacOS")))
            return;
    } else {
        call.mainItem = plainExecutable(checked->sourceApp);
    }

    QString error;
    call.mainFile = MachO2020::createWithFile(call.mainItem, error);
    if (!call.mainFile) {
        addError(QStringLiteral("Unable to read \"") + call.mainItem.name() + QStringLiteral("\" ") + error,
                 call.mainItem.nativePath(), FindingLevel::stop, kExecutablesFunction);
        return;
    }
    if (!executablesMainArchitectures(call))
        return;
    executablesVersionTable(call);

    kx::SQLiteDatabase* database = hvl ? hvl->database() : nullptr;
    if (!database)
        throw kx::DatabaseException(QStringLiteral("The bundle inventory has no database."));
    std::unique_ptr<kx::SQLiteRowSet> rows =
        database->select(QStringLiteral("SELECT * FROM files WHERE files.itemtype = 4 ORDER BY files.parentPath;"));
    if (!rows)
        throw kx::DatabaseException(QStringLiteral("The bundle inventory's Mach-O files could not be listed: ")
                                    + database->errorMessage());

    for (; !rows->atEnd(); rows->moveNext()) {
        const QString actualPath = rows->column(QStringLiteral("actualPath")).toString();
        call.displayPath = hvl->displayPath(rows->column(QStringLiteral("parentPath")).toString(),
                                            rows->column(QStringLiteral("name")).toString());
        if (!yieldPoint())
            return;
        const kx::FileItem item(actualPath);
        if (item.isNull()) {
            addError(QStringLiteral("Unable to check \"") + call.displayPath
                         + QStringLiteral("\" as the path appears invalid"),
                     actualPath, FindingLevel::stop, kExecutablesFunction);
            continue;
        }
        if (!item.exists()) {
            addError(QStringLiteral("Unable to check \"") + call.displayPath + QStringLiteral("\" as it doesn't exist"),
                     actualPath, FindingLevel::stop, kExecutablesFunction);
            continue;
        }
        QString readError;
        const std::shared_ptr<MachO2020> file = MachO2020::createWithFile(item, readError);
        if (!file) {
            addError(QStringLiteral("Unable to read \"") + call.displayPath + QLatin1Char('"'), readError,
                     FindingLevel::stop, kExecutablesFunction);
            continue;
        }

        call.fileArchitectures.clear();
        call.keptSlice = false;
        call.sharedArchitecture = false;
        call.extraArchitectures.clear();
        for (const std::shared_ptr<machoSlice>& slice : std::as_const(file->slices)) {
            call.slice = slice;
            call.architecture = slice->architectureCode();
            call.sliceVersion = call.versions.forArchitecture(call.architecture);
            call.fileArchitectures << call.architecture;
            if (executablesSliceAdmitted(call)) {
                call.keptSlice = true;
                slice->readHeader();
                executablesSliceArchitecture(call);
                executablesLoadCommands(call);
            }
            if (!yieldPoint())
                return;
        }
        call.slice.reset();
        if (!call.allowedBlank)
            executablesFileArchitectures(call);
    }
    rows->close();

    checkExecutablesRequiringEntitlements();
}
