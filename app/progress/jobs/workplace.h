// The GUI's job queue: every job of a document window enters here, is started
// by its job number, announced while busy (to its own window, and on the bus
// for whoever else listens) and dropped or terminated when cancelled or when
// its window closes. One status poll every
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
// The hidden preference that sets the status poll's period in whole seconds
// (1 to 30): the suite's runs against the local notary service, which answers
// at once, set it so as not to wait half a minute for each verdict. Absent, or
// out of range, the poll keeps its 30 seconds.
inline const QString kCheckingPeriodSecondsKey = QStringLiteral("notaryCheckingPeriodSeconds");
// The status poll's period in milliseconds, as the preferences set it.
int checkingPeriodMs();

// Makes the packing employee of an archive job for `queue` (with
// employeeBase::make); a test gives its own to see or replace the tools.
using PackingEmployeeFactory = std::function<std::shared_ptr<packingEmployee>(JobQueue& queue)>;
// The submission of job 3, which owns the one submission shell: whether that
// shell exists, the start of a job's submission (for the queue that holds
// the job), `cancel`, which stops the submission tool running for a job
// and answers whether one was running for it, and `queueClosing`, after
// which a submission still running reports to no queue.
struct SubmissionStarter {
    std::function<bool()> uploaderExists;
    std::function<void(JobQueue&, const std::shared_ptr<kxdProgressArchive>&)> submitToAppleStart;
    std::function<bool(const std::shared_ptr<kxdProgressItem>&)> cancel;
    std::function<void(const JobQueue&)> queueClosing;
};

// The queue itself: what is queued, who works, the status poll, and the
// starters later jobs use. The program's wiring makes one, the application
// object holds it and every document window is given it; a record reaches
// it through its window (kxdProgressWindow::jobs()).
class JobQueue {
public:
    // Without a submission starter a job 3 waits at task 8; without a
    // packing factory the archive jobs get plain packing employees.
    explicit JobQueue(SubmissionStarter submission = {}, PackingEmployeeFactory packingFactory = {});
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // The queued jobs, in the order they came; a job may stand twice.
    const QList<std::shared_ptr<kxdProgressItem>>& items() const { return m_items; }
    // The employees at work (each holds itself in this list while it runs).
    const QList<std::shared_ptr<employeeBase>>& employees() const { return m_employees; }
    // True while the status poll runs (an archive waits for Apple's analysis).
    bool isPolling() const { return bool(m_checkingTimer); }
    // The helper inside the application bundle; may be missing.
    const kx::FileItem& helper() const { return m_helper; }
    void setHelper(const kx::FileItem& helper) { m_helper = helper; }

    // True while a submission runs (the submission shell exists).
    bool hasUploader() const;

    void addItem(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document = {});
    void removeFromQueue(const std::shared_ptr<kxdProgressItem>& job);
    void removeEmployee(const employeeBase* employee);
    void killItem(const std::shared_ptr<kxdProgressItem>& job);
    void killItemsForWindow(const kxdProgressWindow* window);

    void checkingTimerStart();
    void checkingTimerFired();

    // The packing employee of an archive job, from the factory the queue was
    // made with, working in this queue's list.
    std::shared_ptr<packingEmployee> makePackingEmployee();

private:
    friend class employeeBase;
    // A held release is settled once its run has ended: when a job of that
    // run leaves the queue, a look is made after the current event (a job
    // that hands over to the next one leaves first and adds it after). The
    // window stays busy until that look.
    void releaseCheck(const std::shared_ptr<kxdProgressItem>& job);
    bool runIsWorking(const kxdProgressItem& source) const;
    // Tests put a job in the list without starting it, as a running job stands.
    friend struct QueueTestAccess;

    std::shared_ptr<packingEmployee> packingEmployeeFor(const std::shared_ptr<kxdProgressItem>& job);
    // The bus announcement of a job's busy state, and the same news to the
    // job's own window.
    void announce(const QString& name, const std::shared_ptr<kxdProgressItem>& job);

    QList<std::shared_ptr<kxdProgressItem>> m_items;
    QList<std::shared_ptr<employeeBase>> m_employees;
    std::unique_ptr<kx::Timer> m_checkingTimer;
    kx::FileItem m_helper;
    SubmissionStarter m_submission;
    PackingEmployeeFactory m_packingFactory;
    qint64 m_lastPid = 0;
    // Expires with the queue: a look after the current event finds it gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// Whether the run that starts with `source` submits any of its archives by
// itself (Auto-Submit with an account, for an archive fit to be submitted).
bool runSubmitsArchives(const kxdProgressItem& source);
// A run held back from its release has ended: when every archive of it is
// complete, the earlier result goes and the new application and the archives
// beside it take its place; otherwise the last release stays as it was, and
// the log names where the new ones stay.
void settleHeldRelease(kxdProgressItem& source);

// The two program settings of the jobs, read at every access from the
// standard user defaults and written only here (the application object's
// getters and setters and the hand-back come through these); a run reads
// them once, at its start:
// "mlogSigningCommands" logs the signing tools' command lines and output;
// "dontClearProgress" keeps earlier runs' rows in a window's progress list.
bool logSigningCommands();
void setLogSigningCommands(bool value);
bool dontClearProgress();
void setDontClearProgress(bool value);

} // namespace workplace
