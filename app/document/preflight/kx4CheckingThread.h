// The pre-flight checking thread of a document window. The window makes one
// result row per area, hands the rows and itself to a new thread and starts
// it; the run walks the rows in order, runs the check that belongs to each
// row's identifier and reports every finding as a small record that the main
// thread turns into row titles, messages, level icons and lines of the
// window's log. The window keeps the latest thread and stops it when the user
// closes the window while it runs.
//
// Threads: the run and the checks work on the checking thread over a copy of
// the document made on the main thread (the window may go on editing its
// own). They never touch a row, the log or the busy counter: records travel
// through the thread's queued user-interface updates, in posting order, also
// those that a completion handler posts on the main thread while the run is
// suspended. The display (Event_UserInterfaceUpdate) runs on the main thread
// only and reaches the window only while the window lives.
#pragma once

#include "app/document/preflight/AreaChecks.h"
#include "app/document/preflight/findingLevel.h"

#include "shared/kit/NotificationBus.h"

#include "platform/core/Dictionary.h"
#include "platform/core/FileItem.h"
#include "platform/core/Thread.h"
#include "platform/core/Variant.h"

#include <QList>
#include <QString>

#include <memory>

class certificateProxy;
namespace Xcodecheck {
class Probe;
}
class checkingRow;
class halvaneLight;
class kestrixDocument;
class provisioningProfileObject;
class taskProgress;
class windowLog;

namespace Foundation {
class NSMutableDictionary;
}
namespace Security {
class SecCertificate;
}

namespace kx::ui {
class Control;
class Window;
} // namespace kx::ui

// What the thread reaches of its window, all held weakly.
struct kx4CheckingWindow {
    // The window as a bus listener: the start goes straight to it.
    twNotificationCenter::ListenerReferencePtr listener;
    // The window's lifetime; the busy counter and the rows go with it.
    std::weak_ptr<kx::ui::Window> lifetime;
    taskProgress* busyIndicator = nullptr;
    std::weak_ptr<windowLog> log;
    // The window's own document (the thread checks a copy of it).
    std::shared_ptr<kestrixDocument> document;
};

// Result rows held weakly: a row the list has closed reads as null.
class checkingRowList {
public:
    void append(checkingRow* row);
    int size() const { return int(m_rows.size()); }
    checkingRow* at(int index) const;

private:
    QList<std::pair<checkingRow*, std::weak_ptr<kx::ui::Control>>> m_rows;
};

class kx4CheckingThread : public kx::Thread,
                          public std::enable_shared_from_this<kx4CheckingThread>,
                          public AreaChecks {
    Q_OBJECT

public:
    kx4CheckingThread();
    ~kx4CheckingThread() override;

    // ---- the window ------------------------------------------------------
    // Links the thread to its window and takes a copy of the window's
    // document for the run (made here, on the main thread).
    void scriptEditor(const kx4CheckingWindow& window);
    // Whether the window that started the run is still there.
    bool windowLives() const;
    // The copy of the window's document that the checks read; nil before
    // scriptEditor, or when the document could not be copied.
    std::shared_ptr<kestrixDocument> document() const { return m_document; }

    // The rows to check, in the order the checks run.
    checkingRowList UIElements;

    // Starts the run over the rows given so far; false when it already runs.
    bool start();
    // The framework's thread state: 0 running, 2 suspended, 4 not running.
    int state() const { return isSuspended() ? 2 : isRunning() ? 0 : 4; }
    // Asks the run to end: it posts nothing after its next yield point.
    void stop() { requestStop(); }

    // ---- what the run and the checks keep ---------------------------------
    // Written on the checking thread (and by completion handlers only while
    // it is suspended); a later row reads what an earlier row found.
    //
    // Ticks when the run began; every record's time is measured from it.
    double startTime = 0;
    // Bundle identifiers met in the application's bundles.
    kx::Dictionary bundleIDs{nullptr};
    // Whether an error record was posted for the current row.
    bool hasError = false;
    // The App Store checks run for App Store documents only, the
    // notarization checks for documents distributed on the web.
    bool checkForAppStoreIssues = false;
    bool checkForNotarizationIssues = false;
    kx::FileItem contentsFolder;
    kx::FileItem macOSFolder;
    kx::FileItem resourcesFolder;
    std::shared_ptr<Foundation::NSMutableDictionary> bundlePlist;
    // Set by the Info.plist row when the source is an executable that embeds
    // no Info.plist, as a command-line tool normally does: bundlePlist stays
    // unset, and the later rows read the missing list as an empty one, not
    // as a failure.
    bool executableWithoutInfoPlist = false;
    std::shared_ptr<certificateProxy> appSigningIdentity;
    std::shared_ptr<provisioningProfileObject> profile;
    // The developer-tools probe of this run (made and read on the main thread).
    std::shared_ptr<Xcodecheck::Probe> xCodeValidator;
    bool codesignAppSeemsOkay = false;
    bool codesignPKGSeemsOkay = false;

    // ---- the display's -----------------------------------------------------
    // The row the display is filling (main thread only); null before the
    // first row and once that row has gone.
    checkingRow* currentElement() const;

    // ---- posting operations -------------------------------------------------
    // From the checking thread, or from a completion handler on the main
    // thread while the run waits. `function` names the producer:
    // "kx4CheckingThread." and the method's name.
    void log(const QString& function, const QString& text);
    void updateTitle(const QString& function, const QString& title);
    void addUIMessage(const QString& text, const QString& function);
    // The message, then "; " and the explanation when there is one.
    void addError(const QString& message, const QString& explanation, FindingLevel level, const QString& function);
    void addUIMessageAndCheck(const QString& text, const QString& function);

    static inline const QString kItemIsBusy = QStringLiteral("com.tarnwell.appleSubmissionHandler.itemIsBusy");

protected:
    // The walk over the rows, on the checking thread.
    virtual void Run();
    // The records of one delivery, on the main thread, oldest first.
    virtual void Event_UserInterfaceUpdate(const QList<kx::Dictionary>& records);

    // Suspends the run until a completion on the main thread resumes it. A
    // stop that comes meanwhile unwinds the run: it posts nothing more.
    void suspendUntilResumed();

    // ---- the checks of the rows, run on the checking thread ---------------
    // The areas' table names them through AreaChecks, whose members are
    // public; only the run on this thread calls them.
    // Starts the developer-tools probe on the main thread and waits for
    // checkToolsCompleted, which turns its findings into the row's records.
    void checkTools() override;
    // On the main thread, once the probe has completed; resumes the run.
    virtual void checkToolsCompleted();
    void checkDestDisk() override;
    void checkDestFolder() override;
    void checkBundleStructure() override;
    void checkInfoPlist() override;
    void checkCodesigning() override;
    void checkProvisionProfile() override;
    void checkEntitlements() override;
    void checkIcon() override;
    void checkExecutables() override;
    void checkSymlinks() override;
    // The packing row: notes on the chosen formats, then the disk-image and
    // installer checks, in that order.
    void checkPacking() override;
    virtual void checkPackingDMG();
    virtual void checkPackingPKG();
    void checkSubmission() override;

    // ---- helpers of the bundle and executable checks ---------------------
    // Whether a required item of the bundle (taken from its parent by name,
    // links not resolved; nil when there is none) is there as the folder or
    // file it must be, reporting on the row when it is not and when its name
    // on disk differs in letter case from `expectedName`. `location` is the
    // parent's path in the bundle as messages show it ("Contents/MacOS"),
    // empty for the bundle's top folder.
    bool validateFolderItem(const kx::FileItem& item, bool isFolder, const QString& expectedName, bool reportMissing,
                            const QString& location);
    // The Info.plist's exported types and document types; the first fills
    // the map of exported identifiers and extensions that the second reads.
    void checkInfoPlist_exportedUTIs(kx::Dictionary& exportedTypes);
    void checkInfoPlist_docTypes(kx::Dictionary& exportedTypes);
    // The last step of the executables row: code that needs hardened-runtime
    // exceptions the document would not give it.
    void checkExecutablesRequiringEntitlements();
    // -- bundle structure and links (declarations of their own helpers here)
    // -- Info.plist, document types and icon (declarations here)
    // The rules the effective Info.plist must pass (keys a distributable
    // application needs, the App Store's keys, the bundle identifier's form).
    void checkInfoPlistRules();
    // The source's Info.plist as stored: a bundle's Contents/Info.plist, else
    // the property list its executable embeds. False once it has said why
    // there is none.
    bool infoPlistBytes(QByteArray& bytes);
    // Localisable under "kx4CheckingThread." + their names.
    static QString kErrorBlankPlistEntry(const QString& language = {});
    static QString kExplainBlankPlistEntry(const QString& language = {});
    // -- executables (declarations here)
    // One call of the executables check: what its rules share across the
    // files and slices of the walk (ExecutableRules.h).
    struct ExecutablesCall;
    // The main executable's architectures; false when the channel admits
    // none of them (reported; the check ends).
    bool executablesMainArchitectures(ExecutablesCall& call);
    // The Info.plist's minimum system per architecture.
    void executablesVersionTable(ExecutablesCall& call);
    // The slice at hand: whether the channel keeps it (a skipped one is
    // logged), then, for a kept one, its alignment and architecture.
    bool executablesSliceAdmitted(ExecutablesCall& call);
    void executablesSliceArchitecture(ExecutablesCall& call);
    // The kept slice's load commands, its log line and its two notes.
    void executablesLoadCommands(ExecutablesCall& call);
    // The file's architectures against the main executable's.
    void executablesFileArchitectures(ExecutablesCall& call);
    // -- signing, certificates and profile (declarations here)
    // Whether the identity's certificate is in the keychains and can sign
    // (also when it expires soon), reported on the current row. On success
    // `authorities` holds the certificates above it, its issuer first; a nil
    // identity answers false and leaves them as they were.
    bool checkCertProxy(const std::shared_ptr<certificateProxy>& identity,
                        QList<std::shared_ptr<Security::SecCertificate>>& authorities);
    // Whether every authority certificate is trusted, the first (the issuer)
    // with an authority of its own above it; each gets a line on the row.
    bool checkCertAuthorities(const QList<std::shared_ptr<Security::SecCertificate>>& authorities);
    // -- entitlements and destination (declarations here)
    // One entitlement outside the App Sandbox family against the run's
    // profile, for the entitlements row. A dictionary value where the profile
    // holds a text raises kx::TypeMismatchException.
    virtual void checkEntitlementWithProfile(const QString& key, const kx::Variant& value);
    // -- packing and submission (declarations here)
    // Whether the password has the form of an app-specific password; if not,
    // one message on the row (a stop for spaces around it or a blank one, a
    // caution for any other form).
    bool checkSubmissionPassword(const QString& password, const QString& accountName);
    // The account step of the submission row: the account, its keychain item,
    // its password's form and Apple's answer to its credentials.
    void checkSubmissionAccount();
    static QString kCaptionCorrectAppSpecificPassword();
    static QString kCaptionEnteredPasswordDoesNotAppearToAnAppSpecificPassword();
    static QString kCaptionTheAccountPasswordIsBlank();
    // On the main thread, with the document copy: a copy of the document's
    // submission account, so the run never reads the shared list of accounts
    // the main thread edits. None without an account id or such an account.
    void takeSubmissionAccount();
    std::shared_ptr<class ASAccount> submissionAccount;
    // A developer tool run through xcrun to its end, standard output and
    // error together; a stop of the run kills it and unwinds the run.
    struct ToolRun {
        int exitCode = 0;
        QString output;
    };
    ToolRun runSubmissionTool(const QList<QString>& arguments);
    // -- end of the check helpers

    // ---- inventory of the checked bundle ----------------------------------
public:
    // The run's bundle inventory: none until a check gathers it, then kept
    // for the thread's life. Made and filled on the main thread; the checks
    // query its database once assembleHVL() has returned.
    std::shared_ptr<halvaneLight> hvl;
    // On the checking thread, before a check's first query of the inventory:
    // lists the source application, a single executable's run-path folders
    // and the document's additions for the channel (each below the bundle
    // folder it will occupy), waits for the listings, and returns with the
    // additions not to be signed marked "dncs". Returns at once after the
    // first call of a run; a stop meanwhile unwinds the run. Called outside a
    // run, on the main thread, it lists synchronously and returns when done.
    // kx::DatabaseException when the inventory could not be made;
    // kx::NilObjectException for a document without a source file.
    void assembleHVL();
    // On the main thread, when the inventory has processed its last listing.
    void hvlCompleted(halvaneLight& inventory);

private:
    struct DoNotSign {
        QString name;
        kx::FileItem file;
    };
    void hvlFailed(halvaneLight& inventory, const QString& message);
    // Marks the additions not to be signed once the inventory is complete.
    void markDoNotSign();
    bool m_hvlGathering = false;
    QList<DoNotSign> m_doNotSign;
    QString m_hvlFailure;

private:
    // A row as the run sees it: its identifier and the row itself for the
    // "select" record, guarded (the run never touches it).
    struct RowReference {
        QString identifier;
        kx::Variant row;
    };
    struct Stopped {};

    void post(const kx::Dictionary& record);
    double elapsed() const;
    void dispatch(const QString& identifier);
    void stopOnException(const std::exception_ptr& failure);

    void apply(kx::Dictionary record);
    void logRecord(const kx::Dictionary& record, const QString& kind);
    void skipped(const QString& kind, const QString& reason) const;
    void endCurrentRow();

    kx4CheckingWindow m_window;
    std::shared_ptr<kestrixDocument> m_document;
    QList<RowReference> m_rows;
    QString m_openingLine;
    std::weak_ptr<kx::ui::Control> m_currentGuard;
    checkingRow* m_current = nullptr;
};
