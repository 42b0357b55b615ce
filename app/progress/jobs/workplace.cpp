/*
 * Keeps the queue of jobs and starts the work each one calls for. A job enters through addItem,
 * which numbers it, lists it and passes it to an employee or to the submission callbacks; it
 * leaves through removeFromQueue or one of the kill methods. Queued jobs and working employees are
 * held in two separate lists, so stopping a job means looking in both. Archive jobs in the waiting
 * task are checked again by one shared timer, which goes away at a tick that finds the queue
 * empty. The queue's methods that change these lists expect the main thread.
 */
#include "app/progress/jobs/workplace.h"
#include "app/progress/jobs/WaitingChecks.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/DateTimeCaption.h"
#include "shared/kit/NotificationBus.h"
#include "shared/kit/TextReplacement.h"

#include "platform/core/Clock.h"
#include "platform/core/DateTime.h"
#include "platform/core/Pair.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThread>

namespace workplace {

namespace {

const QString kLogSigningCommands = QStringLiteral("mlogSigningCommands");
const QString kDontClearProgress = QStringLiteral("dontClearProgress");

// Q_ASSERT is compiled out of ordinary release builds, so this catches mistakes only in debug
// ones. Without an application object there is no main thread to compare with, and the check
// passes.
void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

// Throws instead of returning null, so callers can use the result unchecked. A null job throws as
// well, since the cast then yields null.
std::shared_ptr<kxdProgressArchive> asArchive(const std::shared_ptr<kxdProgressItem>& job)
{
    auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job);
    if (!archive)
        throw kx::TypeMismatchException(QStringLiteral("workplace.addItem: the job is not an archive record"));
    return archive;
}

QString addedDateTime(const kx::DateTime& date)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(date.msecsSinceEpoch());
    return Tarnkit::replaceMultiple(sharedStrings::kDateTime(), kx::Pair(QStringLiteral("<date>"), Tarnkit::relativeDate(date)),
                                    kx::Pair(QStringLiteral("<time>"), QLocale().toString(local.time(), QLocale::LongFormat)));
}

} // namespace

JobQueue::JobQueue(SubmissionStarter submission, PackingEmployeeFactory packingFactory)
    : m_submission(std::move(submission)), m_packingFactory(std::move(packingFactory))
{
}

JobQueue::~JobQueue()
{
    // An employee still at work would report to a queue that is gone: it is
    // told it was terminated, which its completion heeds.
    const auto working = m_employees;
    // Emptied before the terminations, so an employee that calls removeEmployee from terminate
    // finds nothing to remove. The copy keeps each one alive during the loop.
    m_employees.clear();
    for (const auto& employee : working)
        employee->terminate();
    if (m_submission.queueClosing)
        m_submission.queueClosing(*this);
}

// Any name other than kItemIsBusy, kCancelledItem included, tells the window that the job is no
// longer busy. A job without a window sends just the notification.
void JobQueue::announce(const QString& name, const std::shared_ptr<kxdProgressItem>& job)
{
    // Unheard here (the job's window is told below, at once); kept as the queue's notice to other observers.
    twNotificationCenter::send(name, kx::Variant::fromObject(job));
    if (const auto window = job->window()) {
        if (name == kItemIsBusy)
            window->jobIsBusy(*job);
        else
            window->jobIsNoLongerBusy(*job);
    }
}

// A missing callback counts as no uploader.
bool JobQueue::hasUploader() const
{
    return m_submission.uploaderExists && m_submission.uploaderExists();
}

std::shared_ptr<packingEmployee> JobQueue::packingEmployeeFor(const std::shared_ptr<kxdProgressItem>& job)
{
    auto employee = makePackingEmployee();
    employee->item = asArchive(job);
    return employee;
}

// Dispatches on the job's current kind of work after it has been stamped and queued. A kind
// without a case starts nothing, yet the job stays queued and is announced as busy.
void JobQueue::addItem(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document)
{
    assertMainThread();
    if (!job)
        throw kx::NilObjectException(QStringLiteral("workplace.addItem: no job"));
    const kx::DateTime now = kx::DateTime::now();
    // Tested before a pid is drawn, so a rejected job uses up no number, is not queued and is not
    // announced.
    if (job->currentTask() == kxdProgressItem::cancelled) {
        job->printMessage(QStringLiteral("Workplace rejected the item \"") + job->identifier
                          + QStringLiteral("\" as it has been cancelled"));
        return;
    }
    job->startedTime = kx::Clock::current().ticks();
    job->pid = ++m_lastPid;
    job->printMessage(QStringLiteral("Added \"") + job->identifier + QStringLiteral("\" to workplace ")
                      + addedDateTime(now));
    // Queued ahead of the dispatch, so code reached from the start calls already finds the job in
    // m_items.
    m_items.append(job);
    switch (job->currentJob()) {
    case kxdProgressItem::wrap: {
        auto employee = employeeBase::make<wrappingEmployee>(*this);
        employee->item = job;
        if (!document)
            throw kx::TypeMismatchException(QStringLiteral("workplace.addItem: a wrap job needs its document"));
        employee->start(*document);
        break;
    }
    case kxdProgressItem::zip:
        packingEmployeeFor(job)->makeZipFileStart();
        break;
    case kxdProgressItem::submit:
        job->incrementTask();
        // With an uploader already present the job is just left in the queue here; the starter is
        // called when there is none.
        if (!hasUploader() && m_submission.submitToAppleStart)
            m_submission.submitToAppleStart(*this, asArchive(job));
        break;
    case kxdProgressItem::checkStatus: {
        job->displayStatus.clear();
        job->setCurrentTask(job->tasks.value(0));
        job->startedTime = kx::Clock::current().ticks();
        packingEmployeeFor(job)->checkingStart();
        // The check just started is the first; later ones come from the timer. A timer already
        // running is left as it is.
        checkingTimerStart();
        break;
    }
    case kxdProgressItem::pkg:
        packingEmployeeFor(job)->makePKGFileStart();
        break;
    case kxdProgressItem::dmg:
        packingEmployeeFor(job)->makeDMGFileStart();
        break;
    case kxdProgressItem::staple: {
        job->displayStatus.clear();
        job->setCurrentTask(kxdProgressItem::stapling);
        packingEmployeeFor(job)->stapleStart();
        break;
    }
    default:
        break;
    }
    announce(kItemIsBusy, job);
    job->update();
}

// Announces the job as no longer busy and then ends its check. For a job that is not queued
// nothing happens, so a second call has no further effect.
void JobQueue::removeFromQueue(const std::shared_ptr<kxdProgressItem>& job)
{
    assertMainThread();
    bool removed = false;
    // Going backwards keeps the indexes still to be visited valid after a removal.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (m_items.at(i) == job) {
            m_items.removeAt(i);
            removed = true;
            announce(kItemIsNoLongerBusy, job);
        }
    }
    if (!removed)
        return;
    if (const auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job))
        waitingCheckEnded(*archive);
    releaseCheck(job);
}

// Matches by address alone and does not read through the pointer. Dropping the entry may release
// the last reference to the employee.
void JobQueue::removeEmployee(const employeeBase* employee)
{
    assertMainThread();
    for (qsizetype i = m_employees.size() - 1; i >= 0; --i) {
        if (m_employees.at(i).get() == employee) {
            m_employees.removeAt(i);
            return;
        }
    }
}

// Stops a job wherever it is found: in the queue, with an employee or in the submission shell. All
// three are tried before the job is marked as cancelled.
void JobQueue::killItem(const std::shared_ptr<kxdProgressItem>& job)
{
    assertMainThread();
    bool found = false;
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (m_items.at(i) == job) {
            m_items.removeAt(i);
            found = true;
            break;
        }
    }
    // Always look for the job's process too: a running job is also queued,
    // and a cancel that left its process running would reach its follow-up.
    for (qsizetype i = m_employees.size() - 1; i >= 0; --i) {
        // This copy of the pointer keeps the employee alive for terminate, which is called after
        // its entry has left the list.
        const auto employee = m_employees.at(i);
        if (employee->job() == job) {
            m_employees.removeAt(i);
            employee->terminate();
            found = true;
            break;
        }
    }
    // A submission runs in the one submission shell, not as an employee.
    if (m_submission.cancel && m_submission.cancel(job))
        found = true;
    // A job found in none of the three places keeps its task and is not announced as cancelled.
    if (!found)
        return;
    job->printMessage(QStringLiteral("workplace.killItem"));
    job->setCurrentTask(kxdProgressItem::cancelled);
    announce(kCancelledItem, job);
    releaseCheck(job);
}

void JobQueue::killItemsForWindow(const kxdProgressWindow* window)
{
    assertMainThread();
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        const auto job = m_items.at(i);
        const auto host = job->window();
        if (host && host.get() == window) {
            job->printMessage(QStringLiteral("workplace.killItemsForWindow"));
            m_items.removeAt(i);
        }
    }
    for (qsizetype i = m_employees.size() - 1; i >= 0; --i) {
        const auto employee = m_employees.at(i);
        const auto job = employee->job();
        // An employee may have no job, so the window is asked for only when there is one; a null
        // host then skips that employee.
        const auto host = job ? job->window() : nullptr;
        if (host && host.get() == window) {
            m_employees.removeAt(i);
            employee->terminate();
            job->printMessage(QStringLiteral("workplace.killItemsForWindow"));
        }
    }
}

void JobQueue::checkingTimerStart()
{
    assertMainThread();
    // One timer serves all waiting jobs, and a second would have each of them checked twice per
    // period.
    if (m_checkingTimer)
        return;
    m_checkingTimer = std::make_unique<kx::Timer>();
    m_checkingTimer->setPeriod(checkingPeriodMs());
    m_checkingTimer->setMode(kx::Timer::Mode::Multiple);
    // The action holds a bare this, which relies on the queue owning the timer.
    m_checkingTimer->setAction([this] { checkingTimerFired(); });
}

void JobQueue::checkingTimerFired()
{
    assertMainThread();
    if (m_items.isEmpty()) {
        if (m_checkingTimer) {
            // Stopped and stripped of its action before ownership is given up, because the timer
            // may outlive the queue until deleteLater takes effect. After the release
            // m_checkingTimer is null, so checkingTimerStart can make a new one.
            m_checkingTimer->setMode(kx::Timer::Mode::Off);
            m_checkingTimer->setAction({});
            // Released later: this runs inside the timer's own action.
            m_checkingTimer.release()->deleteLater();
        }
        return;
    }
    // A copy is walked because a check may change m_items while the loop runs.
    const auto snapshot = m_items;
    for (const auto& job : snapshot) {
        auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job);
        if (!archive || archive->currentTask() != kxdProgressItem::waiting)
            continue;
        // Each tick makes a new employee for each waiting archive. The cast is already done, so
        // packingEmployeeFor and its throw are not needed.
        auto employee = makePackingEmployee();
        employee->item = archive;
        employee->checkingStart();
    }
}

// A factory given to the constructor takes the place of the standard employee, for both new jobs
// and timer checks.
std::shared_ptr<packingEmployee> JobQueue::makePackingEmployee()
{
    if (!m_packingFactory)
        return employeeBase::make<packingEmployee>(*this);
    return m_packingFactory(*this);
}

int checkingPeriodMs()
{
    const std::int64_t seconds = kx::ns::UserDefaults::standard().integerForKey(kCheckingPeriodSecondsKey);
    // Never faster than once a second, and never slower than the service is
    // meant to be asked: a value outside that is taken for no setting.
    if (seconds < 1 || seconds > kCheckingPeriodMs / 1000)
        return kCheckingPeriodMs;
    // The range was tested in seconds, before this narrowing, so an oversized setting cannot
    // overflow the int. An accepted 5 gives 5000, while 0 or a negative value has already returned
    // the default.
    return int(seconds) * 1000;
}

bool logSigningCommands()
{
    return kx::ns::UserDefaults::standard().boolForKey(kLogSigningCommands);
}

void setLogSigningCommands(bool value)
{
    (void)kx::ns::UserDefaults::standard().setBool(value, kLogSigningCommands);
}

bool dontClearProgress()
{
    return kx::ns::UserDefaults::standard().boolForKey(kDontClearProgress);
}

void setDontClearProgress(bool value)
{
    (void)kx::ns::UserDefaults::standard().setBool(value, kDontClearProgress);
}

} // namespace workplace
