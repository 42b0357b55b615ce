// The run record and the method trackers. While the GUI runs, its standard
// defaults hold "TarnkitCrashDetection": the boot session, the time of the
// last update and, while a tracked method runs, that method and its last
// checkpoint. A normal quit removes the record (ending the diagnostics
// object), so a launch that finds one knows the previous run ended without
// quitting: it raises handleCrashDetected, delivers a notification that asks
// the user to report it and starts a new record.
//
// Trackers are owned by the tracked method; the object's stack holds weak
// references only, and each tracker keeps the object alive. The record is
// read, copied, changed and stored on every change (the defaults write it
// through at once), so a checkpoint is on disk before a crash can lose it.
//
// The crash-report search and the crash mail of an earlier run are here too.
// Main thread only.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/foundation/Dictionary.h"

#include <QList>
#include <QString>

#include <memory>

class TarnkitMethodTracker;

namespace powerManagement {
// The properties of the power-management root domain: "BootSessionUUID";
// nil when they cannot be read.
kx::ns::Ref<kx::ns::Dictionary> IORegCopyPowerManagement();
} // namespace powerManagement

class TarnkitAppDiagnostics : public std::enable_shared_from_this<TarnkitAppDiagnostics> {
public:
    enum macSleepStatus { awake = 0, preparingToSleep = 1, asleep = 2 };

    static inline const QString kRecordKey = QStringLiteral("TarnkitCrashDetection");
    static inline const QString kFromDetectorKey = QStringLiteral("notification.is.from.TarnkitCrashDetector");
    static inline const QString kRestartedKey = QStringLiteral("MacRestartedSinceLastCheckIn");

    // Makes the object and runs the launch check on it.
    template <class T>
    static std::shared_ptr<T> make()
    {
        std::shared_ptr<T> made(new T());
        made->launchCheck();
        return made;
    }
    // Removes the run record.
    virtual ~TarnkitAppDiagnostics();

    // The reports the system and the exception reporter wrote for this
    // program, newest first; a positive threshold (1904 seconds) leaves out
    // those made before it.
    virtual QList<kx::FileItem> findCrashReports(double threshold);
    // Mails the maker a crash report for a run record (the notification's
    // user information).
    virtual void reportCrashes(const kx::ns::Dictionary& record);
    // The mail's text for that record, and the report it carries (none when
    // no report was found): what reportCrashes sends.
    QString crashReportText(const kx::ns::Dictionary& record, kx::FileItem* newest = nullptr);

    // The caller keeps the tracker while the method runs.
    virtual std::shared_ptr<TarnkitMethodTracker> startWithMethodName(const QString& methodName,
                                                                      const QString& checkPoint);
    // The stored record's method, "." and its checkpoint when there is one.
    virtual QString checkPointWithMethodName() const;
    virtual void setSleepStatus(macSleepStatus status);

    // The previous run's last update; 0 when no record was found or it had none.
    double LastTotalSecondsBeforeCrash = 0;
    // Whether the trackers write their lines to the system log.
    static inline bool logMessages = false;

protected:
    TarnkitAppDiagnostics() = default;
    // Raised by the launch check when it found a record; the second text is
    // always empty.
    virtual void handleCrashDetected(const QString& reference, const QString& second, bool macRestarted)
    {
        Q_UNUSED(reference)
        Q_UNUSED(second)
        Q_UNUSED(macRestarted)
    }

private:
    friend class TarnkitMethodTracker;
    void launchCheck();
    // The crash offer as an alert, where notifications never reach the
    // screen: Report mails the record's crash report.
    void offerReportInAlert(const QString& title, const QString& text, kx::ns::Ref<kx::ns::Dictionary> record);
    // Reads, copies and stores the record; nothing when none is stored.
    template <class Change>
    void changeRecord(Change&& change);

    QList<std::weak_ptr<TarnkitMethodTracker>> stack;
};

class TarnkitMethodTracker {
public:
    TarnkitMethodTracker(const QString& methodName, const QString& checkPoint);
    // Takes the tracker off the stack and points the record at the innermost
    // tracker that is left (or removes the method keys).
    virtual ~TarnkitMethodTracker();
    TarnkitMethodTracker(const TarnkitMethodTracker&) = delete;
    TarnkitMethodTracker& operator=(const TarnkitMethodTracker&) = delete;

    virtual void setCheckpoint(const QString& checkPoint);

    QString methodName() const { return mmethodName; }
    QString checkPoint() const { return mcheckPoint; }
    QString spacer;

private:
    friend class TarnkitAppDiagnostics;
    QString elapsed() const;

    double startTime = 0;
    QString mmethodName;
    QString mcheckPoint;
    std::shared_ptr<TarnkitAppDiagnostics> controller;
};

// The application's diagnostics object.
class NodwellCrashDetector : public TarnkitAppDiagnostics {
protected:
    friend class TarnkitAppDiagnostics;
    NodwellCrashDetector() = default;
    void handleCrashDetected(const QString&, const QString&, bool) override {}
};
