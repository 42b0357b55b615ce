// The bundle edits as steps of the helper's run: each reads the run's state
// from the application object (document, application being processed,
// action, options, scan processor) and keeps what it leaves for later steps
// there (overrides, help-book keys, inherited hardened-runtime keys).
#pragma once

#include "helper/edits/EditRun.h"

#include "platform/core/FileItem.h"

#include <QString>

#include <memory>

class App;
class TWSourceApplication;

namespace Foundation {
class NSMutableDictionary;
}

namespace kxhelper {
class BundleWrites;
}

namespace kxhelper::edits {

// The application model as the edits use it; its writes go beneath the
// folder the run holds, and without one (no run has opened the application)
// none is made.
class SourceApplicationEdits : public EditedApplication {
public:
    SourceApplicationEdits(std::shared_ptr<TWSourceApplication> application, std::shared_ptr<BundleWrites> writes);
    appTypeValue type() const override;
    qint64 subType() const override;
    kx::FileItem file() const override;
    kx::FileItem contentsFolder() const override;
    kx::FileItem resourcesFolder() const override;
    kx::FileItem InfoFile() const override;
    kx::FileItem executableFile() override;
    std::shared_ptr<Foundation::NSMutableDictionary> info() override;
    void setInfo(const std::shared_ptr<Foundation::NSMutableDictionary>& dictionary) override;
    bool writeplist(QString& error) override;
    kx::Expected<void> replaceFile(const kx::FileItem& file, const QByteArray& bytes) override;
    kx::Expected<kx::BinaryStream> openToEdit(const kx::FileItem& file) override;
    kx::Expected<std::shared_ptr<BundleWrites>> writes() override;

private:
    std::shared_ptr<TWSourceApplication> m_application;
    std::shared_ptr<BundleWrites> m_writes;
};

// A view of the run for one step. The scan database is made on demand (a
// processor scanning the application) for the steps that need one before the
// scan; the overrides are applied by the scan checks' OverridesApply.
EditRun editRunFor(App& app);

void importBundleContents(App& app);
void propertyListUpdate(App& app);
void executableMachO(App& app);
void RadoVersionUpdate(App& app);
void applyBundleModifications(App& app);
void cleanLanguages(App& app);
QByteArray entitlementsPrepare(App& app, const kx::FileItem& file, Foundation::NSMutableDictionary& dictionary,
                               const QString& label);
bool copyfolderitem(App& app, const kx::FileItem& source, const kx::FileItem& destination, const QString& arguments,
                    QString& errorText);

} // namespace kxhelper::edits
