// The bridge from native notification centres: subscription (the observer
// added once per name, handlers in order), hand-over on the 500 ms checker,
// arrivals from another thread while the checker runs, each notification
// handed out and let go exactly once, and a pass that ends early.
#include "app/core/kit/NotificationBridge.h"

#include "tests/app/core/appkit/LogCapture.h"
#include "tests/support/GuiFixture.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include <QThread>

#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using kx::ns::NotificationCenter;
using Tarnkit::NotificationBridge;

// Checks for leaked notifications and leftover observers around every test. Counts are compared
// with a baseline taken in SetUp(), because the live count is static and not tied to one bridge.
class NotificationBridgeTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        m_baseline = NotificationBridge::liveNotifications();
    }
    void TearDown() override
    {
        // The bridge goes before the clock and the centres' observers do.
        for (kx::ns::Handle observer : m_observers) {
            // Only the handle was noted, not the centre it was added to, so it is removed from
            // both. A leftover observer would go on receiving posts in later tests.
            NotificationCenter::defaultCenter()->removeObserver(observer);
            NotificationCenter::workspaceCenter()->removeObserver(observer);
        }
        GuiTest::TearDown();
    }

    // Copies the handle, because the bridge is a local of the test body and is gone when
    // TearDown() runs. The tests call this after their first subscription.
    void track(const NotificationBridge& bridge) { m_observers << bridge.observer(); }

    // Answers -1 when the notification carries no index, a value no test posts, so a lost payload
    // cannot pass for index 0.
    static int indexOf(kx::ns::Handle notification)
    {
        const QVariantMap info = kx::ns::sendMessage(notification, "userInfo").toMap();
        return info.value(QStringLiteral("index"), -1).toInt();
    }

    int m_baseline = 0;
    QList<kx::ns::Handle> m_observers;
};

TEST_F(NotificationBridgeTest, HandsOutOnTheCheckerInSubscriptionOrder)
{
    kx::ManualClock clock;
    NotificationBridge bridge;
    NotificationCenter* center = NotificationCenter::defaultCenter();
    const int observersBefore = center->observerCount();
    QStringList calls;
    const auto handler = [&calls](const char* tag) {
        return [&calls, tag](const QString& name, kx::ns::Handle note) {
            calls << QStringLiteral("%1 %2 %3").arg(QLatin1String(tag), name, kx::ns::sendMessage(note, "name").toString());
        };
    };
    bridge.addObserver(center->handle(), QStringLiteral("TWTestA"), handler("first"), 0);
    track(bridge);
    bridge.addObserver(center->handle(), QStringLiteral("TWTestA"), handler("second"), 0);
    // The same name and tag once more: subscriptions are not merged, so "first" is expected twice
    // in the calls, in the places where it was added.
    bridge.addObserver(center->handle(), QStringLiteral("TWTestA"), handler("first"), 0);
    // Another centre for a name already known: only the handler is added.
    bridge.addObserver(NotificationCenter::workspaceCenter()->handle(), QStringLiteral("TWTestA"), handler("third"), 0);
    // Four subscriptions to one name add one native observer. Two would queue every post twice.
    EXPECT_EQ(center->observerCount(), observersBefore + 1);
    EXPECT_EQ(kx::ns::NativeHandles::classOf(bridge.observer())->name(), QStringLiteral("TWNotificationObserver"));

    center->post(QStringLiteral("TWTestA"));
    NotificationCenter::workspaceCenter()->post(QStringLiteral("TWTestA"));   // not observed there
    center->post(QStringLiteral("TWTestOther"));                              // not subscribed
    // Of the three posts one is queued: the workspace centre never got an observer for this name,
    // and the other name has no subscription. Queuing alone calls no handler.
    EXPECT_EQ(bridge.queuedCount(), 1);
    EXPECT_TRUE(calls.isEmpty());

    // Stops one millisecond short of the interval, so the next step pins the hand-over to the
    // exact tick.
    clock.advanceMilliseconds(NotificationBridge::kCheckerMilliseconds - 1);
    EXPECT_TRUE(calls.isEmpty());
    clock.advanceMilliseconds(1);
    EXPECT_EQ(calls, (QStringList{"first TWTestA TWTestA", "second TWTestA TWTestA", "first TWTestA TWTestA", "third TWTestA TWTestA"}));
    EXPECT_EQ(bridge.queuedCount(), 0);
    EXPECT_EQ(NotificationBridge::liveNotifications(), m_baseline);
}

// The post waits from 0 ms and would go out at 500 ms. The second subscription at 400 ms starts
// the interval again, so nothing has happened at 899 ms and the hand-over comes at 900 ms.
TEST_F(NotificationBridgeTest, EverySubscriptionRestartsTheChecker)
{
    kx::ManualClock clock;
    NotificationBridge bridge;
    int calls = 0;
    NotificationCenter* center = NotificationCenter::defaultCenter();
    bridge.addObserver(center->handle(), QStringLiteral("TWTestRestart"), [&calls](const QString&, kx::ns::Handle) { ++calls; }, 0);
    track(bridge);
    center->post(QStringLiteral("TWTestRestart"));
    clock.advanceMilliseconds(400);
    bridge.addObserver(center->handle(), QStringLiteral("TWTestRestart2"), [](const QString&, kx::ns::Handle) {}, 0);
    clock.advanceMilliseconds(499);
    EXPECT_EQ(calls, 0);
    clock.advanceMilliseconds(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationBridgeTest, AHandlerMaySubscribeAndTheCheckerGoesOnTicking)
{
    // A window made by a handler subscribes from inside the checker's pass.
    kx::ManualClock clock;
    NotificationBridge bridge;
    NotificationCenter* center = NotificationCenter::defaultCenter();
    QStringList calls;
    bridge.addObserver(center->handle(), QStringLiteral("TWTestOuter"), [&](const QString& name, kx::ns::Handle) {
        calls << name;
        // Subscribes on the first call alone; without the condition each outer notification would
        // add another inner handler, and the inner name would be recorded more than once.
        if (calls.size() == 1)
            bridge.addObserver(center->handle(), QStringLiteral("TWTestInner"), [&calls](const QString& inner, kx::ns::Handle) { calls << inner; }, 0);
    }, 0);
    track(bridge);
    int ticks = 0;
    // Tied to the timer that exists now. If the inner subscription put a new timer in its place,
    // this count would stay at 1 while the handlers still ran.
    QObject::connect(bridge.checker(), &kx::Timer::action, [&ticks] { ++ticks; });

    center->post(QStringLiteral("TWTestOuter"));
    center->post(QStringLiteral("TWTestOuter"));
    clock.advanceMilliseconds(NotificationBridge::kCheckerMilliseconds);
    EXPECT_EQ(calls, (QStringList{"TWTestOuter", "TWTestOuter"})) << "the pass goes on after the subscription";
    EXPECT_EQ(ticks, 1);

    center->post(QStringLiteral("TWTestInner"));
    center->post(QStringLiteral("TWTestOuter"));
    clock.advanceMilliseconds(NotificationBridge::kCheckerMilliseconds);
    // The second round follows the order of arrival, Inner before Outer, not the order in which
    // the names were subscribed.
    EXPECT_EQ(calls, (QStringList{"TWTestOuter", "TWTestOuter", "TWTestInner", "TWTestOuter"}));
    EXPECT_EQ(ticks, 2) << "the checker is the one the first subscription made";
    EXPECT_EQ(NotificationBridge::liveNotifications(), m_baseline);
}

// The worker only posts; handlers run inside the clock's advance on the test's thread. That is why
// seen and handled are plain integers, while the counter the worker writes is atomic.
TEST_F(NotificationBridgeTest, ThousandArrivalsFromAWorkerEachHandedOutAndReleasedOnce)
{
    kx::ManualClock clock;
    NotificationBridge bridge;
    NotificationCenter* center = NotificationCenter::defaultCenter();
    constexpr int kCount = 1000;
    std::vector<int> seen(kCount, 0);
    int handled = 0;
    bridge.addObserver(center->handle(), QStringLiteral("TWTestWorker"), [&](const QString&, kx::ns::Handle note) {
        const int index = indexOf(note);
        // A failed ASSERT leaves just this handler call, before the index is used on the vector.
        // The skipped increment then also shows in the total.
        ASSERT_GE(index, 0);
        ASSERT_LT(index, kCount);
        ++seen[size_t(index)];
        ++handled;
    }, 0);
    track(bridge);

    std::atomic<int> posted{0};
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < kCount; ++i) {
            center->post(QStringLiteral("TWTestWorker"), 0, {{QStringLiteral("index"), i}});
            posted.store(i + 1);
            // Gives up the processor now and then, so that posts and checker passes interleave
            // instead of running one after the other.
            if (i % 50 == 0)
                QThread::yieldCurrentThread();
        }
    });
    worker->start();
    // Checker ticks while the worker posts.
    int ticks = 0;
    // Both conditions are needed: the queue can be empty for a moment while the worker is still
    // posting, and the worker can finish with notifications still queued.
    while (!worker->isFinished() || bridge.queuedCount() > 0) {
        clock.advanceMilliseconds(NotificationBridge::kCheckerMilliseconds);
        ++ticks;
        ASSERT_LT(ticks, 100000) << "the queue never emptied";
    }
    worker->wait();
    delete worker;
    // One more tick on the drained queue, to catch anything that would be handed out a second
    // time.
    clock.advanceMilliseconds(NotificationBridge::kCheckerMilliseconds);

    EXPECT_EQ(posted.load(), kCount);
    EXPECT_EQ(handled, kCount);
    // Checked per index, because a total of 1000 could hide one notification lost and another
    // handed out twice.
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(seen[size_t(i)], 1) << "notification " << i;
    EXPECT_EQ(NotificationBridge::liveNotifications(), m_baseline);
}

// A single advance of one interval has to deliver all four, so the pass must look at the queue
// again after each handler. The limit of 3 ends the chain; without it every notification would
// bring on another.
TEST_F(NotificationBridgeTest, PostsDuringAPassAreHandedOutInTheSamePass)
{
    kx::ManualClock clock;
    NotificationBridge bridge;
    NotificationCenter* center = NotificationCenter::defaultCenter();
    QList<int> order;
    bridge.addObserver(center->handle(), QStringLiteral("TWTestChain"), [&](const QString&, kx::ns::Handle note) {
        const int index = indexOf(note);
        order << index;
        if (index < 3)
            center->post(QStringLiteral("TWTestChain"), 0, {{QStringLiteral("index"), index + 1}});
    }, 0);
    track(bridge);
    center->post(QStringLiteral("TWTestChain"), 0, {{QStringLiteral("index"), 0}});
    clock.advanceMilliseconds(NotificationBridge::kCheckerMilliseconds);
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(NotificationBridge::liveNotifications(), m_baseline);
}

TEST_F(NotificationBridgeTest, AHandlersErrorEndsThePassAndKeepsTheRestForTheNextTick)
{
    // Nothing advances this clock, so the checker does not tick by itself and the two passes are
    // exactly the direct calls below. Calling directly also lets the exception reach the test.
    kx::ManualClock clock;
    NotificationBridge bridge;
    NotificationCenter* center = NotificationCenter::defaultCenter();
    QList<int> order;
    bridge.addObserver(center->handle(), QStringLiteral("TWTestThrow"), [&](const QString&, kx::ns::Handle note) {
        const int index = indexOf(note);
        order << index;
        if (index == 1)
            throw std::runtime_error("handler failed");
    }, 0);
    track(bridge);
    for (int i = 0; i < 4; ++i)
        center->post(QStringLiteral("TWTestThrow"), 0, {{QStringLiteral("index"), i}});

    EXPECT_THROW(bridge.checkMessages(), std::runtime_error);
    EXPECT_EQ(order, (QList<int>{0, 1}));
    // Notification 1 left the queue before its handler threw and is let go all the same: of 4
    // posted, 2 remain queued and 2 are still alive. It is not tried again, so the next pass
    // starts with 2.
    EXPECT_EQ(bridge.queuedCount(), 2);
    EXPECT_EQ(NotificationBridge::liveNotifications(), m_baseline + 2);

    bridge.checkMessages();
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(NotificationBridge::liveNotifications(), m_baseline);
}

TEST_F(NotificationBridgeTest, ANameWithoutHandlersIsLoggedAndLetGo)
{
    kx::ManualClock clock;
    kxtest::LogCapture log;
    NotificationBridge bridge;
    bridge.addObserver(NotificationCenter::defaultCenter()->handle(), QStringLiteral("TWTestKnown"), [](const QString&, kx::ns::Handle) {}, 0);
    track(bridge);
    // Straight to the observer, as a centre that ignored the name would.
    kx::ns::sendMessage(bridge.observer(), "receivedMessage:", {NotificationCenter::notification(QStringLiteral("TWTestStray"), 0)});
    ASSERT_EQ(bridge.queuedCount(), 1);
    bridge.checkMessages();
    // An unhandled notification is dropped, not kept for a handler that might subscribe later.
    EXPECT_EQ(bridge.queuedCount(), 0);
    EXPECT_EQ(NotificationBridge::liveNotifications(), m_baseline);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Tarnkit.NSNotificationObserverCheckMessages no handler for the notifcation \"TWTestStray\"."))) << log.lines().join('\n').toStdString();
}

} // namespace
