/*
 * Runs an update check from feed to verdict and keeps the settings, hooks and log that the whole
 * program shares. sharedUpdateWindow makes and opens an instance; run then processes feed text it
 * already holds or has PelarFileSync fetch the feed, whose signature is checked before the
 * download replaces the kept copy. Both ways end in processUpdateData, which looks for a matching
 * record and reports by signal or, on a silent check, through the safeClose timer. The static
 * settings must be in place before open and run, which copy them into the instance and its sync.
 */
#include "app/core/update/TLUpdateEngineV9.h"

#include "app/core/update/UpdateAlert.h"
#include "app/core/update/UpdateBuildDate.h"

#include "shared/bridge/ProcessInfo.h"
#include "shared/kit/ApplicationFolders.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/ProcessorArchitecture.h"

#include "platform/system/PrivateFiles.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTime>

#include <fcntl.h>
#include <sys/stat.h>

// ---- shared state ----------------------------------------------------------

QString TLUpdateEngineV9::signingPublicKey;
QString TLUpdateEngineV9::updateFileURLDefault;
// While false, a silent check closes its window even when it found an update.
bool TLUpdateEngineV9::showIfUpdatesFoundWhileOnSilent = false;
bool TLUpdateEngineV9::isQuittingForUpdate = false;
bool TLUpdateEngineV9::mupdateAvailable = false;
bool TLUpdateEngineV9::mdisable = false;
QStringList TLUpdateEngineV9::mupdateLog;

namespace {

// A QPointer turns null when the window is destroyed, so sharedUpdateWindow then makes a new one
// instead of returning a dangling pointer.
QPointer<TLUpdateEngineV9> gSharedWindow;
TLUpdateEngineV9::WindowFactory gWindowFactory;
std::function<void(bool)> gMenuItemEnabler;
std::function<void()> gQuitHandler;
// Unset means not worked out yet, which differs from a folder that was worked out and came back
// empty.
std::optional<kx::FileItem> gCacheFolder;
std::optional<kx::DateTime> gBuildDateOverride;

} // namespace

TLUpdateEngineV9::TLUpdateEngineV9(QObject* parent)
    : QObject(parent),
      m_fileSync(new PelarFileSync(this)),
      m_progressCalculator(new kx::Timer(this)),
      m_safeQuit(new kx::Timer(this)),
      m_safeClose(new kx::Timer(this))
{
    // The sync and the timers are children of this object, so they go with it and their actions
    // may capture this.
    m_progressCalculator->setPeriod(1000);
    m_safeQuit->setPeriod(100);
    m_safeClose->setPeriod(100);
    m_progressCalculator->setAction([this] { progressCalculator_Action(); });
    // The handler is looked up when the timer fires, so one set after this window was made is
    // still used.
    m_safeQuit->setAction([] {
        if (gQuitHandler)
            gQuitHandler();
        else
            QCoreApplication::exit(0);
    });
    m_safeClose->setAction([this] {
        addToLog(QStringLiteral("TLUpdateEngineV9.safeClose.Action"));
        Q_EMIT closeRequested();
    });

    // Only a feed that verifies replaces the kept copy: a refused one would
    // otherwise stand in for the last good feed (and stay in Caches).
    m_fileSync->setValidateFileHandler([this](const kx::FileItem& file) { return feedDownloadIsSigned(file); });
    connect(m_fileSync, &PelarFileSync::complete, this, &TLUpdateEngineV9::fileSync_complete);
    connect(m_fileSync, &PelarFileSync::syncError, this, &TLUpdateEngineV9::fileSync_Error);
    connect(m_fileSync, &PelarFileSync::connectionChanged, this, [this] {
        addToLog(QStringLiteral("TLUpdateEngineV9.fileSync.connectionChanged isConnected: ")
                 + (m_fileSync->isConnected() ? QStringLiteral("YES") : QStringLiteral("NO")));
    });
    connect(m_fileSync, &PelarFileSync::updatingLocalContent, this,
            [] { addToLog(QStringLiteral("TLUpdateEngineV9.fileSync.updatingLocalContent")); });
}

TLUpdateEngineV9::~TLUpdateEngineV9() = default;

void TLUpdateEngineV9::setDisable(bool value)
{
    // The item gets canCheck() rather than the plain opposite of value: switching the checker on
    // leaves the item disabled while there is no feed address.
    mdisable = value;
    if (gMenuItemEnabler)
        gMenuItemEnabler(canCheck());
}

bool TLUpdateEngineV9::canCheck()
{
    return !mdisable && !updateFileURLDefault.isEmpty();
}

void TLUpdateEngineV9::setMenuItemEnabler(std::function<void(bool)> enabler)
{
    // The new hook is called at once, so the item starts in the right state. Assigning
    // updateFileURLDefault later does not call it; only setDisable or another enabler does.
    gMenuItemEnabler = std::move(enabler);
    if (gMenuItemEnabler)
        gMenuItemEnabler(canCheck());
}

bool TLUpdateEngineV9::hasMenuItemEnabler()
{
    return bool(gMenuItemEnabler);
}

void TLUpdateEngineV9::addToLog(const QString& message)
{
    QString text = message;
    // The class prefix is dropped because each line of this log would repeat it:
    // "TLUpdateEngineV9.run processing" is stored as "run processing".
    static const QString prefix = QStringLiteral("TLUpdateEngineV9.");
    if (Tarnkit::startsWithText(text, prefix))
        text.remove(0, prefix.size());
    const kx::DateTime now;
    const QTime time(now.hour(), now.minute(), now.second());
    // The long format has a place for a time zone, which a bare QTime cannot fill; trimming
    // removes the blank that may leave.
    const QString clock = QLocale().toString(time, QLocale::LongFormat).trimmed();
    mupdateLog.append(clock + QStringLiteral("  ") + text);
}

TLUpdateEngineV9* TLUpdateEngineV9::sharedUpdateWindow()
{
    if (gSharedWindow)
        return gSharedWindow;
    // open() runs before the window is handed out, so callers get an instance with its address,
    // architecture and build date filled in. Nothing here takes ownership of it.
    TLUpdateEngineV9* window = gWindowFactory ? gWindowFactory() : new TLUpdateEngineV9();
    window->open();
    gSharedWindow = window;
    return window;
}

void TLUpdateEngineV9::setWindowFactory(WindowFactory factory)
{
    gWindowFactory = std::move(factory);
}

kx::FileItem TLUpdateEngineV9::cacheFolder()
{
    if (gCacheFolder)
        return *gCacheFolder;
    // In the user's own Library, never in the shared temporary folder, where
    // another user could make the folder first and swap an archive in it.
    gCacheFolder = kx::FileItem(kx::system::StateRoot::pathOf(kx::system::StatePlace::ProgramCaches));
    return *gCacheFolder;
}

kx::Expected<kx::FileItem> TLUpdateEngineV9::preparedCacheFolder()
{
    // Call this before writing a download; cacheFolder alone only names the place and neither
    // creates nor checks it.
    const kx::FileItem folder = cacheFolder();
    if (!folder)
        return kx::unexpected(QStringLiteral("There is no cache folder for downloads."));
    // Only while the way to it is sound (~/Library and its caches the user's
    // own, no link, closed to others' writes); the folder itself is then
    // made private, closed again when it was open to others.
    if (folder.parent().nativePath() == kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::Caches)) {
        // Opened only for the checks that opening makes; the handle is dropped at the end of this
        // block. A folder whose parent is not Caches skips this step and goes straight to
        // preparePrivateFolder.
        const auto caches = kx::system::StateRoot::open(kx::system::StateRoot::Place::Caches);
        if (!caches)
            return kx::unexpected(caches.error());
    }
    if (const auto prepared = kx::system::preparePrivateFolder(folder.nativePath()); !prepared)
        return kx::unexpected(prepared.error());
    return folder;
}

kx::DateTime TLUpdateEngineV9::buildDateAtGMT()
{
    // The moment is kept and only the offset becomes 0: an override of 12:00 two hours ahead of
    // GMT reads 10:00 here.
    if (gBuildDateOverride)
        return kx::DateTime::fromMSecsSinceEpoch(gBuildDateOverride->msecsSinceEpoch(), 0.0);
    // The date the build recorded, pinned at offset 0 so its clock fields
    // read in GMT. The executable's own dates say when it was copied or
    // installed: a copy made later would never be offered the updates built
    // before it.
    const std::optional<kx::DateTime> recorded =
        kx::DateTime::fromSQLDateTime(QString::fromLatin1(UpdateBuildDate::kRecorded), 0.0);
    // A recorded date that cannot be parsed gives the start of 1970, so callers always get a date.
    return recorded ? *recorded : kx::DateTime::fromMSecsSinceEpoch(0, 0.0);
}

void TLUpdateEngineV9::setBuildDateOverride(std::optional<kx::DateTime> date)
{
    gBuildDateOverride = std::move(date);
}

void TLUpdateEngineV9::setQuitHandler(std::function<void()> handler)
{
    gQuitHandler = std::move(handler);
}

void TLUpdateEngineV9::resetSharedState()
{
    signingPublicKey.clear();
    updateFileURLDefault.clear();
    showIfUpdatesFoundWhileOnSilent = false;
    isQuittingForUpdate = false;
    mupdateAvailable = false;
    mdisable = false;
    mupdateLog.clear();
    // Deleting through an empty QPointer is harmless, so this works with no window open. The
    // window goes first, while the hooks it might call during destruction are still set.
    delete gSharedWindow.data();
    gSharedWindow = nullptr;
    gWindowFactory = {};
    gMenuItemEnabler = {};
    gQuitHandler = {};
    gCacheFolder.reset();
    gBuildDateOverride.reset();
}

// ---- one window's check ----------------------------------------------------

void TLUpdateEngineV9::open()
{
    // Copied once: a later change of the default reaches new windows, not this one. This also
    // undoes any architecture fallback that processUpdateData left in systemCPUArchitecture.
    updateFileURL = updateFileURLDefault;
    appBundleIdentifier = Tarnkit::infoBundleIdentifier();
    systemCPUArchitecture = macOSSystem::architectureShortName(macOSSystem::systemCPUArchitecture());
    systemOperatingVersion = Foundation::ProcessInfo::processInfo()->operatingSystemVersion();
    const kx::DateTime build = buildDateAtGMT();
    buildDateTotalSeconds = build.totalSeconds();
    addToLog(QStringLiteral("TLUpdateEngineV9.Open build date at GMT: ") + build.sqlDateTime());
}

void TLUpdateEngineV9::run()
{
    m_progressTitle = kCaptionCheckingForUpdates();
    updateProgress();
    // Set before the branch, so the sync holds the current key for passed data as well as for a
    // download.
    m_fileSync->signingPublicKey = kx::MemoryBlock::fromBytes(signingPublicKey.toUtf8());
    // Feed text stays in updateData after processing, so running the same window again judges it
    // without a new request. Clear it to force a download.
    if (!updateData.isEmpty()) {
        addToLog(QStringLiteral("TLUpdateEngineV9.run processing passed update data."));
        processUpdateData();
        return;
    }
    if (updateFileURL.isEmpty()) {
        displayError(QStringLiteral("Unable to check for upates"),
                     QStringLiteral("No URL specified for the remote update file."));
        return;
    }
    m_fileSync->flushCache();
    m_fileSync->URL = updateFileURL;
    m_fileSync->maximumContentSize = kFeedSizeLimit;
    m_fileSync->deadlineMilliseconds = kFeedDeadlineMilliseconds;
    // Leftovers from an earlier check must go: fileSync_complete looks at them first, and would
    // take a plain connection failure for a refused feed and never reach the kept copy.
    m_feedRefusal.clear();
    m_refusedFeed.clear();
    // The part after the last slash names the local copy: "updates/feed.json" gives "feed.json",
    // and "updates/" gives an empty name, which is turned away below.
    const QString name = updateFileURL.section(QLatin1Char('/'), -1);
    auto caches = kx::system::StateRoot::open(kx::system::StatePlace::ProgramCaches);
    if (!caches) {
        UpdateAlert::msgBoxError(QStringLiteral("Unable to perform check as we cannot access our own cache folder"),
                                 caches.error().line, QStringLiteral("TLUpdateEngineV9.run"));
        return;
    }
    // An address that ends in "/" names no file; the sync would otherwise
    // treat the Caches folder itself as the copy.
    if (name.isEmpty()) {
        displayError(QStringLiteral("Unable to check for upates"),
                     QStringLiteral("The address of the remote update file names no file."));
        return;
    }
    // The opened folder itself is handed over, in shared ownership, so the sync can hold it after
    // run() has returned.
    m_fileSync->syncWithFile(std::make_shared<const kx::system::HeldFolder>(std::move(*caches)), name);
}

void TLUpdateEngineV9::updateProgress()
{
    Q_EMIT busyStateShown();
}

void TLUpdateEngineV9::displayError(const QString& message, const QString& explanation)
{
    // Both texts are stored and the count raised before the signal, so a slot that reads
    // progressTitle() or progressMessage() sees this error. processUpdateData compares the count
    // to learn whether matching showed one.
    m_progressTitle = message;
    m_progressMessage = explanation;
    ++m_errorsDisplayed;
    Q_EMIT errorDisplayed(message, explanation);
    addToLog(QStringLiteral("TLUpdateEngineV9.displayError ") + message + QStringLiteral("; ") + explanation);
}

void TLUpdateEngineV9::fileSync_complete()
{
    addToLog(QStringLiteral("TLUpdateEngineV9.fileSync.complete"));
    // This handler also runs for a sync that failed, so the status is tested before the local file
    // is trusted to be the result of this check.
    if (m_fileSync->connectionStatus == PelarFileSync::failed) {
        // The first reason stays on the page: the sync's own error is shown
        // already. A refused feed is held (never kept in Caches): processing
        // it shows why, and Check Again shows it again without a request.
        if (!m_refusedFeed.isEmpty()) {
            updateData = m_refusedFeed;
            m_refusedFeed.clear();
            processUpdateData();
        } else if (!m_feedRefusal.isEmpty()) {
            displayError(QStringLiteral("Failed to validate update data"), m_feedRefusal);
        } else if (const kx::FileItem kept = m_fileSync->localFile; kept && kept.exists()) {
            // Offline, the copy an earlier check verified answers instead;
            // with none, the sync's own reason stays on the page.
            processFeedFile(kept);
        }
        return;
    }
    // The sync reports success here, yet the file is looked for again, since it may be gone by
    // now.
    const kx::FileItem local = m_fileSync->localFile;
    if (!local || !local.exists()) {
        displayError(QStringLiteral("Failed to receive update data"), QStringLiteral("Local file doesn't exist"));
        return;
    }
    processFeedFile(local);
}

namespace {

// A feed file's bytes, read within the bound (one byte past it tells a feed
// that is too large without reading the rest); none, with the reason, when
// it cannot be read or is too large.
std::optional<QByteArray> readFeedBytes(const kx::FileItem& file, QString& reason)
{
    QFile in(file.nativePath());
    if (!in.open(QIODevice::ReadOnly)) {
        reason = QString::number(int(in.error())) + QLatin1Char(' ') + in.errorString();
        return std::nullopt;
    }
    // With the limit at 4194304 bytes, up to 4194305 are asked for: a file of exactly the limit
    // passes, and one byte more is refused. An empty file is no error and gives an empty array.
    QByteArray bytes = in.read(TLUpdateEngineV9::kFeedSizeLimit + 1);
    if (in.error() != QFileDevice::NoError) {
        reason = QString::number(int(in.error())) + QLatin1Char(' ') + in.errorString();
        return std::nullopt;
    }
    if (bytes.size() > TLUpdateEngineV9::kFeedSizeLimit) {
        reason = QStringLiteral("The update data is larger than the %1 bytes allowed.").arg(TLUpdateEngineV9::kFeedSizeLimit);
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<QString> TLUpdateEngineV9::readFeedFile(const kx::FileItem& file)
{
    QString reason;
    // Only the reading is done here; the signature is not looked at.
    const std::optional<QByteArray> bytes = readFeedBytes(file, reason);
    if (!bytes) {
        displayError(QStringLiteral("Failed to read update data file"), reason);
        return std::nullopt;
    }
    return QString::fromUtf8(*bytes);
}

void TLUpdateEngineV9::processFeedFile(const kx::FileItem& file)
{
    const std::optional<QString> text = readFeedFile(file);
    // On failure the error is already on the page and updateData keeps its former text.
    if (!text)
        return;
    updateData = *text;
    processUpdateData();
}

bool TLUpdateEngineV9::feedDownloadIsSigned(const kx::FileItem& file)
{
    // A file that cannot be read or is too large sets only m_feedRefusal, so fileSync_complete
    // shows that reason. A failed signature also fills m_refusedFeed, whose text is processed
    // instead.
    const std::optional<QByteArray> read = readFeedBytes(file, m_feedRefusal);
    if (!read)
        return false;
    const QByteArray& bytes = *read;
    kx::MemoryBlock payload;
    QString reason;
    // Taken afresh from the shared setting, so the key's present value counts, not the one run()
    // copied earlier.
    m_fileSync->signingPublicKey = kx::MemoryBlock::fromBytes(signingPublicKey.toUtf8());
    // Only the verdict matters at this point; the extracted payload is dropped, and the feed is
    // read again from its file once the sync completes.
    if (!m_fileSync->validateSignedData(kx::MemoryBlock::fromBytes(bytes), payload, reason)) {
        m_feedRefusal = reason;
        m_refusedFeed = QString::fromUtf8(bytes);
        addToLog(QStringLiteral("TLUpdateEngineV9.fileSync.validateFile refused: ") + reason);
        return false;
    }
    return true;
}

void TLUpdateEngineV9::fileSync_Error(qint64 number, const QString& message)
{
    // The reason goes on the page at once. If fileSync_complete then finds a kept copy, processing
    // it can still give the check an answer.
    displayError(QStringLiteral("Unable to check for new version"), QString::number(number) + QLatin1Char(' ') + message);
}

void TLUpdateEngineV9::processUpdateData()
{
    // Errors shown by earlier checks are in the count too, so only a change from this value points
    // to the matching below.
    const int errorsBefore = m_errorsDisplayed;
    currentUpdate = findMatchingRecord();
    if (!currentUpdate) {
        // When the Mac's architecture has no record, the program's own is tried, provided the two
        // differ; with equal names the second search would only repeat the first. The fallback
        // stays in systemCPUArchitecture, so the next pass in this window starts from it.
        const QString own = Tarnkit::infoArchitecture(false);
        if (!Tarnkit::sameText(own, systemCPUArchitecture)) {
            addToLog(QStringLiteral("No records found for \"") + systemCPUArchitecture + QStringLiteral("\", trying \"")
                     + own + QStringLiteral("\"."));
            systemCPUArchitecture = own;
            currentUpdate = findMatchingRecord();
        }
    }
    if (!currentUpdate) {
        // A silent check ends without a signal to the page, even when matching showed an error.
        // The close is left to the timer's action, so closeRequested is not emitted from inside
        // this call.
        if (mode == silent) {
            addToLog(QStringLiteral("Closeing due to no update and silent check."));
            m_safeClose->setMode(kx::Timer::Mode::Single);
            return;
        }
        // An error the matching showed stays on the page.
        if (m_errorsDisplayed != errorsBefore)
            return;
        Q_EMIT noUpdateFound();
        return;
    }
    // Ignoring an item only holds back the announcement: when "h" equals the ignored id, an
    // interactive check still goes on to updateFound. A quiet check never announces.
    if (mode != quiet
        && !Tarnkit::sameText(currentUpdate.lookup(QStringLiteral("h"), {}).toString(), ignoreUpdateID()))
        setUpdateAvailable(currentUpdate.lookup(QStringLiteral("b"), {}).toString());
    // This comes after setUpdateAvailable, so the update is on record although the window closes
    // without showing it.
    if (mode == silent && !showIfUpdatesFoundWhileOnSilent) {
        addToLog(QStringLiteral("Closeing due to update while silently checking."));
        m_safeClose->setMode(kx::Timer::Mode::Single);
        return;
    }
    Q_EMIT updateFound();
}
