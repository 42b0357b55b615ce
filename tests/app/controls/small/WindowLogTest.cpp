// The window log's entries, columns and announcements, and the task counter's
// counts and completion notification.

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/core/services/NotificationCenter.h"

#include "shared/bridge/gui/UserNotifications.h"
#include "shared/kit/NotificationBus.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Object.h"
#include "platform/ui/windows/Window.h"

#include "tests/support/Sandbox.h"

#include <QLocale>

namespace kxtest {
namespace {

// Pins down the exact text the log stores, the announcements it sends while entries are added, and
// how the task counter turns adds and removes into busy states and one finished notice. The
// fixture puts a fresh bus and this listener in place before a test creates its log, so
// announcements made from then on land in the two lists in parallel, text and sender at the same
// index. Time comes from a manual clock, which makes the elapsed column predictable.
class Recorder : public twNotificationListener {
public:
    void notificationReceived(const QString&, const kx::Variant& value, const kx::Variant& sender) override
    {
        values.append(value.toString());
        senders.append(sender.toObject<windowLog>().get());
    }
    QStringList values;
    // Raw pointers, kept only to compare identity; a recorded log is not kept alive by them.
    QList<windowLog*> senders;
};

class WindowLogTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        // The time column groups digits by the default locale, so the expected "1,234,567" needs
        // this set.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        twNotificationCenter::installBus();
        m_recorder = std::make_shared<Recorder>();
        twNotificationCenter::listen(m_recorder, {windowLog::kEntryAddedNotification});
    }
    void TearDown() override
    {
        twNotificationCenter::setBus(nullptr);
        SandboxTest::TearDown();
    }
    kx::ManualClock m_clock;
    // Shared with the bus registration and held here so tests can read what arrived; it outlives
    // TearDown, where the bus is removed.
    std::shared_ptr<Recorder> m_recorder;
};

TEST_F(WindowLogTest, EntriesAndColumns)
{
    auto log = std::make_shared<windowLog>();
    ASSERT_EQ(log->data.size(), 1);
    EXPECT_TRUE(log->data.first().startsWith("Logging started "));
    // Comparing prefix and length fixes the timestamp's shape without depending on the machine's
    // time zone.
    EXPECT_EQ(log->data.first().size(), QString("Logging started 2023-11-14 22:13:20").size());
    EXPECT_TRUE(log->hasData());

    m_clock.advanceSeconds(1);
    log->append("abc");
    // Time is counted in sixtieths of a second: 1 s gives 60, right-aligned in nine characters.
    EXPECT_EQ(log->data.last(), "       60\tabc");
    // A time of -1 stands for the elapsed time, here still 60, while 0 below is printed as given.
    log->append("scriptEditor", "x", -1);
    EXPECT_EQ(log->data.last(), "       60\tscriptEditor:       \tx");
    log->append("nineteen-char-label", "y", 0);
    EXPECT_EQ(log->data.last(), "        0\tnineteen-char-label:\ty");
    log->append("a-label-of-twenty-five-c", "z", 1234567);
    EXPECT_EQ(log->data.last(), "1,234,567\ta-label-of-twenty-five-c:\tz");
    log->append("l", "w", 10000000);
    // "10,000,000" is ten characters; the column keeps the last nine, so the leading 1 is lost.
    EXPECT_EQ(log->data.last().left(9), "0,000,000");

    log->resetTimer();
    log->addDivider("Wrap");
    log->insertLog("a\nb");
    // Text is split at line breaks into separate entries without a time column; the divider starts
    // with a break, hence the empty entry.
    EXPECT_EQ(log->data.mid(log->data.size() - 4), (QStringList{"", "! ------ Wrap ------ !", "a", "b"}));

    m_clock.advanceMilliseconds(2);
    // Five appends and one divider. The divider is announced once, as unsplit text, though it is
    // stored as two entries; insertLog adds no announcement.
    EXPECT_EQ(m_recorder->values.size(), 6);
    EXPECT_EQ(m_recorder->values.last(), "\n! ------ Wrap ------ !");
    EXPECT_EQ(m_recorder->senders.first(), log.get());

    // The grouping follows the user's locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(windowLog::timeColumn(1234567), "1.234.567");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    windowLog two;
    // Replaces the opening line as well, so only these two entries are joined.
    two.data = {"x", "y"};
    EXPECT_EQ(two.allData(), "x\ny");
}

// Whatever its length, a label keeps its ":" and all of its characters, so
// a reader looking for "label:" finds the entry; short ones fill the column.
TEST_F(WindowLogTest, LabelsKeepTheirColonAtEveryLength)
{
    // The column is 20 wide including the colon: "Run:" gets 16 spaces, 19 letters fit exactly,
    // and 20 or more run over uncut.
    const struct {
        const char* label;
        const char* column;
    } cases[] = {
        {"", ":                   "},
        {"Run", "Run:                "},
        {"nineteen-char-label", "nineteen-char-label:"},
        {"twenty-char-label-xx", "twenty-char-label-xx:"},
        {"InfoPlist_exportedUTIs", "InfoPlist_exportedUTIs:"},
        {"EntitlementWithProfile", "EntitlementWithProfile:"},
        {"ExecutablesRequiringEntitlements", "ExecutablesRequiringEntitlements:"},
    };
    auto log = std::make_shared<windowLog>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(windowLog::labelColumn(c.label), c.column);
        log->append(c.label, "found", 0);
        EXPECT_EQ(log->data.last(), "        0\t" + QString(c.column) + "\tfound");
        EXPECT_TRUE(log->data.last().contains(QString(c.label) + ":"));
    }
}

TEST_F(WindowLogTest, TaskCounter)
{
    taskProgress progress;
    int updates = 0;
    progress.updated.attach([&](taskProgress&) { ++updates; });
    bool active = false;
    taskProgress::setActiveSource([&] { return active; });
    const qint64 global = taskProgress::globalCount;
    // The delivered list is not this counter's own, so later checks count from this starting size.
    const auto delivered = userNotifications::deliveredNotifications().size();

    progress.userTaskAddWithCompletionNotification("A");
    progress.userTaskAddWithCompletionNotification("B");
    EXPECT_TRUE(progress.hasUserTasks());
    progress.userTaskRemove();
    progress.userTaskRemove();
    const auto shown = userNotifications::deliveredNotifications();
    // Two tasks ending while the application is inactive produce a single notice, naming both in
    // the order added.
    ASSERT_EQ(shown.size(), delivered + 1);
    userNotifications::userNotification last(shown.last(), true);
    EXPECT_TRUE(last.title().endsWith(" finished"));
    EXPECT_EQ(last.informativeText(), "A, B");
    EXPECT_TRUE(progress.notificationMessages.isEmpty());

    active = true;
    progress.userTaskAddWithCompletionNotification("C");
    progress.userTaskRemove();
    EXPECT_EQ(userNotifications::deliveredNotifications().size(), delivered + 1);
    // While active nothing is shown, yet the collected names are still dropped, so "C" cannot turn
    // up in a later notice.
    EXPECT_TRUE(progress.notificationMessages.isEmpty());

    progress.userTaskRemove();   // not clamped
    EXPECT_EQ(progress.userTasks, -1);
    EXPECT_FALSE(progress.isBusy());
    progress.backgroundTaskAdd();
    // The two counts are tested separately: user -1 plus background 1 would sum to 0 and look
    // idle.
    EXPECT_TRUE(progress.isBusy());
    EXPECT_FALSE(progress.hasUserTasks());
    progress.reset();
    EXPECT_EQ(progress.backgroundTasks, 0);
    // Three user adds, four user removes and one background add.
    EXPECT_EQ(taskProgress::globalCount, global + 3 - 4 + 1);
    // Each of the eight adds and removes raises it once, the one below zero included, and reset
    // once more.
    EXPECT_EQ(updates, 9);
    // The source captures a local by reference, so it must be replaced before the test returns.
    taskProgress::setActiveSource({});
}

TEST_F(WindowLogTest, TaskCounterIsAnInvisibleControlOfItsWindow)
{
    kx::ui::Window window;
    auto counter = std::make_unique<taskProgress>();
    counter->setName(QStringLiteral("busyIndicator"));
    // The window takes ownership; the plain pointer is good only while the window lives.
    taskProgress* busy = window.addControl(std::move(counter));
    int opened = 0;
    busy->Open.attach([&](kx::ui::Control&) { ++opened; });
    window.Show();
    EXPECT_EQ(window.findControl(QStringLiteral("busyIndicator")), busy);
    EXPECT_EQ(opened, 1);
    // Having no widget does not keep it from being found by name or from getting its Open event.
    EXPECT_EQ(busy->widget(), nullptr) << "nothing to see";
    int updates = 0;
    busy->updated.attach([&](taskProgress&) { ++updates; });
    busy->backgroundTaskAdd();
    EXPECT_TRUE(busy->isBusy());
    busy->backgroundTaskRemove();
    EXPECT_EQ(updates, 2);
}

} // namespace
} // namespace kxtest
