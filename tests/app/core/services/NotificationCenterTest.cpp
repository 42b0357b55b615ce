// The notification bus: queueing, delivery order, weak listeners, lists that
// change while they are walked, errors, threads.

#include "app/core/services/NotificationCenter.h"

#include "platform/core/ManualClock.h"
#include "platform/core/SystemLog.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/GuardedReference.h"
#include "platform/ui/windows/Window.h"
#include "shared/bridge/OSObject.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Runtime.h"
#include "tests/support/GuiFixture.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QThread>

#include <functional>
#include <map>
#include <atomic>
#include <thread>
#include <vector>

namespace kxtest {
namespace {

using twNotificationCenter::DispatchBus;

class Recorder : public twNotificationListener {
public:
    Recorder(QString id, QStringList& journal) : m_id(std::move(id)), m_journal(journal) {}
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant&) override
    {
        m_journal << m_id + QLatin1Char(':') + name;
        lastValue = value;
        if (onReceive)
            onReceive(name);
    }
    std::function<void(const QString& name)> onReceive;
    kx::Variant lastValue;

private:
    QString m_id;
    QStringList& m_journal;
};

// A listener that is a QObject: held through a QPointer.
class ObjectRecorder : public QObject, public Recorder {
public:
    using Recorder::Recorder;
};

// A window that listens, as document windows do.
class ListeningWindow : public kx::ui::Window, public Recorder {
public:
    using Recorder::Recorder;
};

class NotificationCenterTest : public GuiTest {
public:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::Clock::install(&m_clock);
        kx::SystemLog::setSink([this](const QString& line) { log << line; });
        m_app.UnhandledException.attach([this](kx::ui::Application&, const kx::RuntimeException& error) {
            unhandled << error.message();
            return true;
        });
        bus = twNotificationCenter::installBus();
    }
    void TearDown() override
    {
        twNotificationCenter::setBus(nullptr);
        kx::SystemLog::setSink(nullptr);
        kx::Clock::install(nullptr);
        GuiTest::TearDown();
    }

    // A listener by its id, made on first use.
    std::shared_ptr<Recorder> listener(const QString& id)
    {
        auto& held = listeners[id];
        if (!held)
            held = std::make_shared<Recorder>(id, journal);
        return held;
    }
    // Lets the dispatch timer fire once.
    void deliver()
    {
        QCoreApplication::processEvents();
        m_clock.advanceMilliseconds(1);
    }

    kx::ManualClock m_clock;
    kx::ui::Application m_app;
    std::shared_ptr<DispatchBus> bus;
    std::map<QString, std::shared_ptr<Recorder>> listeners;
    QStringList journal;
    QStringList log;
    QStringList unhandled;
};

const QString kDistributing = QStringLiteral("twNotificationCenter.timerFired error while distributing message: ");

TEST_F(NotificationCenterTest, EdgeCases)
{
    namespace nc = twNotificationCenter;
    struct Row {
        const char* title;
        std::function<void(NotificationCenterTest&)> run;
        QStringList journal;
        QStringList log;
        QStringList unhandled;
    };
    const std::vector<Row> rows = {
        {"a post before any registration is lost, a direct one is delivered",
         [](NotificationCenterTest& t) {
             nc::send("A");
             nc::sendDirectly(t.listener("b"), "D", {}, {});
             t.deliver();
             nc::listen(t.listener("a"), {"A"});
             t.deliver();
             EXPECT_EQ(t.bus->queuedCount(), 0);
         },
         {"b:D"}, {}, {}},
        {"listening twice to a name calls the listener once",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("a"), {"A"});
             nc::listen(t.listener("a"), {"A", "A"});
             nc::send("A");
             t.deliver();
             EXPECT_EQ(t.bus->referenceCount("A"), 1);
         },
         {"a:A"}, {}, {}},
        {"stopping removes a listener from every name; the names stay",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("a"), {"A", "B"});
             nc::stopListening(t.listener("a").get());
             nc::send("A");
             nc::send("B");
             t.deliver();
             EXPECT_EQ(t.bus->referenceCount("A"), 0);
             EXPECT_EQ(t.bus->referenceCount("B"), 0);
         },
         {}, {}, {}},
        {"posts in posting order, listeners in registration order, one run",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("a"), {"A", "B"});
             nc::listen(t.listener("b"), {"A"});
             nc::send("A");
             nc::send("B");
             EXPECT_EQ(t.bus->queuedCount(), 2);
             t.deliver();
             EXPECT_FALSE(t.bus->isArmed());
         },
         {"a:A", "b:A", "a:B"}, {}, {}},
        {"a post made while delivering comes behind what was queued, same run",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("a"), {"A", "C"});
             nc::listen(t.listener("b"), {"B"});
             t.listener("a")->onReceive = [](const QString& name) {
                 if (name == "A")
                     nc::send("C");
             };
             nc::send("A");
             nc::send("B");
             t.deliver();
         },
         {"a:A", "b:B", "a:C"}, {}, {}},
        {"a listener destroyed without stopping is skipped silently",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("a"), {"A"});
             nc::listen(t.listener("b"), {"A"});
             t.listeners.erase("a");
             nc::send("A");
             t.deliver();
             EXPECT_EQ(t.bus->referenceCount("A"), 2);
         },
         {"b:A"}, {}, {}},
        {"stopping while receiving shortens the list being walked",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("a"), {"A"});
             nc::listen(t.listener("b"), {"A"});
             nc::listen(t.listener("c"), {"A"});
             t.listener("a")->onReceive = [&t](const QString&) { nc::stopListening(t.listener("a").get()); };
             nc::send("A");
             nc::send("A");
             t.deliver();
         },
         {"a:A", "c:A", "b:A", "c:A"}, {kDistributing + "Index 2 is out of bounds"}, {}},
        {"a direct target gone before the timer fires is logged",
         [](NotificationCenterTest& t) {
             nc::sendDirectly(t.listener("a"), "com.tarnwell.kestrix4RG3.handleDroppedFiles", {}, {});
             t.listeners.erase("a");
             t.deliver();
         },
         {},
         {"twNotificationCenter.timerFired direct target is invalid for message "
          "\"com.tarnwell.kestrix4RG3.handleDroppedFiles\"."},
         {}},
        {"another error ends the run; what remains is delivered without a new post",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("a"), {"A"});
             nc::listen(t.listener("b"), {"A"});
             nc::listen(t.listener("c"), {"B"});
             t.listener("a")->onReceive = [](const QString&) { throw kx::NilObjectException("listener failed"); };
             nc::send("A");
             nc::send("B");
             t.deliver();
             EXPECT_EQ(t.bus->queuedCount(), 1);
             EXPECT_TRUE(t.bus->isArmed());
             t.deliver();
         },
         {"a:A", "c:B"}, {}, {"listener failed"}},
        {"an error of a direct target ends the run too",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("b"), {"B"});
             t.listener("a")->onReceive = [](const QString&) { throw kx::OutOfBoundsException("direct failed"); };
             nc::sendDirectly(t.listener("a"), "D", {}, {});
             nc::send("B");
             t.deliver();
             t.deliver();
         },
         {"a:D", "b:B"}, {}, {"direct failed"}},
        {"a listener's own out-of-bounds error is logged; the next listener is called",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("a"), {"A"});
             nc::listen(t.listener("b"), {"A"});
             t.listener("a")->onReceive = [](const QString&) { throw kx::OutOfBoundsException("Index 7 is out of bounds"); };
             nc::send("A");
             t.deliver();
         },
         {"a:A", "b:A"}, {kDistributing + "Index 7 is out of bounds"}, {}},
        {"a name nobody registered: no call, no log line",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("a"), {"A"});
             nc::send("Z");
             t.deliver();
             EXPECT_EQ(t.bus->referenceCount("Z"), -1);
         },
         {}, {}, {}},
        {"a listener added to the name being delivered waits for the next post",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("a"), {"A"});
             t.listener("a")->onReceive = [&t](const QString&) { nc::listen(t.listener("b"), {"A"}); };
             nc::send("A");
             t.deliver();
             nc::send("A");
             t.deliver();
         },
         {"a:A", "a:A", "b:A"}, {}, {}},
        {"names compare exactly",
         [](NotificationCenterTest& t) {
             nc::listen(t.listener("a"), {"app.appearanceChanged"});
             nc::send("App.AppearanceChanged");
             nc::send("app.appearanceChanged");
             t.deliver();
         },
         {"a:app.appearanceChanged"}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        bus = twNotificationCenter::installBus();
        listeners.clear();
        journal.clear();
        log.clear();
        unhandled.clear();
        row.run(*this);
        EXPECT_EQ(journal, row.journal);
        EXPECT_EQ(log, row.log);
        EXPECT_EQ(unhandled, row.unhandled);
    }
}

TEST_F(NotificationCenterTest, WindowsAndQObjectsAreHeldWeakly)
{
    auto window = std::make_shared<ListeningWindow>("window", journal);
    auto* object = new ObjectRecorder("object", journal);
    twNotificationCenter::listen(window.get(), {"A"});
    twNotificationCenter::listen(object, {"A"});
    twNotificationCenter::send("A");
    twNotificationCenter::sendDirectly(window.get(), "D");
    twNotificationCenter::sendDirectly(object, "D");
    deliver();
    EXPECT_EQ(journal, QStringList({"window:A", "object:A", "window:D", "object:D"}));

    // Gone without stopping: skipped; a direct post to them is logged.
    twNotificationCenter::sendDirectly(window.get(), "D2");
    twNotificationCenter::sendDirectly(object, "D3");
    window.reset();
    delete object;
    journal.clear();
    twNotificationCenter::send("A");
    deliver();
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(log, QStringList({"twNotificationCenter.timerFired direct target is invalid for message \"D2\".",
                                "twNotificationCenter.timerFired direct target is invalid for message \"D3\"."}));
}

TEST_F(NotificationCenterTest, PayloadsKeepObjectsUntilDeliveredAndGuardWindows)
{
    auto receiver = listener("r");
    twNotificationCenter::listen(receiver, {"A", "W"});
    // A posted object lives until delivered.
    auto posted = std::make_shared<int>(7);
    std::weak_ptr<int> watch = posted;
    twNotificationCenter::send("A", kx::Variant::fromObject(posted));
    posted.reset();
    EXPECT_FALSE(watch.expired());
    deliver();
    EXPECT_EQ(*receiver->lastValue.toObject<int>(), 7);
    receiver->lastValue = {};
    EXPECT_TRUE(watch.expired());

    // A window travels guarded: nil once it is gone.
    auto window = std::make_shared<kx::ui::Window>();
    twNotificationCenter::send("W", kx::ui::toVariant(*window));
    window.reset();
    deliver();
    EXPECT_TRUE(receiver->lastValue.isNil());
}

// A bus replaced while it still holds a value: the value ends with the old bus
// and may reach for the bus as it does (a listening team stops listening).
TEST_F(NotificationCenterTest, AReplacedBusLetsWhatItHeldReachTheBus)
{
    struct LeavesTheBus {
        ~LeavesTheBus() { twNotificationCenter::stopListening(nullptr); }
    };
    auto receiver = listener("r");
    twNotificationCenter::listen(receiver, {"A"});
    twNotificationCenter::send("A", kx::Variant::fromObject(std::make_shared<LeavesTheBus>()));
    bus.reset();
    twNotificationCenter::setBus(nullptr);
    EXPECT_FALSE(twNotificationCenter::bus());
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(NotificationCenterTest, BridgedNotificationsTravelInAnOSObject)
{
    auto receiver = listener("r");
    kx::ns::Handle subscribedCenter = 0;
    QString subscribedName;
    twNotificationCenter::OSNotificationHandler handler;
    twNotificationCenter::setOSNotificationSubscriber(
        [&](kx::ns::Handle center, const QString& name, twNotificationCenter::OSNotificationHandler h, kx::ns::Handle object) {
            subscribedCenter = center;
            subscribedName = name;
            handler = std::move(h);
            EXPECT_EQ(object, 0u);
        });
    const QString name = QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification");
    EXPECT_TRUE(twNotificationCenter::registerForOSNotifications(name, 42));
    EXPECT_EQ(subscribedCenter, 42u);
    EXPECT_EQ(subscribedName, name);
    twNotificationCenter::listen(receiver, {name});

    // The bridge lets its reference go once the handler returns; the bus entry keeps it.
    kx::ns::Ref<kx::ns::String> notification = kx::ns::String::make("note");
    kx::ns::NativeHandles::addObject(notification.get());
    handler(name, kx::ns::handleOf(notification.get()));
    kx::ns::Object* raw = notification.get();
    notification = nullptr;
    deliver();
    auto wrapper = receiver->lastValue.toObject<Foundation::OSObject>();
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->Handle(), raw);
    EXPECT_EQ(static_cast<kx::ns::String*>(wrapper->Handle())->value(), "note");
    twNotificationCenter::setOSNotificationSubscriber(nullptr);
}

TEST_F(NotificationCenterTest, PostsFromFourThreadsArriveOnceInOrderOnTheMainThread)
{
    struct Arrival {
        int thread;
        int index;
        bool onMain;
    };
    std::vector<Arrival> arrivals;
    class Collector : public twNotificationListener {
    public:
        explicit Collector(std::vector<Arrival>& into) : m_into(into) {}
        void notificationReceived(const QString&, const kx::Variant& value, const kx::Variant& sender) override
        {
            m_into.push_back({sender.toInt(), value.toInt(), QThread::currentThread() == qApp->thread()});
        }

    private:
        std::vector<Arrival>& m_into;
    };
    auto collector = std::make_shared<Collector>(arrivals);
    twNotificationCenter::listen(collector, {"work"});

    constexpr int kThreads = 4;
    constexpr int kPosts = 1000;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, &finished] {
            // The checking thread also listens and stops listening while the main thread delivers.
            std::vector<Arrival> own;
            auto mine = std::make_shared<Collector>(own);
            for (int i = 0; i < kPosts; ++i) {
                twNotificationCenter::send("work", kx::Variant(i), kx::Variant(t));
                if (i % 100 == 0)
                    twNotificationCenter::listen(mine, {"other"});
                if (i % 100 == 50)
                    twNotificationCenter::stopListening(mine.get());
            }
            ++finished;
        });
    }
    // Deliver while the workers still post.
    while (finished < kThreads)
        deliver();
    for (std::thread& worker : workers)
        worker.join();
    deliver();
    deliver();

    ASSERT_EQ(arrivals.size(), size_t(kThreads * kPosts));
    std::vector<int> next(kThreads, 0);
    for (const Arrival& arrival : arrivals) {
        ASSERT_TRUE(arrival.onMain);
        ASSERT_GE(arrival.thread, 0);
        ASSERT_LT(arrival.thread, kThreads);
        ASSERT_EQ(arrival.index, next[size_t(arrival.thread)]) << "thread " << arrival.thread;
        ++next[size_t(arrival.thread)];
    }
    EXPECT_EQ(bus->queuedCount(), 0);
    EXPECT_EQ(bus->referenceCount("other"), 0);
}

} // namespace
} // namespace kxtest
