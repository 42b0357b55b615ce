/*
 * Gives the bundle edit steps a view of the run built from App, so that they work through an
 * EditRun and need not know App itself. Each wrapper at the end builds a new view with editRunFor
 * and passes it to the overload of the same name that takes an EditRun. In that view
 * SourceApplicationEdits answers reads from the application model and sends file writes to the
 * held folder. App::holdApplication has to come before a step that writes, because a view takes
 * the held folder as it stands when it is built.
 */
#include "helper/AppBundleEdits.h"

#include "helper/App.h"
#include "helper/checks/OverridesApply.h"
#include "helper/edits/BundleContentsImport.h"
#include "helper/edits/BundleCopy.h"
#include "helper/edits/BundleOverrides.h"
#include "helper/run/BundleWrites.h"
#include "helper/edits/EditSupport.h"
#include "helper/edits/EntitlementsFiles.h"
#include "helper/edits/FrameworkVersionUpdate.h"
#include "helper/edits/InfoPlistUpdate.h"
#include "helper/edits/LanguageCleaning.h"
#include "helper/edits/MachOVersionEdits.h"
#include "helper/scan/halvaneProcessor.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/kit/NSMutableDictionary.h"

namespace kxhelper::edits {

// The application must not be null, since the methods use it unchecked; editRunFor makes this
// object only when there is one. The writes may be null: reading then still works and writing is
// refused.
SourceApplicationEdits::SourceApplicationEdits(std::shared_ptr<TWSourceApplication> application,
                                               std::shared_ptr<BundleWrites> writes)
    : m_application(std::move(application)), m_writes(std::move(writes))
{
}

EditedApplication::appTypeValue SourceApplicationEdits::type() const { return m_application->type(); }
qint64 SourceApplicationEdits::subType() const { return m_application->subType(); }
kx::FileItem SourceApplicationEdits::file() const { return m_application->file(); }
kx::FileItem SourceApplicationEdits::contentsFolder() const { return m_application->contentsFolder(); }
kx::FileItem SourceApplicationEdits::resourcesFolder() const { return m_application->resourcesFolder(); }
kx::FileItem SourceApplicationEdits::InfoFile() const { return m_application->InfoFile(); }
kx::FileItem SourceApplicationEdits::executableFile() { return m_application->executableFile(); }
std::shared_ptr<Foundation::NSMutableDictionary> SourceApplicationEdits::info() { return m_application->info(); }
void SourceApplicationEdits::setInfo(const std::shared_ptr<Foundation::NSMutableDictionary>& dictionary)
{
    m_application->setInfo(dictionary);
}
// The model's own write-back follows the paths it resolved through links;
// the run's goes beneath the held folder.
bool SourceApplicationEdits::writeplist(QString& error)
{
    const std::shared_ptr<Foundation::NSMutableDictionary> plist = m_application->info();
    // Here and at the missing Info file, false comes back with the error text left as the caller
    // passed it: there was nothing to write, and no write was tried.
    if (m_application->type() != DocumentSourceApplication::appBundle || !plist)
        return false;
    const kx::FileItem infoFile = m_application->InfoFile();
    if (infoFile.isNull())
        return false;
    return writePropertyList(*this, *plist, infoFile, error);
}

kx::Expected<void> SourceApplicationEdits::replaceFile(const kx::FileItem& file, const QByteArray& bytes)
{
    // Without a held folder the caller gets an error value; there is no fallback to writing by
    // path, which could follow a link out of the application.
    if (!m_writes)
        return kx::unexpected(QStringLiteral("\"%1\" is not written: the run holds no folder of the application").arg(file.nativePath()));
    return m_writes->replaceFile(file, bytes);
}

kx::Expected<kx::BinaryStream> SourceApplicationEdits::openToEdit(const kx::FileItem& file)
{
    if (!m_writes)
        return kx::unexpected(QStringLiteral("\"%1\" is not written: the run holds no folder of the application").arg(file.nativePath()));
    return m_writes->openToEdit(file);
}

kx::Expected<std::shared_ptr<BundleWrites>> SourceApplicationEdits::writes()
{
    if (!m_writes)
        return kx::unexpected(QStringLiteral("\"%1\" is not written: the run holds no folder of the application")
                                  .arg(m_application->file().nativePath()));
    return m_writes;
}

EditRun editRunFor(App& app)
{
    // Plain values such as the action are taken as they stand now, so a view is meant for one
    // step. After the deploy copy has replaced appToProcess, only a new view refers to the copy.
    EditRun run;
    run.document = app.document;
    if (app.appToProcess)
        run.appToProcess = std::make_shared<SourceApplicationEdits>(app.appToProcess, app.heldApplication);
    run.action = app.action;
    run.listCodeSigning = app.listCodeSigning;
    run.disableOverrides = app.disableOverrides;
    run.passedPlistValues = app.passedPlistValues;
    run.sessionCopyArguments = app.sessionCopyArguments;
    run.actionTimer = app.actionTimer;
    if (app.hv) {
        // A borrowed pointer, owned by the processor. If scanDatabase makes the processor later,
        // this field is not filled in afterwards; the next view has it.
        run.scanData = app.hv->data.get();
        run.contentsPath = app.hv->contentsPath;
    }
    // The callbacks hold App by reference, so the view must not outlive it. The new processor is
    // stored in App, so a second call, or a later step, finds it and does not scan again.
    run.scanDatabase = [&app]() -> kx::SQLiteDatabase* {
        if (!app.hv) {
            app.hv = std::make_shared<halvaneProcessor>(app.helperRun());
            if (app.appToProcess)
                app.hv->scan(app.appToProcess->file(), false);
        }
        return app.hv->data.get();
    };
    run.handleDatabaseError = [&app](const QString& place, const QString& activity) {
        if (app.hv)
            app.hv->handleDatabaseError(place, activity);
    };
    run.overridesApply = [&app](const halvaneOverrideList& overrides) {
        // Unlike scanDatabase, this starts no scan: without a processor the answer is the "-1:"
        // text.
        if (!app.hv)
            return QStringLiteral("-1:Overrides not applied as the run has no scan");
        return kxhelper::checks::OverridesApply(*app.hv).overridesApply(overrides);
    };
    // These three are addresses of App's own fields, not copies: what a step adds through them is
    // still there for later steps once its view is gone.
    run.hvCustomOverrides = &app.hvCustomOverrides;
    run.additionalPlistEntries = &app.additionalPlistEntries;
    run.inheritHardenRuntimeKeys = &app.inheritHardenRuntimeKeys;
    return run;
}

void importBundleContents(App& app) { importBundleContents(editRunFor(app)); }
void propertyListUpdate(App& app) { propertyListUpdate(editRunFor(app)); }
void executableMachO(App& app) { executableMachO(editRunFor(app)); }
void RadoVersionUpdate(App& app) { RadoVersionUpdate(editRunFor(app)); }
void applyBundleModifications(App& app) { applyBundleModifications(editRunFor(app)); }
void cleanLanguages(App& app) { cleanLanguages(editRunFor(app)); }

QByteArray entitlementsPrepare(App& app, const kx::FileItem& file, Foundation::NSMutableDictionary& dictionary,
                               const QString& label)
{
    return entitlementsPrepare(editRunFor(app), file, dictionary, label);
}

bool copyfolderitem(App& app, const kx::FileItem& source, const kx::FileItem& destination, const QString& arguments,
                    QString& errorText)
{
    return copyfolderitem(editRunFor(app), source, destination, arguments, errorText);
}

} // namespace kxhelper::edits
