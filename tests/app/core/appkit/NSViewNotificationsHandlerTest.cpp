// The view notifications handler: one observer class and map for all
// handlers, an observer per handler, events raised from within the posting,
// and nothing after the handler has closed.
#include "app/core/appkit/NSViewNotificationsHandler.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

#include "shared/bridge/Foundation.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/windows/Window.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using kx::ns::Handle;

// Posts through the message interface, as bridged code would. Delivery happens within the call, so
// tests compare what was heard on the next line without running an event loop. The object is just
// a number to match on; most tests use made-up handles.
void post(const QString& name, Handle object)
{
    kx::ns::sendMessage(Foundation::NSNotificationCenter_defaultCenter(), "postNotificationName:object:",
                        {name, kx::ns::handleValue(object)});
}

const QString kBounds = QStringLiteral("NSViewBoundsDidChangeNotification");
const QString kFrame = QStringLiteral("NSViewFrameDidChangeNotification");

class NSViewNotificationsHandlerTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The window is left hidden on purpose. Tests add their handlers first and show it
        // afterwards, because showing is what gives a handler its observer.
        m_window = std::make_shared<kx::ui::Window>();
    }

    // The window owns the handler, so the returned pointer is good for as long as the window keeps
    // it. Passing null leaves the event without a listener. The list is written through a plain
    // pointer, so it must still exist whenever something is posted.
    NSViewNotificationsHandler* addHandler(QStringList* heard)
    {
        auto* handler = m_window->addControl(std::make_unique<NSViewNotificationsHandler>());
        if (heard) {
            handler->notificationArrived.attach([heard](NSViewNotificationsHandler&, const QString& name, std::int64_t object,
                                                        const QVariantMap& note) {
                // The object reaches the listener twice, as an argument and inside the
                // notification. A disagreement adds a suffix to the recorded text, so an ordinary
                // comparison of the list fails without a separate check.
                const bool same = kx::ns::handleFromValue(note.value(QStringLiteral("object"))) == Handle(object);
                *heard << QStringLiteral("%1 %2%3").arg(name).arg(object).arg(same ? "" : " (mismatch)");
            });
        }
        return handler;
    }

    std::shared_ptr<kx::ui::Window> m_window;
};

TEST_F(NSViewNotificationsHandlerTest, HandlersShareClassAndMapEachWithItsOwnObserver)
{
    // The observer class is made once for the process: "not yet made" holds
    // only in a process of its own, whichever tests ran before this one.
    if (kxtest::ranAgainWith({}))
        return;
    QStringList heardA, heardB;
    auto* a = addHandler(&heardA);
    auto* b = addHandler(&heardB);
    EXPECT_EQ(NSViewNotificationsHandler::observerClass(), nullptr);
    // Adding the two handlers has made no class yet; showing the window does. That is why the null
    // check comes before this line and the others after it.
    m_window->Show();

    const kx::ns::Class* cls = NSViewNotificationsHandler::observerClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(kx::ns::Class::named(QStringLiteral("TWViewNotificationClass")), cls);
    EXPECT_EQ(cls->ownSelectors(), QList<QByteArray>{"receivedMessage:"});
    EXPECT_EQ(cls->instanceMethod("receivedMessage:")->types, QByteArray("v@:@"));
    ASSERT_NE(a->myObserver(), 0);
    ASSERT_NE(b->myObserver(), 0);
    EXPECT_NE(a->myObserver(), b->myObserver());
    // The observers are separate instances of one class, so a notification has to be traced back
    // to its handler through the shared map and not through the class.
    EXPECT_EQ(kx::ns::NativeHandles::classOf(static_cast<Handle>(a->myObserver())), cls);
    ASSERT_NE(NSViewNotificationsHandler::forwardingMap(), nullptr);

    // Handles are recorded in decimal: 0x1000 appears as 4096 and 0x2000 as 8192.
    a->addNotificationForObject(kBounds, 0x1000);
    b->addNotificationForObject(kBounds, 0x2000);
    // Posted in the reverse order of registration, so a delivery that went by position instead of
    // by object would land in the wrong list.
    post(kBounds, 0x2000);
    post(kBounds, 0x1000);
    post(kBounds, 0x3000);   // nobody's
    EXPECT_EQ(heardA, QStringList{kBounds + QStringLiteral(" 4096")});
    EXPECT_EQ(heardB, QStringList{kBounds + QStringLiteral(" 8192")});
}

TEST_F(NSViewNotificationsHandlerTest, TwoNamesForOneObjectAndTheSameObservationTwice)
{
    QStringList heard;
    auto* handler = addHandler(&heard);
    m_window->Show();
    handler->addNotificationForObject(kBounds, 0x1000);
    handler->addNotificationForObject(kFrame, 0x1000);
    const auto& entries = NSViewNotificationsHandler::forwardingMap()->map();
    // The map is shared by the whole process, so an exact count of two also requires that handlers
    // of earlier tests have taken their entries out.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].handle, 0x1000);
    EXPECT_EQ(entries[1].handle, 0x1000);

    // Both entries carry the same handle, yet one line is heard: the name has to match as well as
    // the object.
    post(kFrame, 0x1000);
    EXPECT_EQ(heard, QStringList{kFrame + QStringLiteral(" 4096")});

    // Observed twice, delivered twice.
    heard.clear();
    // Adding an observation does not check for an equal one. The first registration for this name
    // and object still stands, so the single post below is heard twice; callers who want one event
    // must register once.
    handler->addNotificationForObject(kBounds, 0x1000);
    post(kBounds, 0x1000);
    EXPECT_EQ(heard, (QStringList{kBounds + QStringLiteral(" 4096"), kBounds + QStringLiteral(" 4096")}));
}

TEST_F(NSViewNotificationsHandlerTest, AfterCloseNothingIsHeardAndTheObserverIsGone)
{
    QStringList heardClosing, heardStaying;
    auto* closing = addHandler(&heardClosing);
    auto* staying = addHandler(&heardStaying);
    m_window->Show();
    closing->addNotificationForObject(kBounds, 0x1000);
    closing->addNotificationForObject(kFrame, 0x1000);
    staying->addNotificationForObject(kBounds, 0x2000);
    // Saved before closing, so that the runtime can still be asked about the observer once the
    // handler has let go of it.
    const auto observer = static_cast<Handle>(closing->myObserver());
    kx::ns::NotificationCenter* centre = kx::ns::NotificationCenter::defaultCenter();
    // The centre may hold observers from elsewhere, so the count is compared with this value and
    // not with a fixed number.
    const int observing = centre->observerCount();

    closing->Close();
    // One registration is removed for each name observed by the closing handler, two in all. The
    // third, held by the staying handler, must survive although both handlers share a class and a
    // map.
    EXPECT_EQ(centre->observerCount(), observing - 2);
    const auto& entries = NSViewNotificationsHandler::forwardingMap()->map();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].handle, 0x2000);
    // Taken out of the centre, then released.
    EXPECT_EQ(kx::ns::NativeHandles::classOf(observer), nullptr);
    post(kBounds, 0x1000);
    post(kFrame, 0x1000);
    // This one still has to arrive. Without it, the silence of the closed handler could equally
    // mean that the centre had stopped delivering altogether.
    post(kBounds, 0x2000);
    EXPECT_TRUE(heardClosing.isEmpty());
    EXPECT_EQ(heardStaying, QStringList{kBounds + QStringLiteral(" 8192")});
}

TEST_F(NSViewNotificationsHandlerTest, ScrollingAnObservedClipViewRaisesBoundsChanges)
{
    kx::ui::appkit::install();
    QStringList heard;
    QList<QVariantMap> notes;
    auto* handler = addHandler(&heard);
    // Removes the listener attached by addHandler, which would otherwise write a second line for
    // every notification. The replacement also keeps the notification itself for the check at the
    // end.
    handler->notificationArrived.detach();
    handler->notificationArrived.attach([&](NSViewNotificationsHandler&, const QString& name, std::int64_t object, const QVariantMap& note) {
        heard << QStringLiteral("%1 %2").arg(name).arg(object);
        notes << note;
    });
    auto area = std::make_unique<kx::ui::TextArea>();
    // An 80-point-high area holding 200 lines has plenty to scroll. With text that fitted, the
    // scroll bar's maximum would be 0, half of it would be 0 too, and setting that value would
    // change nothing.
    area->setFrame(10, 10, 200, 80);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    area->setText(lines.join(QLatin1Char('\n')));
    auto* text = m_window->addControl(std::move(area));
    m_window->Show();

    const Handle clip = kx::ns::handleFromValue(kx::ns::sendMessage(text->handle(), "contentView"));
    ASSERT_NE(clip, 0u);
    // Posting is switched on explicitly, so the test does not depend on the view's default.
    kx::ns::sendMessage(clip, "setPostsBoundsChangedNotifications:", {true});
    handler->addNotificationForObject(kBounds, static_cast<std::int64_t>(clip));

    auto* scroll = qobject_cast<QAbstractScrollArea*>(text->widget());
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    // Scrolling once may raise more than one bounds change, so the test asks for at least one and
    // examines the first. Asserting here also keeps first() from being called on an empty list.
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_EQ(heard.first(), kBounds + QLatin1Char(' ') + QString::number(clip));
    EXPECT_EQ(notes.first().value(QStringLiteral("name")).toString(), kBounds);
}

TEST_F(NSViewNotificationsHandlerTest, UnhandledEventIsSilentAndAThrowingOwnerReachesTheApplication)
{
    // Created before anything is posted, so there is an application with a listener by the time
    // the owner throws.
    kx::ui::Application app;
    QStringList errors;
    app.UnhandledException.attach([&](kx::ui::Application&, const kx::RuntimeException& error) {
        errors << error.message();
        return true;
    });
    auto* silent = addHandler(nullptr);
    auto* throwing = addHandler(nullptr);
    throwing->notificationArrived.attach([](NSViewNotificationsHandler&, const QString&, std::int64_t, const QVariantMap&) {
        throw kx::RuntimeException(QStringLiteral("owner failed"));
    });
    m_window->Show();
    silent->addNotificationForObject(kBounds, 0x1000);
    throwing->addNotificationForObject(kBounds, 0x2000);
    post(kBounds, 0x1000);
    // The listener throws, but this call returns normally: the exception is caught on the way out
    // and given to the application, so whoever posts does not have to guard against failing
    // listeners. The single error also shows that the unattached handler raised none.
    post(kBounds, 0x2000);
    EXPECT_EQ(errors, QStringList{QStringLiteral("owner failed")});
}

} // namespace
