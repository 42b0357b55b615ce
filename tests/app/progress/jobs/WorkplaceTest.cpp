// The job queue and its status poll on a manual clock, with the bus installed
// so the order of its announcements shows.

#include "tests/app/progress/jobs/JobDoubles.h"

#include "app/progress/jobs/workplace.h"
#include "app/core/services/NotificationCenter.h"

#include "shared/kit/NotificationBus.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/Sandbox.h"

namespace kxtest {
namespace {

class Recorder : public twNotificationListener {
public:
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant&) override
    {
        const auto job = value.toObject<kxdProgressItem>();
        seen.append(name.section('.', -1) + ":" + (job ? job->identifier : QString("?")));
    }
    QStringList seen;
};

// Counts the status checks it is asked to start.
class CheckingDouble : public workplace::packingEmployee {
public:
    void checkingStart() override
    {
        item->setCurrentTask(12);
        started.append(item->identifier);
    }
    static inline QStringList started;
};

class WorkplaceTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        m_bus = twNotificationCenter::installBus();
        m_recorder = std::make_shared<Recorder>();
        twNotificationCenter::listen(m_recorder, {workplace::kItemIsBusy, workplace::kItemIsNoLongerBusy,
                                                  workplace::kCancelledItem});
        CheckingDouble::started.clear();
        m_jobs = std::make_unique<workplace::JobQueue>(workplace::SubmissionStarter{}, checkingDoubles());
        m_row->host->queue = m_jobs.get();
    }
    void TearDown() override
    {
        m_jobs.reset();
        twNotificationCenter::setBus(nullptr);
        SandboxTest::TearDown();
    }
    template <typename T = kxdProgressItem>
    std::shared_ptr<T> job(qint64 number, const QString& name)
    {
        auto item = std::make_shared<T>();
        item->identifier = name;
        item->setRow(m_row);
        item->setCurrentJob(number);
        return item;
    }
    QStringList delivered()
    {
        m_clock.advanceMilliseconds(2);
        return std::exchange(m_recorder->seen, {});
    }
    static workplace::PackingEmployeeFactory checkingDoubles()
    {
        return [](workplace::JobQueue& queue) { return workplace::employeeBase::make<CheckingDouble>(queue); };
    }
    workplace::JobQueue& jobs() const { return *m_jobs; }
    kx::ManualClock m_clock;
    std::unique_ptr<workplace::JobQueue> m_jobs;
    std::shared_ptr<twNotificationCenter::DispatchBus> m_bus;
    std::shared_ptr<Recorder> m_recorder;
    std::shared_ptr<RowDouble> m_row = std::make_shared<RowDouble>();
};

TEST_F(WorkplaceTest, QueueTable)
{
    // A cancelled job is refused with its line; nothing else happens.
    auto cancelled = job(0, "gone.app");
    cancelled->setCurrentTask(-5);
    jobs().addItem(cancelled);
    EXPECT_TRUE(jobs().items().isEmpty());
    EXPECT_EQ(logTexts(*m_row->host->m_log).last(), "Workplace rejected the item \"gone.app\" as it has been cancelled");

    // Job 0 is queued and announced; a duplicate stands twice.
    auto idle = job(0, "idle.app");
    jobs().addItem(idle);
    EXPECT_TRUE(logTexts(*m_row->host->m_log).last().startsWith("Added \"idle.app\" to workplace Today at "));
    jobs().addItem(idle);
    EXPECT_EQ(jobs().items().size(), 2);
    EXPECT_EQ(delivered(), (QStringList{"itemIsBusy:idle.app", "itemIsBusy:idle.app"}));
    jobs().removeFromQueue(idle);
    EXPECT_EQ(delivered(), (QStringList{"itemIsNoLongerBusy:idle.app", "itemIsNoLongerBusy:idle.app"}));
    jobs().removeFromQueue(idle);
    EXPECT_EQ(delivered(), QStringList());

    // Job 3 without a running submission starter waits at task 8.
    auto submit = job<kxdProgressArchive>(3, "a.zip");
    jobs().addItem(submit);
    EXPECT_EQ(submit->currentTask(), 8);
    delivered();

    // Killing a queued job: removed, cancelled, announced; a second kill does nothing.
    jobs().killItem(submit);
    EXPECT_EQ(submit->currentTask(), -5);
    EXPECT_EQ(delivered(), QStringList{"cancelledItem:a.zip"});
    jobs().killItem(submit);
    EXPECT_EQ(delivered(), QStringList());
    jobs().addItem(submit);
    EXPECT_TRUE(jobs().items().isEmpty());

    // The job's own window heard the same news straight from the queue.
    EXPECT_EQ(m_row->host->busyNews, (QStringList{"busy:idle.app", "busy:idle.app", "done:idle.app", "done:idle.app",
                                                  "busy:a.zip", "done:a.zip"}));
}

TEST_F(WorkplaceTest, KillTerminatesTheRunningEmployeeToo)
{
    auto check = job<kxdProgressArchive>(4, "b.zip");
    jobs().addItem(check);
    ASSERT_EQ(jobs().employees().size(), 1);
    const auto employee = jobs().employees().first();
    jobs().killItem(check);
    EXPECT_TRUE(jobs().items().isEmpty());
    EXPECT_TRUE(jobs().employees().isEmpty());
    EXPECT_TRUE(employee->isTerminated);
}

TEST_F(WorkplaceTest, KillItemsForWindowDropsWithoutAnnouncing)
{
    auto other = std::make_shared<RowDouble>();
    auto mine = job(0, "mine.app");
    auto theirs = job(0, "theirs.app");
    theirs->setRow(other);
    jobs().addItem(mine);
    jobs().addItem(theirs);
    delivered();
    jobs().killItemsForWindow(m_row->host.get());
    EXPECT_EQ(jobs().items(), (QList<std::shared_ptr<kxdProgressItem>>{theirs}));
    EXPECT_EQ(logTexts(*m_row->host->m_log).last(), "workplace.killItemsForWindow");
    EXPECT_EQ(mine->currentTask(), 0);
    EXPECT_EQ(delivered(), QStringList());
}

TEST_F(WorkplaceTest, StatusPoll)
{
    auto first = job<kxdProgressArchive>(4, "first.zip");
    jobs().addItem(first);
    EXPECT_EQ(CheckingDouble::started, QStringList{"first.zip"});
    ASSERT_TRUE(jobs().isPolling());
    m_clock.advanceSeconds(20);
    jobs().checkingTimerStart();   // keeps its phase
    auto second = job<kxdProgressArchive>(0, "second.zip");
    second->setCurrentTask(10);
    jobs().addItem(second);
    auto plain = job(0, "plain.app");
    plain->setCurrentTask(10);
    jobs().addItem(plain);
    first->setCurrentTask(10);
    m_clock.advanceSeconds(10);        // the tick 30 s after the start
    EXPECT_EQ(CheckingDouble::started, (QStringList{"first.zip", "first.zip", "second.zip"}));
    m_clock.advanceSeconds(30);        // both now at 12: skipped
    EXPECT_EQ(CheckingDouble::started.size(), 3);
    queuedItems(jobs()).clear();
    m_clock.advanceSeconds(30);
    EXPECT_FALSE(jobs().isPolling());
    jobs().checkingTimerStart();
    ASSERT_TRUE(jobs().isPolling());
}


// The hidden preference sets the poll's period in whole seconds; anything
// outside 1 to 30 leaves the 30 seconds the service is meant to be asked at.
TEST_F(WorkplaceTest, StatusPollPeriodFromThePreferences)
{
    const struct {
        const char* stored;   // nullptr: no such key
        int seconds;
    } rows[] = {{nullptr, 30}, {"2", 2}, {"1", 1}, {"30", 30}, {"0", 30}, {"-5", 30}, {"31", 30}, {"600", 30}};
    auto& defaults = kx::ns::UserDefaults::standard();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "absent");
        if (row.stored)
            ASSERT_TRUE(defaults.setInteger(QByteArray(row.stored).toLongLong(), workplace::kCheckingPeriodSecondsKey)
                            .has_value());
        else
            ASSERT_TRUE(defaults.removeObjectForKey(workplace::kCheckingPeriodSecondsKey).has_value());
        CheckingDouble::started.clear();
        workplace::JobQueue queue({}, checkingDoubles());
        m_row->host->queue = &queue;
        auto waiting = job<kxdProgressArchive>(4, "waiting.zip");
        queue.addItem(waiting);
        waiting->setCurrentTask(10);
        m_clock.advanceMilliseconds(row.seconds * 1000 - 1);
        EXPECT_EQ(CheckingDouble::started.size(), 1) << "polled before its period";
        m_clock.advanceMilliseconds(1);
        EXPECT_EQ(CheckingDouble::started.size(), 2) << "not polled at its period";
        queue.killItem(waiting);
        m_row->host->queue = m_jobs.get();
    }
    ASSERT_TRUE(defaults.removeObjectForKey(workplace::kCheckingPeriodSecondsKey).has_value());
}

// A window's jobs go to the queue the window was given: queued, worked on,
// polled and cancelled there, and another queue sees none of it. An
// employee its queue's factory made works in that queue's list.
class OwnQueueWindow : public WindowDouble {
public:
    explicit OwnQueueWindow(workplace::JobQueue& queue) : m_queue(queue) {}
    workplace::JobQueue& jobs() override { return m_queue; }

private:
    workplace::JobQueue& m_queue;
};

TEST_F(WorkplaceTest, AWindowsJobsStayInTheQueueItWasGiven)
{
    workplace::JobQueue own({}, checkingDoubles());
    auto row = std::make_shared<RowDouble>();
    row->host = std::make_shared<OwnQueueWindow>(own);
    auto check = std::make_shared<kxdProgressArchive>();
    check->identifier = "own.zip";
    check->setRow(row);
    check->setCurrentJob(kxdProgressItem::checkStatus);

    ASSERT_EQ(&check->window()->jobs(), &own);
    check->window()->jobs().addItem(check);
    EXPECT_EQ(own.items(), (QList<std::shared_ptr<kxdProgressItem>>{check}));
    ASSERT_EQ(own.employees().size(), 1);
    EXPECT_EQ(&own.employees().first()->queue(), &own);
    EXPECT_TRUE(own.isPolling());
    EXPECT_TRUE(jobs().items().isEmpty());
    EXPECT_TRUE(jobs().employees().isEmpty());
    EXPECT_FALSE(jobs().isPolling());
    EXPECT_EQ(delivered(), QStringList{"itemIsBusy:own.zip"});

    // The other queue knows nothing of it; its own cancels it.
    jobs().killItem(check);
    EXPECT_EQ(own.items().size(), 1);
    own.killItem(check);
    EXPECT_TRUE(own.items().isEmpty());
    EXPECT_TRUE(own.employees().isEmpty());
    EXPECT_EQ(check->currentTask(), kxdProgressItem::cancelled);
    EXPECT_EQ(delivered(), QStringList{"cancelledItem:own.zip"});
    // The busy news went to the job's window, not the fixture's.
    EXPECT_EQ(row->host->busyNews, (QStringList{"busy:own.zip", "done:own.zip"}));
    EXPECT_TRUE(m_row->host->busyNews.isEmpty());

    // A record in no window reaches no queue.
    auto loose = std::make_shared<kxdProgressItem>();
    EXPECT_EQ(loose->window(), nullptr);
}

// A queue closed while an employee still works terminates it, so its end
// reports to no queue that is gone.
TEST_F(WorkplaceTest, ClosingAQueueTerminatesItsEmployees)
{
    auto closing = std::make_unique<workplace::JobQueue>(workplace::SubmissionStarter{}, checkingDoubles());
    auto row = std::make_shared<RowDouble>();
    row->host->queue = closing.get();
    auto check = std::make_shared<kxdProgressArchive>();
    check->identifier = "closing.zip";
    check->setRow(row);
    check->setCurrentJob(kxdProgressItem::checkStatus);
    closing->addItem(check);
    ASSERT_EQ(closing->employees().size(), 1);
    const auto employee = closing->employees().first();
    closing.reset();
    EXPECT_TRUE(employee->isTerminated);
}

} // namespace
} // namespace kxtest
