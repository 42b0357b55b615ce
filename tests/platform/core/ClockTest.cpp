/*
 * Checks timers, deferred calls and background runs against two kinds of time. Under a ManualClock
 * nothing is due until the test advances it, so firing times and counts are exact. The clock
 * installs itself for as long as it lives, so timers are armed and calls deferred after it is
 * made. The tests that cross threads install no such clock; they turn a real event loop through
 * spinUntil, which lets work handed over by a worker reach the main thread.
 */
#include "platform/core/CallLater.h"
#include "platform/core/Clock.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Thread.h"
#include "platform/core/Timer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace kx {
namespace {

// Runs the event loop until `done` holds (bounded, for real cross-thread hand-offs).
template <typename Done>
bool spinUntil(Done done)
{
    // Polling and the limit use QTimer, which runs on real time whatever kx clock is installed.
    // The condition is evaluated on the calling thread, so it may read plain variables that
    // main-thread handlers write.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    // After ten seconds the loop ends regardless; the last call of the condition then tells
    // success from a timeout.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

TEST(ClockTest, ManualClockGivesTicksAndMicroseconds)
{
    EXPECT_FALSE(Clock::isManual());
    {
        ManualClock clock;
        EXPECT_TRUE(Clock::isManual());
        const double start = Clock::current().ticks();
        clock.advance(1'500'000);
        // Ticks run at 60 a second, so 1.5 seconds make 90. The start is subtracted for ticks,
        // while the microseconds below are compared whole because this clock begins at 0.
        EXPECT_EQ(Clock::current().ticks() - start, 90.0);
        EXPECT_EQ(Clock::current().microseconds(), 1'500'000);
    }
    EXPECT_FALSE(Clock::isManual()) << "the system clock is back after the test's clock";
    const qint64 a = Clock::current().microseconds();
    // Two readings may fall in the same microsecond, so equal values are accepted.
    EXPECT_GE(Clock::current().microseconds(), a);
}

TEST(ClockTest, TimersFollowTheInjectedClock)
{
    ManualClock clock;
    Timer poll;
    poll.setPeriod(30'000);
    QList<qint64> firedAt;
    poll.setAction([&] { firedAt.append(clock.microseconds() / 1000); });
    poll.setMode(Timer::Mode::Multiple);
    clock.advanceSeconds(95);
    // Periods are in milliseconds. One advance of 95 seconds passes three due times, and inside
    // each action the clock reads that due time, not the 95 seconds at the end.
    EXPECT_EQ(firedAt, (QList<qint64>{30'000, 60'000, 90'000}));

    // Reset counts the period again from now.
    poll.reset();
    // The reset at 95 seconds moves the next firing from 120 to 125. At 124 the count is still 3,
    // which it would not be had the old period gone on.
    clock.advanceSeconds(29);
    EXPECT_EQ(firedAt.size(), 3);
    clock.advanceSeconds(1);
    EXPECT_EQ(firedAt.size(), 4);

    poll.setMode(Timer::Mode::Off);
    clock.advanceSeconds(120);
    EXPECT_EQ(firedAt.size(), 4);

    Timer once;
    int onceCount = 0;
    QObject::connect(&once, &Timer::action, [&] { ++onceCount; });
    once.setPeriod(10);
    once.setMode(Timer::Mode::Single);
    clock.advanceSeconds(1);
    // The second holds a hundred periods of 10 ms, yet a single-shot timer fires once and switches
    // itself off.
    EXPECT_EQ(onceCount, 1);
    EXPECT_EQ(once.mode(), Timer::Mode::Off);

    // A timer destroyed while armed never fires.
    {
        Timer gone;
        gone.setPeriod(5);
        gone.setAction([] { ADD_FAILURE() << "a destroyed timer fired"; });
        gone.setMode(Timer::Mode::Multiple);
    }
    clock.advanceSeconds(1);
    EXPECT_EQ(clock.pendingAlarms(), 0);
}

TEST(ClockTest, ATimerLeftFromAnEarlierClockCancelsNothingOfALaterOne)
{
    // Test after test a process makes a clock, often at the very address of
    // the last one; a timer kept across them (a process-wide one) is then
    // switched off or replaced under the new clock.
    std::optional<ManualClock> clock;
    clock.emplace();
    auto leftOver = std::make_unique<Timer>();
    leftOver->setPeriod(500);
    leftOver->setMode(Timer::Mode::Multiple);
    const ManualClock* first = &*clock;
    // The timer is still armed when its clock goes. The optional builds the next clock in the same
    // storage, so an address alone cannot tell the two apart.
    clock.reset();
    clock.emplace();
    ASSERT_EQ(&*clock, first) << "the case needs the same address";

    Timer fresh;
    int fired = 0;
    fresh.setPeriod(500);
    fresh.setAction([&] { ++fired; });
    fresh.setMode(Timer::Mode::Multiple);
    bool later = false;
    callLater(100, [&] { later = true; });
    // Destroyed only after the new alarms are set, so a cancellation wrongly applied to the new
    // clock would have something to hit.
    leftOver.reset();
    clock->advanceMilliseconds(500);
    EXPECT_EQ(fired, 1) << "the new timer's alarm is its own";
    EXPECT_TRUE(later) << "so is a deferred call's";
    fresh.setMode(Timer::Mode::Off);
}

TEST(ClockTest, ATimersActionMayReplaceItsActionOrDeleteItsTimer)
{
    ManualClock clock;
    QStringList calls;
    // Replacing the action while it runs: the running one ends as it began.
    Timer poll;
    poll.setPeriod(10);
    const QString first = QStringLiteral("first");
    poll.setAction([&poll, &calls, first] {
        poll.setAction([&calls] { calls << QStringLiteral("second"); });
        // The captured text is read after the action was replaced, so the running closure and its
        // captures must outlive the replacement.
        calls << first;
    });
    QObject::connect(&poll, &Timer::action, [&calls] { calls << QStringLiteral("signal"); });
    poll.setMode(Timer::Mode::Multiple);
    clock.advanceMilliseconds(20);
    EXPECT_EQ(calls, (QStringList{"first", "signal", "second", "signal"}));
    poll.setMode(Timer::Mode::Off);

    // Deleting the timer from its own action: no signal from a timer gone.
    calls.clear();
    auto* owned = new Timer;
    owned->setPeriod(10);
    owned->setAction([&owned, &calls] {
        calls << QStringLiteral("action");
        delete owned;
        // The captured reference is used after the delete, so the closure must also outlive its
        // timer. Clearing the pointer lets the test see that the deletion happened.
        owned = nullptr;
    });
    QObject::connect(owned, &Timer::action, [&calls] { calls << QStringLiteral("signal"); });
    owned->setMode(Timer::Mode::Multiple);
    // Long enough for three firings; one recorded action shows that the rest went with the timer.
    clock.advanceMilliseconds(30);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(calls, (QStringList{"action"}));
    EXPECT_EQ(clock.pendingAlarms(), 0);
}

TEST(ClockTest, CallLaterDefersEvenWithNoDelay)
{
    ManualClock clock;
    QStringList order;
    callLater(1, [&] { order.append("1ms"); });
    callLater(0, [&] { order.append("0ms"); });
    const int cancelled = callLater(0, [&] { order.append("cancelled"); });
    cancelCallLater(cancelled);
    EXPECT_TRUE(order.isEmpty()) << "never inside the call that asked";
    clock.advance(0);
    EXPECT_EQ(order, (QStringList{"0ms"}));
    clock.advance(999);
    EXPECT_EQ(order, (QStringList{"0ms"}));
    // 999 microseconds fall just short of the 1 ms delay; this one completes it.
    clock.advance(1);
    EXPECT_EQ(order, (QStringList{"0ms", "1ms"}));
    cancelCallLater(12345); // unknown ids are ignored
}

TEST(ClockTest, CallLaterFromAWorkerRunsOnTheMainThread)
{
    QThread* ranOn = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] { callLater(0, [&] { ranOn = QThread::currentThread(); }); }));
    worker->start();
    // The worker has ended before the main loop turns, so the deferred call must not depend on the
    // thread that asked for it.
    worker->wait();
    ASSERT_TRUE(spinUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(ThreadTest, UpdatesArriveOnTheMainThreadInOrderThenFinished)
{
    Thread thread;
    QStringList seen;
    bool finished = false;
    QObject::connect(&thread, &Thread::userInterfaceUpdate, [&](const Dictionary& data) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        seen.append(data.value("step").toString());
    });
    QObject::connect(&thread, &Thread::finished, [&] {
        finished = true;
        seen.append("finished");
    });
    thread.setRun([](Thread& self) {
        for (int i = 1; i <= 3; ++i) {
            Dictionary update;
            update.setValue("step", i);
            self.addUserInterfaceUpdate(update);
        }
    });
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(spinUntil([&] { return finished; }));
    EXPECT_EQ(seen, (QStringList{"1", "2", "3", "finished"}));
    EXPECT_FALSE(thread.isRunning());

    // A run that suspends until the main thread resumes it.
    Thread waiting;
    QStringList steps;
    QObject::connect(&waiting, &Thread::userInterfaceUpdate, [&](const Dictionary& data) {
        steps.append(data.value("step").toString());
        // This handler can run before the worker has reached suspend(), so the run finishes only
        // if an early resume is not lost.
        if (data.value("step").toString() == "suspending")
            waiting.resume();
    });
    bool waitingDone = false;
    QObject::connect(&waiting, &Thread::finished, [&] { waitingDone = true; });
    waiting.setRun([](Thread& self) {
        Dictionary before;
        before.setValue("step", "suspending");
        self.addUserInterfaceUpdate(before);
        Dictionary after;
        after.setValue("step", self.suspend() ? "resumed" : "stopped");
        self.addUserInterfaceUpdate(after);
    });
    ASSERT_TRUE(waiting.start());
    ASSERT_TRUE(spinUntil([&] { return waitingDone; }));
    EXPECT_EQ(steps, (QStringList{"suspending", "resumed"}));

    // A stop wakes a suspended run.
    Thread stopped;
    std::atomic<bool> woke{false};
    // suspend() returns true after a resume and false after a stop, so the flag turns true only
    // when the stop ended the wait. It is atomic because the worker writes it.
    stopped.setRun([&](Thread& self) { woke = !self.suspend(); });
    ASSERT_TRUE(stopped.start());
    // Waiting for the suspension first makes sure that the stop meets a sleeping run and not one
    // yet to suspend.
    ASSERT_TRUE(spinUntil([&] { return stopped.isSuspended(); }));
    stopped.requestStop();
    EXPECT_TRUE(stopped.wait(10000));
    EXPECT_TRUE(woke);

    // A run that polls for a stop ends when asked.
    Thread looping;
    looping.setRun([](Thread& self) {
        while (!self.stopRequested())
            QThread::yieldCurrentThread();
    });
    ASSERT_TRUE(looping.start());
    // The run cannot end before the stop is requested, so this second start surely meets a running
    // thread and must be refused.
    EXPECT_FALSE(looping.start());
    looping.requestStop();
    EXPECT_TRUE(looping.wait(10000));
}

} // namespace
} // namespace kx
