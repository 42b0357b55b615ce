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

// Module state.
extern QList<std::shared_ptr<kxdProgressItem>> itemQueue;
extern QList<std::shared_ptr<employeeBase>> workingEmployees;
extern std::unique_ptr<kx::Timer> checkingTimer;
// The helper inside the application bundle; may be missing.
extern kx::FileItem halvaneEngine;
// True while a submission runs (the submission shell exists).
bool hasUploader();

void addItem(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document = {});
void removeFromQueue(const std::shared_ptr<kxdProgressItem>& job);
void removeEmployee(const employeeBase* employee);
void killItem(const std::shared_ptr<kxdProgressItem>& job);
void killItemsForWindow(const kxdProgressWindow* window);

void checkingTimerStart();
void checkingTimerFired();

// Starters that later jobs provide: the packing employee of the archive jobs
// (made with employeeBase::make), and the submission of job 3, which owns the
// one submission shell. Without a submission starter a job 3 waits at task 8.
// `cancel` stops the submission tool running for a job and answers whether
// one was running for it.
using PackingEmployeeFactory = std::function<std::shared_ptr<packingEmployee>()>;
void setPackingEmployeeFactory(PackingEmployeeFactory factory);
std::shared_ptr<packingEmployee> makePackingEmployee();
struct SubmissionStarter {
    std::function<bool()> uploaderExists;
    std::function<void(const std::shared_ptr<kxdProgressArchive>&)> submitToAppleStart;
    std::function<bool(const std::shared_ptr<kxdProgressItem>&)> cancel;
};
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
