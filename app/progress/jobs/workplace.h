// The GUI's job queue: every job of a document window enters here, is started
// by its job number, announced on the bus while busy and dropped or
// terminated when cancelled or when its window closes. One status poll every
// 30 seconds starts a status check for each archive waiting for Apple's
// analysis. Main thread only: employees' output and completion arrive as
// queued signals of their shells.
#pragma once

#include "app/progress/jobs/workplaceEmployees.h"

#include "platform/core/FileItem.h"
#include "platform/core/Timer.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class kestrixDocument;

namespace workplace {

inline const QString kItemIsBusy = QStringLiteral("com.tarnwell.appleSubmissionHandler.itemIsBusy");
inline const QString kItemIsNoLongerBusy = QStringLiteral("com.tarnwell.appleSubmissionHandler.itemIsNoLongerBusy");
inline const QString kCancelledItem = QStringLiteral("com.tarnwell.appleSubmissionHandler.cancelledItem");
inline constexpr int kCheckingPeriodMs = 30000;

using PackingEmployeeFactory = std::function<std::shared_ptr<packingEmployee>()>;
struct SubmissionStarter {
    std::function<bool()> uploaderExists;
    std::function<void(const std::shared_ptr<kxdProgressArchive>&)> submitToAppleStart;
    std::function<bool(const std::shared_ptr<kxdProgressItem>&)> cancel;
};

// The queue itself: what is queued, who works, the status poll, and the
// starters later jobs provide. The program has one (programQueue()), which
// its wiring fills and hands to the document windows; a record reaches it
// through its window (kxdProgressWindow::jobs()).
class JobQueue {
public:
    JobQueue() = default;
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // The queued jobs, in the order they came; a job may stand twice.
    QList<std::shared_ptr<kxdProgressItem>> items;
    // The employees at work (each holds itself in this list while it runs).
    QList<std::shared_ptr<employeeBase>> employees;
    // The status poll; none while no archive waits for Apple's analysis.
    std::unique_ptr<kx::Timer> checkingTimer;
    // The helper inside the application bundle; may be missing.
    kx::FileItem helper;

    // True while a submission runs (the submission shell exists).
    bool hasUploader() const;

    void addItem(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document = {});
    void removeFromQueue(const std::shared_ptr<kxdProgressItem>& job);
    void removeEmployee(const employeeBase* employee);
    void killItem(const std::shared_ptr<kxdProgressItem>& job);
    void killItemsForWindow(const kxdProgressWindow* window);

    void checkingTimerStart();
    void checkingTimerFired();

    // Starters that later jobs provide: the packing employee of the archive
    // jobs (made with employeeBase::make), and the submission of job 3, which
    // owns the one submission shell. Without a submission starter a job 3
    // waits at task 8. `cancel` stops the submission tool running for a job
    // and answers whether one was running for it.
    void setPackingEmployeeFactory(PackingEmployeeFactory factory);
    std::shared_ptr<packingEmployee> makePackingEmployee();
    void setSubmissionStarter(SubmissionStarter starter);

    // Back to the start values: every employee terminated, nothing queued,
    // no poll, no helper, no starters.
    void reset();

private:
    std::shared_ptr<packingEmployee> packingEmployeeFor(const std::shared_ptr<kxdProgressItem>& job);

    PackingEmployeeFactory m_packingFactory;
    SubmissionStarter m_submission;
    qint64 m_lastPid = 0;
};

// The program's one queue (never taken down: employees may still end while
// the process does).
JobQueue& programQueue();
// The queue of the job's window (kxdProgressItem::jobs()); the program's for
// no job, whose queue then refuses it.
JobQueue& queueOf(const std::shared_ptr<kxdProgressItem>& job);

// The program's queue as the module's names: its parts and operations, for
// callers (and tests) that reach the program's queue by name.
extern QList<std::shared_ptr<kxdProgressItem>>& itemQueue;
extern QList<std::shared_ptr<employeeBase>>& workingEmployees;
extern std::unique_ptr<kx::Timer>& checkingTimer;
extern kx::FileItem& halvaneEngine;

void addItem(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document = {});
void removeFromQueue(const std::shared_ptr<kxdProgressItem>& job);
void removeEmployee(const employeeBase* employee);
void killItem(const std::shared_ptr<kxdProgressItem>& job);
void killItemsForWindow(const kxdProgressWindow* window);

void checkingTimerStart();
void setPackingEmployeeFactory(PackingEmployeeFactory factory);
std::shared_ptr<packingEmployee> makePackingEmployee();
void setSubmissionStarter(SubmissionStarter starter);

// Back to the start values (tests; the program never calls it).
void resetForTesting();

// The two program settings of the jobs, read at every access from the
// standard user defaults and written only here (the application object's
// getters and setters and the hand-back come through these):
// "mlogSigningCommands" logs the signing tools' command lines and output;
// "dontClearProgress" keeps earlier runs' rows in a window's progress list.
bool logSigningCommands();
void setLogSigningCommands(bool value);
bool dontClearProgress();
void setDontClearProgress(bool value);

} // namespace workplace
