#include "app/progress/jobs/workplace.h"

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

void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

void post(const QString& name, const std::shared_ptr<kxdProgressItem>& job)
{
    twNotificationCenter::send(name, kx::Variant::fromObject(job));
}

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

JobQueue& programQueue()
{
    static auto* queue = new JobQueue;
    return *queue;
}

JobQueue& queueOf(const std::shared_ptr<kxdProgressItem>& job)
{
    return job ? job->jobs() : programQueue();
}

QList<std::shared_ptr<kxdProgressItem>>& itemQueue = programQueue().items;
QList<std::shared_ptr<employeeBase>>& workingEmployees = programQueue().employees;
std::unique_ptr<kx::Timer>& checkingTimer = programQueue().checkingTimer;
kx::FileItem& halvaneEngine = programQueue().helper;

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

void JobQueue::addItem(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document)
{
    assertMainThread();
    if (!job)
        throw kx::NilObjectException(QStringLiteral("workplace.addItem: no job"));
    const kx::DateTime now = kx::DateTime::now();
    if (job->currentTask() == kxdProgressItem::cancelled) {
        job->printMessage(QStringLiteral("Workplace rejected the item \"") + job->identifier
                          + QStringLiteral("\" as it has been cancelled"));
        return;
    }
    job->startedTime = kx::Clock::current().ticks();
    job->pid = ++m_lastPid;
    job->printMessage(QStringLiteral("Added \"") + job->identifier + QStringLiteral("\" to workplace ")
                      + addedDateTime(now));
    items.append(job);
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
        if (!hasUploader() && m_submission.submitToAppleStart)
            m_submission.submitToAppleStart(asArchive(job));
        break;
    case kxdProgressItem::checkStatus: {
        job->displayStatus.clear();
        job->setCurrentTask(job->tasks.value(0));
        job->startedTime = kx::Clock::current().ticks();
        packingEmployeeFor(job)->checkingStart();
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
    post(kItemIsBusy, job);
    job->update();
}

void JobQueue::removeFromQueue(const std::shared_ptr<kxdProgressItem>& job)
{
    assertMainThread();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (items.at(i) == job) {
            items.removeAt(i);
            post(kItemIsNoLongerBusy, job);
        }
    }
}

void JobQueue::removeEmployee(const employeeBase* employee)
{
    assertMainThread();
    for (qsizetype i = employees.size() - 1; i >= 0; --i) {
        if (employees.at(i).get() == employee) {
            employees.removeAt(i);
            return;
        }
    }
}

void JobQueue::killItem(const std::shared_ptr<kxdProgressItem>& job)
{
    assertMainThread();
    bool found = false;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (items.at(i) == job) {
            items.removeAt(i);
            found = true;
            break;
        }
    }
    // Always look for the job's process too: a running job is also queued,
    // and a cancel that left its process running would reach its follow-up.
    for (qsizetype i = employees.size() - 1; i >= 0; --i) {
        const auto employee = employees.at(i);
        if (employee->job() == job) {
            employees.removeAt(i);
            employee->terminate();
            found = true;
            break;
        }
    }
    // A submission runs in the one submission shell, not as an employee.
    if (m_submission.cancel && m_submission.cancel(job))
        found = true;
    if (!found)
        return;
    job->printMessage(QStringLiteral("workplace.killItem"));
    job->setCurrentTask(kxdProgressItem::cancelled);
    post(kCancelledItem, job);
}

void JobQueue::killItemsForWindow(const kxdProgressWindow* window)
{
    assertMainThread();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const auto job = items.at(i);
        const auto host = job->window();
        if (host && host.get() == window) {
            job->printMessage(QStringLiteral("workplace.killItemsForWindow"));
            items.removeAt(i);
        }
    }
    for (qsizetype i = employees.size() - 1; i >= 0; --i) {
        const auto employee = employees.at(i);
        const auto job = employee->job();
        const auto host = job ? job->window() : nullptr;
        if (host && host.get() == window) {
            employees.removeAt(i);
            employee->terminate();
            job->printMessage(QStringLiteral("workplace.killItemsForWindow"));
        }
    }
}

void JobQueue::checkingTimerStart()
{
    assertMainThread();
    if (checkingTimer)
        return;
    checkingTimer = std::make_unique<kx::Timer>();
    checkingTimer->setPeriod(kCheckingPeriodMs);
    checkingTimer->setMode(kx::Timer::Mode::Multiple);
    checkingTimer->setAction([this] { checkingTimerFired(); });
}

void JobQueue::checkingTimerFired()
{
    assertMainThread();
    if (items.isEmpty()) {
        if (checkingTimer) {
            checkingTimer->setMode(kx::Timer::Mode::Off);
            checkingTimer->setAction({});
            // Released later: this runs inside the timer's own action.
            checkingTimer.release()->deleteLater();
        }
        return;
    }
    const auto snapshot = items;
    for (const auto& job : snapshot) {
        auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job);
        if (!archive || archive->currentTask() != kxdProgressItem::waiting)
            continue;
        auto employee = makePackingEmployee();
        employee->item = archive;
        employee->checkingStart();
    }
}

void JobQueue::setPackingEmployeeFactory(PackingEmployeeFactory factory)
{
    m_packingFactory = std::move(factory);
}

std::shared_ptr<packingEmployee> JobQueue::makePackingEmployee()
{
    if (!m_packingFactory)
        return employeeBase::make<packingEmployee>(*this);
    auto employee = m_packingFactory();
    // A factory makes its employees with employeeBase::make, for the
    // program's queue: this queue's employee works in this queue's list.
    employee->joinQueue(*this);
    return employee;
}

void JobQueue::setSubmissionStarter(SubmissionStarter starter)
{
    m_submission = std::move(starter);
}

void JobQueue::reset()
{
    for (const auto& employee : employees)
        employee->terminate();
    employees.clear();
    items.clear();
    checkingTimer.reset();
    helper = kx::FileItem();
    m_packingFactory = nullptr;
    m_submission = {};
}

// The module's names, for the program's queue.

} // namespace workplace

workplace::JobQueue& kxdProgressWindow::jobs()
{
    return workplace::programQueue();
}

workplace::JobQueue& kxdProgressItem::jobs() const
{
    if (const auto host = window())
        return host->jobs();
    return workplace::programQueue();
}

namespace workplace {

void addItem(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document)
{
    programQueue().addItem(job, document);
}

void removeFromQueue(const std::shared_ptr<kxdProgressItem>& job)
{
    programQueue().removeFromQueue(job);
}

void removeEmployee(const employeeBase* employee)
{
    programQueue().removeEmployee(employee);
}

void killItem(const std::shared_ptr<kxdProgressItem>& job)
{
    programQueue().killItem(job);
}

void killItemsForWindow(const kxdProgressWindow* window)
{
    programQueue().killItemsForWindow(window);
}

void checkingTimerStart()
{
    programQueue().checkingTimerStart();
}

void setPackingEmployeeFactory(PackingEmployeeFactory factory)
{
    programQueue().setPackingEmployeeFactory(std::move(factory));
}

std::shared_ptr<packingEmployee> makePackingEmployee()
{
    return programQueue().makePackingEmployee();
}

void setSubmissionStarter(SubmissionStarter starter)
{
    programQueue().setSubmissionStarter(std::move(starter));
}

void resetForTesting()
{
    programQueue().reset();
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
