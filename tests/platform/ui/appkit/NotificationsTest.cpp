// The notification centres: delivery at once on the posting thread, matching
// by name and object, observers by selector and by block, removal during a
// delivery; the window activation pair and key pair; the theme's changes on
// the workspace's and the default centre; the workspace's answers.
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Theme.h"
#include "shared/bridge/Foundation.h"
#include "tests/platform/ui/appkit/AppKitTestSupport.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

#include <QThread>
#include <QWidget>

using namespace appkittest;
using kx::ns::NotificationCenter;

namespace {

// Checks how notifications travel from a post to the observers and which events of windows, theme
// and workspace cause one. Observers are registered either by selector through messages or by
// callback with a token, and delivery happens inside the post, so results can be checked on the
// next line. The theme tests change stored settings and then refresh the theme, which is what
// makes the centres post. The centres are shared by the whole process, so callbacks that refer to
// test locals must be removed before those locals go.
class NotificationsTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
    }
};

// Records the notifications it observes, by name.
struct Recorder {
    // With the default name and object, no filter applies and the recorder takes in what the
    // centre posts. A recorder sees nothing posted before it was made.
    explicit Recorder(NotificationCenter* centre, const QString& name = {}, Handle object = 0) : centre(centre)
    {
        // The callback holds this recorder's address, so a recorder has to stay where it was built
        // for as long as it is registered.
        token = centre->addObserver(name, object, [this](const QVariantMap& note) {
            names << note.value("name").toString();
            objects << handle(note.value("object"));
        });
    }
    // Ends the registration before the lists the callback writes to are destroyed.
    ~Recorder() { centre->removeObserver(token); }
    NotificationCenter* centre;
    Handle token = 0;
    QStringList names;
    // Grows in step with the names, so one index gives both the name and the sender of a
    // notification.
    QList<Handle> objects;
};

TEST_F(NotificationsTest, PostsReachMatchingObserversAtOnce)
{
    // The observer class is registered once for the process, and its method
    // holds this test's locals: run in a process of its own.
    if (kxtest::ranAgainWith({}))
        return;
    NotificationCenter* centre = NotificationCenter::defaultCenter();
    // The bridge function and the C++ accessor must hand out the same centre, or observers added
    // one way would miss posts made the other way.
    EXPECT_EQ(Foundation::NSNotificationCenter_defaultCenter(), centre);
    // The class is allocated, given its method and then registered, and instances are made only
    // after that.
    const kx::ns::Class* observerClass = kx::ns::Class::allocateClassPair(kx::ns::Class::NSObject(), QStringLiteral("TestNoteObserver"));
    QList<QVariantMap> bySelector;
    // The first argument is the notification itself, as a map with entries such as the user info
    // read below.
    observerClass->addMethod("noted:", [&](Handle, const QByteArray&, const QVariantList& a) {
        bySelector << a.value(0).toMap();
        return QVariant();
    });
    kx::ns::Class::registerClassPair(observerClass);
    auto observer = kx::ns::NativeObject::make(observerClass);
    // Used purely as a sender to filter on; its class doesn't matter, so the observer's is reused.
    auto object = kx::ns::NativeObject::make(observerClass);
    const Handle objectHandle = object->handle();

    // Through messages, as delegate modules register.
    const QVariant centreValue = kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(centre));
    // Both filters are set here: the selector runs for a Ping from this one object. Each of the
    // two plain posts further down breaks one of them.
    sendTo(centreValue, "addObserver:selector:name:object:",
           {kx::ns::handleValue(observer->handle()), QByteArray("noted:"), QStringLiteral("Ping"), kx::ns::handleValue(objectHandle)});
    Recorder all(centre);
    QThread* postingThread = nullptr;
    // Notes which thread runs the callback, to show that delivery isn't handed to another one.
    const Handle threadToken = centre->addObserver(QStringLiteral("Ping"), 0, [&](const QVariantMap&) { postingThread = QThread::currentThread(); });

    sendTo(centreValue, "postNotificationName:object:userInfo:", {QStringLiteral("Ping"), kx::ns::handleValue(objectHandle), QVariantMap{{"k", 1}}});
    ASSERT_EQ(bySelector.size(), 1); // delivered before the post returned
    EXPECT_EQ(bySelector[0].value("userInfo").toMap().value("k").toInt(), 1);
    EXPECT_EQ(postingThread, QThread::currentThread());
    centre->post(QStringLiteral("Ping"), 0);        // another object: not for the selector observer
    centre->post(QStringLiteral("Pong"), objectHandle); // another name
    EXPECT_EQ(bySelector.size(), 1);
    // Looks at the tail alone: the post by message, the Ping without an object and the Pong. The
    // unfiltered recorder gets all three, in posting order.
    EXPECT_EQ(all.names.mid(all.names.size() - 3), (QStringList{"Ping", "Ping", "Pong"}));

    // Removed while a post is delivered: it gets no more of that post.
    int late = 0;
    // Declared ahead of the remover, which captures it by reference, and filled in after it. The
    // remover is thus registered first and its turn comes before the late observer's.
    Handle lateToken = 0;
    const Handle remover = centre->addObserver(QStringLiteral("Ping"), 0, [&](const QVariantMap&) { centre->removeObserver(lateToken); });
    lateToken = centre->addObserver(QStringLiteral("Ping"), 0, [&](const QVariantMap&) { ++late; });
    centre->post(QStringLiteral("Ping"));
    // Both observers matched when the post began. A centre that worked through a fixed list
    // without checking for removals would count 1 here.
    EXPECT_EQ(late, 0);

    // An observer added by selector has no token; it is removed by its own handle.
    sendTo(centreValue, "removeObserver:", {kx::ns::handleValue(observer->handle())});
    // This post would match both of the old filters, so an unchanged count shows that the removal
    // worked. The remover runs again as well and asks to remove a token that is already gone,
    // which must do no harm.
    sendTo(centreValue, "postNotificationName:object:", {QStringLiteral("Ping"), kx::ns::handleValue(objectHandle)});
    EXPECT_EQ(bySelector.size(), 1);
    centre->removeObserver(remover);
    centre->removeObserver(threadToken);
}

TEST_F(NotificationsTest, WindowActivationPostsTheMainAndKeyPairs)
{
    ShownWindow first;
    ShownWindow second;
    // The second window is made active and the events are worked off before recording starts, so
    // the recorder sees just the switch to the first.
    second.window->widget()->activateWindow();
    QApplication::processEvents();
    Recorder recorder(NotificationCenter::defaultCenter());
    first.window->widget()->activateWindow();
    QApplication::processEvents();

    // Each window's own notes in order (Qt may activate the new window before
    // it deactivates the old one).
    const auto notesOf = [&](Handle window) {
        QStringList notes;
        for (qsizetype i = 0; i < recorder.names.size(); ++i)
            if (recorder.objects[i] == window && recorder.names[i].startsWith("NSWindowDid"))
                notes << recorder.names[i];
        return notes;
    };
    // Gaining goes main first, then key; losing runs the other way round, key before main.
    EXPECT_EQ(notesOf(first.window->handle()), (QStringList{"NSWindowDidBecomeMainNotification", "NSWindowDidBecomeKeyNotification"}));
    EXPECT_EQ(notesOf(second.window->handle()), (QStringList{"NSWindowDidResignKeyNotification", "NSWindowDidResignMainNotification"}));
    EXPECT_TRUE(send(first.window->handle(), "isMainWindow").toBool());
    EXPECT_FALSE(send(second.window->handle(), "isKeyWindow").toBool());
}

TEST_F(NotificationsTest, ThemeChangesPostOnTheirCentresAndTheWorkspaceAnswersFromTheTheme)
{
    const QVariant workspace = kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(
        kx::ns::NativeObject::make(kx::ns::Class::named(QStringLiteral("NSWorkspace")))));
    EXPECT_EQ(kx::ns::objectFromValue(sendTo(workspace, "notificationCenter")), NotificationCenter::workspaceCenter());
    Recorder workspaceNotes(NotificationCenter::workspaceCenter());
    Recorder defaultNotes(NotificationCenter::defaultCenter());
    // The starting value has to be false, or the later true would prove nothing.
    EXPECT_FALSE(sendTo(workspace, "accessibilityDisplayShouldReduceMotion").toBool());

    auto access = kx::ns::UserDefaults::make(QStringLiteral("com.apple.universalaccess"));
    access->setObject(kx::ns::Number::withBool(true), QStringLiteral("reduceMotion"));
    // Two settings change before a single refresh, and the count of 1 below shows that they are
    // reported together.
    access->setObject(kx::ns::Number::withBool(true), QStringLiteral("increaseContrast"));
    // Writing the defaults isn't what the test counts on to post; the refresh makes the theme
    // compare and announce.
    kx::ui::Theme::instance().refresh();
    EXPECT_EQ(workspaceNotes.names.count("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification"), 1);
    EXPECT_TRUE(sendTo(workspace, "accessibilityDisplayShouldReduceMotion").toBool());
    EXPECT_TRUE(sendTo(workspace, "accessibilityDisplayShouldIncreaseContrast").toBool());
    // The scroll bar setting hasn't been touched yet, so its notification must not come along with
    // the accessibility one.
    EXPECT_FALSE(defaultNotes.names.contains("NSPreferredScrollerStyleDidChangeNotification"));

    auto global = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
    global->setObject(kx::ns::String::make(QStringLiteral("Always")), QStringLiteral("AppleShowScrollBars"));
    kx::ui::Theme::instance().refresh();
    EXPECT_EQ(defaultNotes.names.count("NSPreferredScrollerStyleDidChangeNotification"), 1);
    // Still the one from the first refresh: a change to scroll bars alone doesn't repeat the
    // accessibility notification.
    EXPECT_EQ(workspaceNotes.names.count("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification"), 1);
}

} // namespace
