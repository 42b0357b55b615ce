// The helper's application object: the whole state of one kxhelper run. The
// command line fills it, and every step of the run (opening the application
// and the document, the scan, the bundle edits, signing, verification, the
// hand-back) reads and writes its properties. There is one per process, reached
// through App::instance().
//
// Output: printMessage adds a key-column line to the session log (printed at
// once under -v); printError writes an "!E:" line to the log and to standard
// output. Values are escaped on the way out (HelperOutput.h) so a file name
// can never forge or split a tagged line.
#pragma once

#include "helper/EarlyVolumeFlush.h"
#include "helper/run/HelperRun.h"

#include "platform/core/Dictionary.h"
#include "platform/core/FileItem.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"
#include "platform/system/HeldFolder.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

class kestrixDocument;
class DocumentSourceApplication;
class TWSourceApplication;
class halvaneProcessor;
class halvaneOverride;
class helperProgress;
class halvaneCodesigningOptions;
class kxdCodeSigning;

namespace Foundation {
class NSMutableDictionary;
}

class certificateProxy;
class codesigningTeam;

namespace kx::system {
class HeldFolder;
}

namespace kxhelper {
class BundleWrites;
class localizedLogging;
}

class App : public kxhelper::RunOutput {
public:
    // The exit statuses of the helper (the parent sees the low eight bits).
    enum ExitStatus : int {
        kExitNormal = 0,
        kExitCopyFailed = 1,
        kExitReportedErrors = 2, // a normal end without -IDE after an error record
        kExitStartFailed = -1,
        kExitException = -2,
    };

    static App& instance();
    // A fresh object in place of the process's one (tests that drive App in
    // process); the log and the output writers are registered again.
    static void resetInstance();
    // Lets the process's object go while the framework is still up (the end of main).
    static void endInstance();

    App();
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- The run ----------------------------------------------------------
    // The whole job: the argument list (element 0 is the program's path) in,
    // the exit status out.
    int Event_Run(const QStringList& arguments);
    // An exception no step caught: reports it (class name, error number,
    // reason, message, stack), writes the log file when one is set and
    // answers the status to quit with (-2).
    int Event_UnhandledException(const QString& className, qint64 errorNumber, const QString& reason,
                                 const QString& message, const QStringList& stack = {});
    // The status of a run that reached its end: 0, or 2 without -IDE when an
    // error record was reported. Every normal end goes through here.
    int normalEndStatus() const;

    // ---- Output -----------------------------------------------------------
    void printMessage(const QString& key, const QString& message) override;
    void printError(const QString& key, const QString& text) override;
    // "Kestrix Helper " and the short version.
    void printHelp();
    // A line on standard output only (not in the session log), escaped.
    void printPlain(const QString& text) override;
    // A tagged line on standard output only (not in the session log).
    void printTagged(const QString& tag, const QStringList& values) override;
    // A line already in the output form (an "!KXEO" record) into the session log.
    void appendToLog(const QString& line);
    // Appends the session log's text to logFile (made when missing); a file
    // that cannot be written is reported to the system log only.
    void writeToLog();
    // A run that has to stop at once: outside the GUI the session log is kept
    // in a new file under "helper panic" and shown in the Finder; then the
    // process ends with `code`. No step of the run stops this way today.
    [[noreturn]] void quitWithError(int code);
    // That file, with the session log in it: <support>/helper panic/<year><week>/
    // "<application> <YYYY-MM-DD HH-MM-SS>.log"; none when it could not be written.
    kx::FileItem writePanicLog();
    // The hand-back to the GUI: the "kx4://" URL delivered to the running
    // program (or the one started for it) from within this process; `log` is
    // the whole session log, kept in logFile (or the Desktop wrapping-errors
    // log) when the URL could not carry it or was not handed over.
    void showURL(const QString& url, const QString& log);
    // "kx4://" and the pairs but "log", every value percent-encoded. The
    // last item is a one-time "token" (HandBackTokens) that tells the GUI the
    // URL came from this user's helper run; its sealed file carries the "log"
    // value (handBackLog).
    QString handBackURL(const QList<std::pair<QString, QString>>& pairs);
    // The log as the token carries it: when its UTF-8 form is longer than
    // `maximumBytes`, its end after a "[log shortened: <n> bytes cut]" line,
    // the whole log then going to logFile (or the Desktop wrapping-errors
    // log) and the cut told on stderr.
    QString handBackLog(const QString& log, qsizetype maximumBytes);

    // ---- Runs --------------------------------------------------------------
    // What the scan, the checks and the signing steps see of this run, as it
    // stands now; this object is their output.
    kxhelper::HelperRun helperRun();
    // The values the wrap run keeps from phase to phase.
    struct WrapRun {
        std::shared_ptr<certificateProxy> identity; // none: nothing is signed or verified
        std::shared_ptr<codesigningTeam> team;      // the document's, when it names one
        std::unique_ptr<helperProgress> progress;              // none in a debug run
        QString sourcePath;                                    // the given application; deploy runs only
    };
    // The wrap run of the deploy, debug and scan modes; answers the exit status.
    int wrapApplication();
    // Signs in place without a document, from the codesign-style options.
    int quickCodeSignApplication();
    // The deploy copy: works out the destination folder from the document and,
    // when it is not the application's own folder, copies the application with
    // ditto into a temporary folder on the destination's volume, sets
    // finalDestination and makes the copy appToProcess (additional items are
    // copied beside it). A sub-folder that holds an earlier result is kept as
    // it is (releaseFolder) until the move into place. False after an error
    // record: the run ends with kExitCopyFailed and the source is untouched.
    bool copyApplication();
    // Before the deploy copy: false after an error record when the release
    // folder is the application, lies inside it, or holds it or the project
    // document; a run in place says in one line that the source is changed.
    bool releaseFolderAllowed();
    // The deploy copy's places: the release folder (`folder`, or its
    // sub-folder `subFolderName` made when missing) held and checked, then
    // the staging folder made and held beside it. False after an error record.
    bool holdReleaseFolder(const kx::FileItem& folder, const QString& subFolderName);
    bool stageCopy();
    void sayWhereTheEarlierReleaseIsKept();
    // After the deploy copy, before the first write: holds the folder of the
    // application being processed (heldApplication) and refuses, after an
    // error record, a bundle whose Contents, Contents/MacOS or main
    // executable is a link leading out of it.
    bool holdApplication();
    // The scan's findings on what code signing refuses whose message starts
    // with one of `messageStarts`, each as a record of `type` naming its item:
    // a failed signing or check shows its cause.
    // How many findings it reported.
    int reportScanFindings(const QString& type, const QStringList& messageStarts);
    // Lets the framework checker repair every framework the scan found; false
    // at the first one with problems left (reported, later ones not examined).
    bool checkFrameworks();
    // The signing phase: profile, code-sign options, entitlements files, one
    // code-sign run and its report. Never ends the run.
    void signApplication(WrapRun& run);
    // Asks spctl or codesign whether the processed application would be
    // accepted; a failure becomes one error record. Never ends the run.
    void verifyApp();
    // Dump, end of a debug run, verification, move into place, hand-back;
    // answers the exit status.
    int finishWrapRun(WrapRun& run);
    // The move into place of a deploy copy through the held places.
    void moveIntoPlace(WrapRun& run);
    // The Desktop's "<name> wrapping errors.log" for the application being processed.
    kx::FileItem wrappingErrorsLog() const;

    // ---- Data folder and document lookup ----------------------------------
    kx::FileItem folderAppSupport();
    kx::FileItem dataFolder();
    kx::FileItem documentForApplication(DocumentSourceApplication& application, QString& reason);
    // How the last lookup found its document, for the run to say so.
    QString documentFoundHow() const { return mdocumentFoundHow; }

    // ---- Properties (read by every step of the run) -----------------------
    QString action; // "debug", "deploy", "scan", "pack" or empty
    bool codesignHardenRuntime = false;
    bool codesignTimeStamp = true;
    QString codesignIdentity;
    QString codesignEntitlementsFile;
    std::shared_ptr<kestrixDocument> document;
    double actionTimer = 0; // ticks at the start of the run
    std::shared_ptr<TWSourceApplication> appToProcess;
    // The folder of appToProcess as holdApplication opened it: every edit
    // writes beneath it.
    std::shared_ptr<kxhelper::BundleWrites> heldApplication;
    kx::FileItem mainEntitlementsFile;
    kx::FileItem inheritedEntitlementsFile;
    std::shared_ptr<halvaneProcessor> hv;
    bool stripOnCopy = true;
    bool fromIDE = false;
    // The GUI goes on to pack and submit (-holdRelease): the finished copy is
    // not moved into place; the GUI renews the release once its run passed.
    bool holdRelease = false;
    bool listCodeSigning = false;
    QString sessionCopyArguments;
    QList<std::pair<QString, std::shared_ptr<halvaneOverride>>> hvCustomOverrides;
    std::shared_ptr<kxhelper::localizedLogging> log;
    kx::FileItem logFile;
    // Names the log (the command line's, the document's) and holds its
    // folder from now on: the log written at the run's end lands there even
    // when a link was put at the folder's name meanwhile.
    void nameLogFile(const QString& path);
    kx::FileItem finalDestination;
    // The destination sub-folder when it already held an earlier result: it
    // is renewed only once the new application is signed and verified.
    kx::FileItem releaseFolder;
    // The run made the destination sub-folder: a wrap that fails takes it
    // away again while it is empty.
    bool madeReleaseFolder = false;
    std::shared_ptr<Foundation::NSMutableDictionary> additionalPlistEntries;
    bool disableOverrides = false;
    // Info.plist values from the command line keyed by the option's name
    // without "-" (helper/run/InfoPlistOptions.h); none until the first.
    kx::Dictionary passedPlistValues{nullptr};
    bool dumpDatabase = false;
    // 0 default, 1 reset requested ("Force Reset"), 2 no reset ("Resetting disabled").
    qint64 permissionsReset = 0;
    bool codesignUseNameInsteadOfHash = false;
    // Bit 2: sign the non-executable files of Contents/MacOS.
    quint64 signNonExecutables = 0;
    QList<std::pair<QString, kx::ns::Ref<kx::ns::Object>>> inheritHardenRuntimeKeys;
    bool runOptionLogToConsole = false;
    QList<kx::FileItem> additionalItemsToProcess;
    // Started once the deploy copy is made; the move into place waits for it.
    kxhelper::EarlyVolumeFlush copyFlush;
    // The places of a deploy run, opened and checked once by the deploy copy
    // and from then on used only through their descriptors: the folder the
    // document names (the release folder's parent when a sub-folder is
    // asked for), the release folder, and the copy's staging folder.
    std::shared_ptr<kx::system::HeldFolder> heldDestination;
    std::shared_ptr<kx::system::HeldFolder> heldRelease;
    std::shared_ptr<kx::system::HeldFolder> heldStaging;

    // Option values the entry keeps for the dispatch.
    quint64 channelOverride = 0; // 0 none, else 1, 2 or 8
    // A -channel value that names no channel; the run is refused with it.
    std::optional<QString> refusedChannel;
    // -channel stood last, with no value; refused as an unknown value is.
    bool channelWithoutValue = false;
    QString documentPath;
    QString packValue;

private:
    // Within the signing phase: the entitlements files codesign is handed,
    // written in the application's cache folder, named in `options` and read
    // back just before the call; false, after an error record, when nothing
    // may be signed. Then the one code-sign run and its report.
    bool writeSigningEntitlements(kxdCodeSigning& signing, halvaneCodesigningOptions& options, quint64 channel);
    void runCodesign(halvaneCodesigningOptions& options);
    // Within the move: the earlier result to the Trash; false when nothing may move.
    bool trashEarlierResult(QString& error);
    void readArguments(const QStringList& arguments, QStringList& paths);
    int afterArguments(const QStringList& arguments, const QStringList& paths);
    bool openDocument(const kx::FileItem& file);
    void chooseChannel();
    void takeDocumentLogFile();
    void computeCopyArguments();
    int dispatch();
    int packHandBack();
    bool appendTextToFile(const kx::FileItem& file, const QString& text);

    kx::FileItem mfolderAppSupport;
    bool mfolderAppSupportKnown = false;
    QString mdocumentFoundHow;
    bool mopenDataFolderNamed = false; // a data folder others may write is named once a run
    QString mlastWriteError;
    // logFile's folder, held when the log was named (none when it could not
    // be: the append then holds it and says why it cannot).
    std::shared_ptr<const kx::system::HeldFolder> mlogFolder;
    QString mlogFolderHolds; // the log's path it was held for
    // Where the last append went (a name passed over gives the next free one).
    QString mlastWrittenFile;
    QString mlogTextInLogFile; // what writeToLog last put into logFile
    bool mhandBackCarriesLog = false; // the last handBackURL's token carries its log
    QString mapplicationFileName; // the file name of appToProcess, for file names made from it
};
