// How a job record reaches what shows it: its progress row (weakly held, so a
// removed row simply stops drawing and logging) and, through the row, the
// document window with its log. The rows and windows implement these; a
// window is compared by identity when its jobs are dropped.
#pragma once

#include <QString>

#include <memory>

class LineLog;
class kxdProgressItem;

namespace workplace {
class JobQueue;
}

class kxdProgressWindow {
public:
    virtual ~kxdProgressWindow() = default;
    // The window's log (the window log, seen only as lines); null when it has
    // none.
    virtual LineLog* log() = 0;
    // The job queue its rows and runs hand their jobs to: the one its maker
    // gave it.
    virtual workplace::JobQueue& jobs() = 0;
    // The document the window shows, where it has one kept on disk.
    virtual QString documentPath() const { return {}; }
    // The queue's news of one of the window's jobs: it started, or it left
    // the queue or was cancelled. The window counts its busy work by these.
    virtual void jobIsBusy(const kxdProgressItem& job) { (void)job; }
    virtual void jobIsNoLongerBusy(const kxdProgressItem& job) { (void)job; }
    // A note of a run's outcome for the window's results, shown whole
    // beside its rows: a window without a list shows none.
    virtual void addCaution(const QString& message, const QString& explanation)
    {
        (void)message;
        (void)explanation;
    }
    // The note of the outcome of the run that `run` (its first job) began,
    // which follows the run's state: a later outcome replaces it, and a
    // withdrawn one (the run passed after all, a Check Again having stapled
    // what it lacked) leaves no row saying it failed or naming places it
    // left behind.
    virtual void setRunCaution(const kxdProgressItem& run, const QString& message, const QString& explanation)
    {
        (void)run;
        addCaution(message, explanation);
    }
    virtual void withdrawRunCaution(const kxdProgressItem& run) { (void)run; }
};

class kxdProgressRowLink {
public:
    virtual ~kxdProgressRowLink() = default;
    // Redraws the row's progress state.
    virtual void updateProgress() = 0;
    // Reloads the record's file into the row (icon, name, size).
    virtual void updateFileInformation() = 0;
    // The window the row stands in, or null.
    virtual std::shared_ptr<kxdProgressWindow> window() const = 0;
};
