// The project document of one application: every setting that the system
// applies when it modifies, signs, packs and submits that application. It
// owns its sections and dictionaries, its token replacer, its provisioning
// profiles and its help manifest; it holds the source application without
// making it.
//
// Change tracking: the document attaches handlers to the veto events of
// exactly eight containers (entitlements, infoPlist, codesigning, cleaning,
// packing, submission, entitlementsDebugging, singleFileOptions), so every
// change made through them marks it changed. Writers of anything else (other
// dictionaries and arrays, the bundle contents and its items, plain fields,
// the channel) call markAsDirty(0) after their edit. The save state and the
// channel are announced on the notification bus with the document as sender.
//
// Documents live in a shared_ptr (make it with create()): the sections'
// back-links and the change handlers hold it weakly.
#pragma once

#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kxdCleaning.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdPacking.h"
#include "shared/document/kxdProvisionProfiles.h"
#include "shared/document/kxdSingleFileOptions.h"
#include "shared/document/kxdSubmission.h"

#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Foundation {
class NSMutableArray;
class NSMutableDictionary;
} // namespace Foundation

class DocumentDictionary;
class folderitemReference;
struct DocumentSetting;
class DocumentHelpManifest;
class dynamicTextReplacement;
class kxdBundleContents;

class kestrixDocument : public std::enable_shared_from_this<kestrixDocument> {
public:
    // A new document with the new-document settings; it starts clean.
    static std::shared_ptr<kestrixDocument> create();
    virtual ~kestrixDocument();
    kestrixDocument(const kestrixDocument&) = delete;
    kestrixDocument& operator=(const kestrixDocument&) = delete;

    // --- Opening and saving ------------------------------------------------
    // The console helper reads the package the GUI saved and never writes it,
    // so its build of opening skips what only matters for saving or showing
    // the document: the packing section, the version gate of "appInfo" and
    // the change mark of a document without "UUID". Opened through an alias,
    // its document keeps the alias item; the settings file is read as it is,
    // not through an alias in its place. Its document starts without packing
    // and submission sections and with a cleaning section without
    // architecture lists.
    enum class Build { Application, Helper };

    // The document of a package, or null with the reason in `error` (set on
    // failure, never cleared); a document that comes back with a reason is
    // locked. A stored value of another kind than its setting's (see
    // DocumentSettingsKeys::kStoredValues) gives null and a reason that names
    // the file and the value.
    static std::shared_ptr<kestrixDocument> createWithFile(const kx::FileItem& file, QString& error,
                                                           Build build = Build::Application);
    // A copy for a worker thread, made on the main thread: the settings read
    // back from the dictionary that save() writes (no container is shared),
    // the same package file, its own source application of the same file. It
    // is locked and unhooked: edits of it mark nothing and announce nothing,
    // and its team does not listen on the bus. The window's edits after this
    // call never reach it. Nil, with the reason, when the settings cannot be
    // copied.
    virtual std::shared_ptr<kestrixDocument> snapshot(QString& error) const;
    // Writes the package; false (nothing changed, still dirty) when the
    // settings file could not be written. `error` may hold a text from the
    // document-icon or help-manifest step even after true. `notKept`, when
    // given, receives what the settings file could not keep of the one it
    // replaced (Tarnkit::atomicSaveReplace).
    virtual bool save(QString& error, QStringList* notKept = nullptr);
    // Before a save to another place: copies every item of the package at
    // `previous` but the settings file (notes, profiles, the files of bundle
    // items, additional packing files, the help manifest, anything else)
    // into this document's package, made when missing, and points the help
    // manifest at its copy. True with nothing done when `previous` is none,
    // no folder or this very package; false with the copier's output.
    bool takePackageItemsFrom(const kx::FileItem& previous, QString& error);

    // --- Change tracking ---------------------------------------------------
    virtual void markAsDirty(qint64 flags);
    qint64 needsSaving() const { return mneedsSaving; }
    // Told each time the save state changes, after its announcement on the
    // bus: the window showing the document follows it with its edited mark.
    // One listener; a later one (or none) replaces it.
    void setSaveStateListener(std::function<void()> listener) { msaveStateListener = std::move(listener); }
    // How many changes the hooked containers have marked so far: a writer
    // that sees it move after its edit knows the edit is marked already.
    quint64 trackedChanges() const { return mtrackedChanges; }
    void setNeedsSaving(qint64 value);
    quint64 channel() const { return mchannel; }
    void setChannel(quint64 value);

    // One recorded change: the container's key in the settings file
    // ("packing", "info.plist"), the property key, and the value the key held
    // before (nil when it was absent).
    struct undoRecord {
        QString containerKey;
        QString propertyKey;
        kx::ns::Ref<kx::ns::Object> previousValue;
    };
    const std::vector<undoRecord>& undoStack() const { return mundoStack; }

    // --- Hooked containers -------------------------------------------------
    std::shared_ptr<DocumentDictionary> entitlements() const { return mentitlements; }
    void setEntitlements(const std::shared_ptr<DocumentDictionary>& value);
    std::shared_ptr<DocumentDictionary> infoPlist() const { return minfoPlist; }
    void setInfoPlist(const std::shared_ptr<DocumentDictionary>& value);
    std::shared_ptr<kxdCodeSigning> codesigning() const { return mcodesigning; }
    void setCodesigning(const std::shared_ptr<kxdCodeSigning>& value);
    std::shared_ptr<kxdCleaning> cleaning() const { return mcleaning; }
    void setCleaning(const std::shared_ptr<kxdCleaning>& value);
    std::shared_ptr<kxdPacking> packing() const { return mpacking; }
    void setPacking(const std::shared_ptr<kxdPacking>& value);
    std::shared_ptr<kxdSubmission> submission() const { return msubmission; }
    void setSubmission(const std::shared_ptr<kxdSubmission>& value);
    std::shared_ptr<DocumentDictionary> entitlementsDebugging() const { return mentitlementsDebugging; }
    void setEntitlementsDebugging(const std::shared_ptr<DocumentDictionary>& value);
    std::shared_ptr<kxdSingleFileOptions> singleFileOptions() const { return msingleFileOptions; }
    void setSingleFileOptions(const std::shared_ptr<kxdSingleFileOptions>& value);

    // Not hooked: its parent becomes this document.
    std::shared_ptr<kxdBundleContents> bundleContents() const { return mbundleContents; }
    void setBundleContents(const std::shared_ptr<kxdBundleContents>& value);

    // The package folder, following moves and renames where the file
    // references can; none without one. Setting it also works out
    // inDataFolder.
    kx::FileItem file() const;
    void setFile(const kx::FileItem& file);

    // Whether entitlements are used for the current channel.
    bool usesEntitlements() const;

    // --- Queries and side files --------------------------------------------
    virtual kx::FileItem applicationIconFile();
    virtual kx::FileItem logFilePreviousSession();
    virtual kx::FileItem logFileDebugging();
    virtual kx::FileItem fileCredits();
    virtual kx::FileItem fileNotes();
    virtual void helpmanifestLoad();
    virtual kx::FileItem destinationFolderExcludingSubFolder(QString& error);
    virtual bool hasInfoPlistValue(const QString& key);
    virtual std::shared_ptr<Foundation::NSMutableDictionary> mergedPlist();
    virtual kx::FileItem packingAdditionalItemsFolder();
    virtual QString identifierForCodesigningAndNotarization();
    virtual bool packingIncludeAdditionalItemsForFormat(qint64 formats);
    virtual kx::FileItem additionalItemsCodeSignature();

    // --- Import of a previous-generation folder ----------------------------
    // False with the reason in `error` when the old settings cannot be read
    // or one of their sections is of the wrong kind (the reason names the
    // file and the section); the caller then drops the document.
    // Without `withFiles` only the document is changed and nothing is
    // written: the credits file and the icon come with importKX3Files, once
    // the user has agreed and the package stands.
    virtual bool importKX3Document(const kx::FileItem& folder, QString& error, QString& logText,
                                   const std::shared_ptr<DocumentSourceApplication>& sourceApplication,
                                   bool withFiles = true);
    // The folder's credits file and application icon copied into the
    // package and added to the bundle's items; one report line each in
    // `logText`, the reason of a failed copy in `error`.
    void importKX3Files(const kx::FileItem& folder, QString& error, QString& logText,
                        const std::shared_ptr<DocumentSourceApplication>& sourceApplication);

    // --- Channel names -----------------------------------------------------
    // "Website Deployment" (or "Developer ID"), …; "Unknown Channel <n>".
    static QString channelDisplayName(qint64 channel);
    // "Website", "Internal", else "App Store": the value of "$(channel)".
    virtual QString channelNameShort();

    // --- Stored fields -----------------------------------------------------
    bool locked = false;
    // Whether another program changed the settings file since this document
    // last read or wrote it (its modification time moved): a save in place
    // would write over that change.
    bool settingsChangedOnDisk() const;
    // Takes the settings file's modification time as the one this document
    // last saw: after reading or writing it, and after moving the package
    // (a copy to another volume may carry another time).
    void noteSettingsFileTime();
    // A settings file whose mode lets no one write it (locked by its owner).
    static bool isReadOnlyOnDisk(const kx::FileItem& settingsFile);
    std::shared_ptr<Foundation::NSMutableDictionary> entitlementsInherited;
    std::shared_ptr<DocumentSourceApplication> sourceApp;
    std::shared_ptr<dynamicTextReplacement> textReplacer;
    qint64 versionNumberFormat = 0;
    QString replaceSDK;
    std::shared_ptr<Foundation::NSMutableDictionary> scriptGeneratorSettings;
    kx::JSONItem bundleContentsCollapsed;
    std::shared_ptr<Foundation::NSMutableDictionary> debuggingOptions;
    QString UUID;
    std::shared_ptr<Foundation::NSMutableArray> bundleModifications;
    std::shared_ptr<Foundation::NSMutableDictionary> destination;
    bool versionNumberIncludeStage = false;
    std::shared_ptr<DocumentHelpManifest> helpManifest;
    bool isTransient = false;
    // The package lies in the data folder the user chose (its path, or
    // below it); false when no folder was chosen.
    bool inDataFolder = false;
    QString wrappingAdditionalCommands;
    qint64 contentOptions = 0;
    std::shared_ptr<kxdProvisionProfiles> profiles;
    std::pair<QString, QString> versionNumberCustomFormat;
    // Top-level keys this program does not know (a newer one's), in the
    // file's order, kept as read: a save writes them back after its own, as
    // the sections keep the unknown keys inside them.
    QList<std::pair<QString, kx::ns::Ref<kx::ns::Object>>> unknownSettings;

    // A bookmark text of the previous generation (a 9-byte prefix, then the
    // bookmark data in hexadecimal) as the item it names, or none.
    static kx::FileItem importDecodeBookmark(const QString& bookmarkText);

protected:
    kestrixDocument();
    // The new-document settings; create() runs it once the document is shared.
    void construct();

    bool updating = false;

private:
    QDateTime msettingsFileTime;
    void hook(DocumentDictionary& container, const QString& containerKey);
    static void unhook(DocumentDictionary& container);
    template <typename T>
    void replaceHooked(std::shared_ptr<T>& slot, const std::shared_ptr<T>& value, const QString& containerKey);
    bool valueRemoved(const QString& containerKey, Foundation::NSMutableDictionary& container, const QString& key);
    bool valueSet(const QString& containerKey, Foundation::NSMutableDictionary& container, const QString& key);
    bool valueMerged();
    void readSettings(Foundation::NSMutableDictionary& settings, const kx::FileItem& package, QString& error,
                      Build build);
    void writeDocumentIcon(QString& error);
    void makePackageFolder();
    // The table of settings stores the channel without announcing it.
    friend const std::vector<DocumentSetting>& documentSettings();
    void importSettings(const Foundation::NSDictionary& oldSettings, QString& error, QStringList& lines);
    void importFileIntoPackage(const kx::FileItem& folder, const QString& name, bool isIcon,
                               const std::shared_ptr<DocumentSourceApplication>& sourceApplication, QString& error,
                               QStringList& lines);

    qint64 mneedsSaving = 0;
    std::function<void()> msaveStateListener;
    quint64 mtrackedChanges = 0;
    std::vector<undoRecord> mundoStack;
    quint64 mchannel = 0;
    std::shared_ptr<DocumentDictionary> mentitlements;
    std::shared_ptr<DocumentDictionary> minfoPlist;
    std::shared_ptr<kxdCodeSigning> mcodesigning;
    std::shared_ptr<kxdCleaning> mcleaning;
    std::shared_ptr<kxdPacking> mpacking;
    std::shared_ptr<kxdSubmission> msubmission;
    std::shared_ptr<DocumentDictionary> mentitlementsDebugging;
    std::shared_ptr<kxdSingleFileOptions> msingleFileOptions;
    std::shared_ptr<kxdBundleContents> mbundleContents;
    std::shared_ptr<folderitemReference> mfile;
};
