// The engine's launch-time decision, the menu command and the record of an
// available update.

#include "app/core/update/TLUpdateEngineV9.h"

#include "shared/kit/FileOperations.h"
#include "shared/kit/Log.h"
#include "shared/kit/NotificationBus.h"

#include "platform/foundation/String.h"

#include <QFileInfo>

#include <cmath>

// Runs the check on the shared window's engine, which need not be this object, and asks for the
// window to be shown only after run() has returned. With mdisable set, nothing is run or shown.
void TLUpdateEngineV9::checkNow()
{
    if (mdisable)
        return;
    TLUpdateEngineV9* window = sharedUpdateWindow();
    window->run();
    Q_EMIT window->showRequested();
}

// Returns true even when mdisable made checkNow() do nothing, so the result does not tell whether
// a check ran.
bool TLUpdateEngineV9::menuItemAction()
{
    checkNow();
    return true;
}

void TLUpdateEngineV9::setUpdateAvailable(const QString& value)
{
    addToLog(QStringLiteral("TLUpdateEngineV9.setUpdateAvailable ") + value);
    // A value of blanks alone counts as no update, and a null reference is then stored in place of
    // the text.
    const bool available = !value.trimmed().isEmpty();
    storePreference(QStringLiteral("updateAvailable"),
                    available ? kx::ns::String::make(value) : kx::ns::Ref<kx::ns::Object>());
    // Preference and flag are both set before the notification goes out, so a listener that reads
    // either one finds the new state.
    mupdateAvailable = available;
    twNotificationCenter::send(QString::fromLatin1(kUpdateAvailableNotification), kx::Variant(mupdateAvailable));
}

// A stored announcement newer than this build is dealt with first and ends the method, so it is
// shown or notified even when the frequency is never. Only without one do the frequency and the
// last check date decide on a silent check.
void TLUpdateEngineV9::checkAtLaunch()
{
    if (mdisable)
        return;
    const kx::DateTime build = buildDateAtGMT();
    addToLog(QStringLiteral("TLUpdateEngineV9.checkAtLaunch currentBuild: ") + build.sqlDateTime());

    const QString stored = preferenceText(QStringLiteral("updateAvailable"));
    if (!stored.isEmpty()) {
        // Both sides are GMT clock fields; a text that is no date-time counts
        // as an announcement that is no longer valid.
        const auto update = kx::DateTime::fromSQLDateTime(stored, 0.0);
        if (update)
            addToLog(QStringLiteral("TLUpdateEngineV9.checkAtLaunch update: ") + update->sqlDateTime());
        // Strictly later: an announcement stamped with the very second of this build is already
        // installed and falls through to be cleared.
        if (update && update->totalSeconds() > build.totalSeconds()) {
            addToLog(QStringLiteral("TLUpdateEngineV9.checkAtLaunch updateAvailable message still valid."));
            if (showIfUpdatesFoundWhileOnSilent) {
                TLUpdateEngineV9* window = sharedUpdateWindow();
                Q_EMIT window->hideRequested();
                window->run();
            } else {
                mupdateAvailable = true;
                twNotificationCenter::send(QString::fromLatin1(kUpdateAvailableNotification), kx::Variant(true));
            }
            return;
        }
        addToLog(QStringLiteral("TLUpdateEngineV9.checkAtLaunch update is not valid"));
        // Goes through the setter so that listeners are also told the announcement is gone.
        setUpdateAvailable(QString());

        const QString lastFile = preferenceText(QStringLiteral("lastDownloadedFile"));
        addToLog(QStringLiteral("TLUpdateEngineV9.checkAtLaunch lastDownloadedFile: \"") + lastFile + QStringLiteral("\"."));
        if (!lastFile.isEmpty()) {
            const kx::FileItem file = kx::FileItem::fromURL(lastFile);
            const kx::FileItem cache = cacheFolder();
            // Only a file lying directly in the cache folder is trashed; one kept elsewhere stays.
            // Canonical paths make a folder reached through a link compare equal, and since they
            // are empty for a missing path, the exists() tests come first.
            if (file && file.exists() && cache && cache.exists() && file.parent()
                && QFileInfo(file.parent().nativePath()).canonicalFilePath()
                       == QFileInfo(cache.nativePath()).canonicalFilePath()) {
                QString error;
                if (Tarnkit::moveToTrash(file, error))
                    addToLog(QStringLiteral("TLUpdateEngineV9.checkAtLaunch removed \"") + file.name() + QStringLiteral("\"."));
                else
                    addToLog(QStringLiteral("TLUpdateEngineV9.checkAtLaunch failed to remove \"") + file.name()
                             + QStringLiteral("\", error: ") + error);
            }
        }
    }

    const int often = frequency();
    if (often == never) {
        addToLog(QStringLiteral("TLUpdateEngineV9.checkAtLaunch check for update is set to \"Never\"."));
        return;
    }
    if (often == everyLaunch) {
        addToLog(QStringLiteral("TLUpdateEngineV9.checkAtLaunch check for update is set to every launch."));
    } else {
        if (const auto last = lastUpdateCheck()) {
            const kx::DateTime now;
            // Whole days elapsed, fraction dropped: 6 days 23 hours gives 6, so a weekly check
            // still waits. A last check dated in the future gives zero or less and waits too.
            const qint64 days = qint64(std::trunc((now.totalSeconds() - last->totalSeconds()) / 86400.0));
            const char* needs = nullptr;
            if (often == daily && days < 1)
                needs = " days since the last update check, needs to be at least one.";
            else if (often == weekly && days < 7)
                needs = " days since the last update check, needs to be at least 7.";
            else if (often == monthly && days < 28)
                needs = " days since the last update check, needs to be at least 28.";
            if (needs) {
                addToLog(QStringLiteral("TLUpdateEngineV9.checkAtLaunch it only been ") + QString::number(days)
                         + QString::fromLatin1(needs));
                return;
            }
        } else {
            addToLog(QStringLiteral("TLUpdateEngineV9.checkAtLaunch no last check date found in the settings, run the check."));
        }
        // Recorded before the check runs, so it dates the attempt and not a success. The
        // every-launch setting leaves the date untouched.
        setLastUpdateCheck(kx::DateTime());
    }

    if (updateFileURLDefault.isEmpty()) {
        Tarnkit::log(QStringLiteral("TLUpdateEngineV9.checkAtLaunch NO update file URL specified."));
        return;
    }
    TLUpdateEngineV9* window = sharedUpdateWindow();
    Q_EMIT window->hideRequested();
    // Set ahead of run() so that the check starts out silent.
    window->mode = silent;
    window->run();
}
