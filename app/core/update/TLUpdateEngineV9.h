// The update engine and the non-visual half of the update window.
//
// Class-level (static) members are the engine: the settings the application
// hands over at start-up, the update preferences (one dictionary under
// "TLUpdateEngineV9" in the standard user defaults), the in-memory update log,
// the launch-time decision and the record of an available update. An instance
// is one update window's check: its facts about the running program, the feed
// it holds, the matched item, the archive download and its validation.
//
// The window itself comes with the GUI. It owns one instance (made through
// setWindowFactory, so sharedUpdateWindow finds it), draws what the signals
// below announce, and forwards its controls' actions to the operations here.
// Everything runs on the main thread.
#pragma once

#include "app/core/update/PelarFileSync.h"

#include "shared/bridge/NSOperatingSystemVersion.h"

#include "platform/core/DateTime.h"
#include "platform/core/Expected.h"
#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"
#include "platform/core/LocalizedText.h"
#include "platform/core/Timer.h"
#include "platform/foundation/Dictionary.h"

#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

class TLUpdateEngineV9 : public QObject {
    Q_OBJECT
public:
    enum checkForUpdateFrequency { weekly = 0, monthly = 1, daily = 2, everyLaunch = 3, never = 4 };
    // 1: a check that records no announcement and keeps an archive that fails
    // validation (nothing selects it); 2: the silent launch-time check.
    enum updateOperationModeValue { interactive = 0, quiet = 1, silent = 2 };

    static constexpr kx::LocalizedText kCaptionUpdate{"TLUpdateEngineV9.kCaptionUpdate", "Update"};
    static constexpr kx::LocalizedText kCaptionCancel{"TLUpdateEngineV9.kCaptionCancel", "Cancel"};
    static constexpr kx::LocalizedText kCaptionCheckingForUpdates{"TLUpdateEngineV9.kCaptionCheckingForUpdates",
                                                                  "Checking for updates..."};
    static constexpr kx::LocalizedText kMenuCaptionCheckForUpdates{"TLUpdateEngineV9.kMenuCaptionCheckForUpdates",
                                                                   "Check for Updates..."};
    // The feed's bounds: a feed lists a few items, so anything near the size
    // is no feed, and a check that has not ended in the time is not waited for.
    static constexpr qint64 kFeedSizeLimit = 4 * 1024 * 1024;
    static constexpr int kFeedDeadlineMilliseconds = 60 * 1000;
    static constexpr const char* kPreferencesKey = "TLUpdateEngineV9";
    // No window here listens yet; kept as the engine's announcement of a found update.
    static constexpr const char* kUpdateAvailableNotification = "TLUpdateEngineV9.updateAvailable";

    explicit TLUpdateEngineV9(QObject* parent = nullptr);
    ~TLUpdateEngineV9() override;

    // ---- the engine (shared) ------------------------------------------------

    // Set by the application at start-up, before checkAtLaunch.
    static QString signingPublicKey;   // hexadecimal DER SubjectPublicKeyInfo
    static QString updateFileURLDefault;
    static bool showIfUpdatesFoundWhileOnSilent;
    static bool isQuittingForUpdate;

    static bool updateAvailable() { return mupdateAvailable; }
    static bool disable() { return mdisable; }
    // Also enables (or disables) the menu item through the hook below.
    static void setDisable(bool value);
    // Whether a check can be asked for: the checker is on and the build has
    // a feed address (updateFileURLDefault).
    static bool canCheck();
    // The GUI's check-for-updates item: called with its new enabled state
    // (canCheck).
    static void setMenuItemEnabler(std::function<void(bool enabled)> enabler);
    // Whether an enabler is set (the program's wiring checks it).
    static bool hasMenuItemEnabler();

    static const QStringList& updateLog() { return mupdateLog; }
    static void addToLog(const QString& message);

    // The live window's engine, else a new one (made by the factory and
    // opened). The engine holds it only weakly.
    static TLUpdateEngineV9* sharedUpdateWindow();
    using WindowFactory = std::function<TLUpdateEngineV9*()>;
    static void setWindowFactory(WindowFactory factory);

    // The folder for downloaded archives (not created): this user's
    // ~/Library/Caches/<bundle identifier>; worked out once per run.
    static kx::FileItem cacheFolder();
    // cacheFolder made when missing and checked before anything is written
    // into it: it must be a folder of this user's, not a link, and only this
    // user may enter it (one that others may enter is made 0700 again). The
    // reason when it is refused or there is none.
    static kx::Expected<kx::FileItem> preparedCacheFolder();
    // The running executable's creation moment with its clock fields in GMT.
    static kx::DateTime buildDateAtGMT();
    // Tests give the build date instead of the executable's (none: the file's).
    static void setBuildDateOverride(std::optional<kx::DateTime> date);

    static kx::ns::Ref<kx::ns::Dictionary> preferences();
    static void setPreferences(const kx::ns::Ref<kx::ns::Dictionary>& record);
    static int frequency();
    static void setFrequency(int value);
    static std::optional<kx::DateTime> lastUpdateCheck();
    static void setLastUpdateCheck(const kx::DateTime& date);
    static bool showPrereleases();
    static void setShowPrereleases(bool value);
    static QString ignoreUpdateID();
    static void setIgnoreUpdateID(const QString& value);

    static void checkNow();
    static bool menuItemAction();
    static void checkAtLaunch();
    static void setUpdateAvailable(const QString& value);

    // HMAC-SHA-256 of the whole file as Base64; false with `error` set when
    // the file cannot be read.
    static bool createFileHASH(const kx::FileItem& file, QString& digest, QString& error);

    // What a quit for an update does once safeQuit fires; the default quits
    // the application with status 0.
    static void setQuitHandler(std::function<void()> handler);

    // Back to a fresh run (tests): settings, log, announcement, window, hooks.
    static void resetSharedState();

    // ---- one window's check ----------------------------------------------

    int mode = interactive;
    QString updateFileURL;
    QString updateData;
    kx::JSONItem currentUpdate{nullptr};
    QString appBundleIdentifier;
    double buildDateTotalSeconds = 0;
    QString systemCPUArchitecture;
    Foundation::NSOperatingSystemVersion systemOperatingVersion;
    QString productPageURL;
    bool isDownloading = false;
    quint64 downloadProgressTotalSize = 0;
    quint64 downloadProgressCurrentValue = 0;
    quint64 downloadProgressLastValue = 0;

    PelarFileSync& fileSync() { return *m_fileSync; }
    kx::Timer& progressCalculator() { return *m_progressCalculator; }
    kx::Timer& safeQuit() { return *m_safeQuit; }
    kx::Timer& safeClose() { return *m_safeClose; }

    kx::FileItem downloadedFile() const { return mdownloadedFile; }
    void setDownloadedFile(const kx::FileItem& file);

    // The window's opening: the facts about this Mac and program.
    void open();

    // Starts a check: processes the held feed again, or syncs the feed file.
    virtual void run();
    void updateProgress();
    void displayError(const QString& message, const QString& explanation);
    void processUpdateData();
    kx::JSONItem findMatchingRecord();

    // The handlers of the feed sync's events.
    void fileSync_complete();
    void fileSync_Error(qint64 number, const QString& message);

    void downloadRemoteArchive(const kx::FileItem& target);
    // Ends a running download (the main button's Cancel).
    void cancelDownload();
    bool validateDownloadedFile(const kx::FileItem& file, QString& error);
    bool haveAlreadyDownloadThisFile();
    void performUpdate(const kx::FileItem& archive);
    void progressCalculator_Action();

    // What the download shows on the update page.
    enum class ProgressBar { hidden, indeterminate, determinate };
    enum class MainButton { unchanged, cancel, update };
    struct DownloadView {
        QString title;
        QString subtitle;
        ProgressBar bar = ProgressBar::hidden;
        double barValue = 0;   // 0 … 100 when determinate
        MainButton mainButton = MainButton::unchanged;
        bool notesHidden = false;
    };
    const DownloadView& downloadView() const { return m_downloadView; }

    // The error page's texts, as displayError last set them.
    QString progressTitle() const { return m_progressTitle; }
    QString progressMessage() const { return m_progressMessage; }

Q_SIGNALS:
    void busyStateShown();
    void errorDisplayed(const QString& message, const QString& explanation);
    void noUpdateFound();
    // currentUpdate is ready for the update page.
    void updateFound();
    void downloadViewChanged();
    // The window hides itself (a silent check, a quit for an update).
    void hideRequested();
    // The window shows itself once its contents are laid out (checkNow).
    void showRequested();
    // safeClose fired: the window closes.
    void closeRequested();

private:
    struct Download;
    // The archive's quarantine, read through the descriptor its check read.
    struct CheckedArchive {
        QByteArray quarantine;
    };

    // validateDownloadedFile's checks, handing each piece of the archive to
    // `copy` as it is read; what was checked when they pass.
    std::optional<CheckedArchive> checkedArchive(const kx::FileItem& file, QString& error,
                                                 const std::function<bool(QByteArrayView)>& copy = {});
    // A copy of the archive's checked bytes that only this user can change,
    // made fresh in the cache folder's "Install" folder: what the system is
    // asked to open. When the check refuses the archive, `refusal` says why.
    kx::Expected<kx::FileItem> stagePrivateCopy(const kx::FileItem& archive, QString& refusal);

    // The sync's check of a downloaded feed before it replaces the kept
    // copy: read within the size bound and signed with the feed key. The
    // reason for a refusal is kept for the window.
    bool feedDownloadIsSigned(const kx::FileItem& file);
    // The feed file's text, read within the size bound; none with the
    // reason shown when it cannot be.
    std::optional<QString> readFeedFile(const kx::FileItem& file);
    // Reads the feed file and processes it; a file that cannot be read shows why.
    void processFeedFile(const kx::FileItem& file);

    void downloader_HeadersReceived(QNetworkReply* reply);
    void downloader_DataReceived(QNetworkReply* reply);
    void downloader_ReceivingProgressed(qint64 received, qint64 total);
    void downloader_FileReceived(QNetworkReply* reply);
    void downloader_Error(qint64 number, const QString& message);
    void endDownload(bool removePartialFile);
    void setQuarantine(int descriptor, const kx::FileItem& file, const QString& originURL);

    static kx::ns::Ref<kx::ns::Dictionary> mutablePreferences();
    static void storePreference(const QString& key, const kx::ns::Ref<kx::ns::Object>& value);
    static QString preferenceText(const QString& key);

    static bool mupdateAvailable;
    static bool mdisable;
    static QStringList mupdateLog;

    PelarFileSync* m_fileSync = nullptr;
    kx::Timer* m_progressCalculator = nullptr;
    kx::Timer* m_safeQuit = nullptr;
    kx::Timer* m_safeClose = nullptr;
    QNetworkAccessManager* m_downloader = nullptr;
    std::shared_ptr<Download> m_download;
    kx::FileItem mdownloadedFile;
    DownloadView m_downloadView;
    QString m_progressTitle;
    QString m_progressMessage;
    int m_errorsDisplayed = 0;
    QString m_feedRefusal;
    QString m_refusedFeed;
};
