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

QList<std::shared_ptr<kxdProgressItem>> itemQueue;
QList<std::shared_ptr<employeeBase>> workingEmployees;
std::unique_ptr<kx::Timer> checkingTimer;
kx::FileItem halvaneEngine;

namespace {

const QString kLogSigningCommands = QStringLiteral("mlogSigningCommands");
const QString kDontClearProgress = QStringLiteral("dontClearProgress");

PackingEmployeeFactory s_packingFactory;
SubmissionStarter s_submission;
qint64 s_lastPid = 0;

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

std::shared_ptr<packingEmployee> packingEmployeeFor(const std::shared_ptr<kxdProgressItem>& job)
{
    auto employee = makePackingEmployee();
    employee->item = asArchive(job);
    return employee;
}

QString addedDateTime(const kx::DateTime& date)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(date.msecsSinceEpoch());
    return Tarnkit::replaceMultiple(sharedStrings::kDateTime(), kx::Pair(QStringLiteral("<date>"), Tarnkit::relativeDate(date)),
                                    kx::Pair(QStringLiteral("<time>"), QLocale().toString(local.time(), QLocale::LongFormat)));
}

} // namespace

bool hasUploader()
{
    return s_submission.uploaderExists && s_submission.uploaderExists();
}

void addItem(const std::shared_ptr<kxdProgressItem>& job, const std::shared_ptr<kestrixDocument>& document)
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
    job->pid = ++s_lastPid;
    job->printMessage(QStringLiteral("Added \"") + job->identifier + QStringLiteral("\" to workplace ")
                      + addedDateTime(now));
    itemQueue.append(job);
    switch (job->currentJob()) {
    case kxdProgressItem::wrap: {
        auto employee = employeeBase::make<wrappingEmployee>();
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
        if (!hasUploader() && s_submission.submitToAppleStart)
            s_submission.submitToAppleStart(asArchive(job));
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

void removeFromQueue(const std::shared_ptr<kxdProgressItem>& job)
{
    assertMainThread();
    for (qsizetype i = itemQueue.size() - 1; i >= 0; --i) {
        if (itemQueue.at(i) == job) {
            itemQueue.removeAt(i);
            post(kItemIsNoLongerBusy, job);
        }
    }
}

void removeEmployee(const employeeBase* employee)
{
    assertMainThread();
    for (qsizetype i = workingEmployees.size() - 1; i >= 0; --i) {
        if (workingEmployees.at(i).get() == employee) {
            workingEmployees.removeAt(i);
            return;
        }
    }
}

void killItem(const std::shared_ptr<kxdProgressItem>& job)
{
    assertMainThread();
    bool found = false;
    for (qsizetype i = itemQueue.size() - 1; i >= 0; --i) {
        if (itemQueue.at(i) == job) {
            itemQueue.removeAt(i);
            found = true;
            break;
        }
    }
    // Always look for the job's process too: a running job is also queued,
    // and a cancel that left its process running would reach its follow-up.
    for (qsizetype i = workingEmployees.size() - 1; i >= 0; --i) {
        const auto employee = workingEmployees.at(i);
        if (employee->job() == job) {
            workingEmployees.removeAt(i);
            employee->terminate();
            found = true;
            break;
        }
    }
    // A submission runs in the one submission shell, not as an employee.
    if (s_submission.cancel && s_submission.cancel(job))
        found = true;
    if (!found)
        return;
    job->printMessage(QStringLiteral("workplace.killItem"));
    job->setCurrentTask(kxdProgressItem::cancelled);
    post(kCancelledItem, job);
}

void killItemsForWindow(const kxdProgressWindow* window)
{
    assertMainThread();
    for (qsizetype i = itemQueue.size() - 1; i >= 0; --i) {
        const auto job = itemQueue.at(i);
        const auto host = job->window();
        if (host && host.get() == window) {
            job->printMessage(QStringLiteral("workplace.killItemsForWindow"));
            itemQueue.removeAt(i);
        }
    }
    for (qsizetype i = workingEmployees.size() - 1; i >= 0; --i) {
        const auto employee = workingEmployees.at(i);
        const auto job = employee->job();
        const auto host = job ? job->window() : nullptr;
        if (host && host.get() == window) {
            workingEmployees.removeAt(i);
            employee->terminate();
            job->printMessage(QStringLiteral("workplace.killItemsForWindow"));
        }
    }
}

void checkingTimerStart()
{
    assertMainThread();
    if (checkingTimer)
        return;
    checkingTimer = std::make_unique<kx::Timer>();
    checkingTimer->setPeriod(kCheckingPeriodMs);
    checkingTimer->setMode(kx::Timer::Mode::Multiple);
    checkingTimer->setAction([] { checkingTimerFired(); });
}

void checkingTimerFired()
{
    assertMainThread();
    if (itemQueue.isEmpty()) {
        if (checkingTimer) {
            checkingTimer->setMode(kx::Timer::Mode::Off);
            checkingTimer->setAction({});
            // Released later: this runs inside the timer's own action.
            checkingTimer.release()->deleteLater();
        }
        return;
    }
    const auto snapshot = itemQueue;
    for (const auto& job : snapshot) {
        auto archive = std::dynamic_pointer_cast<kxdProgressArchive>(job);
        if (!archive || archive->currentTask() != kxdProgressItem::waiting)
            continue;
        auto employee = makePackingEmployee();
        employee->item = archive;
        employee->checkingStart();
    }
}

void setPackingEmployeeFactory(PackingEmployeeFactory factory)
{
    s_packingFactory = std::move(factory);
}

std::shared_ptr<packingEmployee> makePackingEmployee()
{
    if (s_packingFactory)
        return s_packingFactory();
    return employeeBase::make<packingEmployee>();
}

void setSubmissionStarter(SubmissionStarter starter)
{
    s_submission = std::move(starter);
}

void resetForTesting()
{
    for (const auto& employee : workingEmployees)
        employee->terminate();
    workingEmployees.clear();
    itemQueue.clear();
    checkingTimer.reset();
    halvaneEngine = kx::FileItem();
    s_packingFactory = nullptr;
    s_submission = {};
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
