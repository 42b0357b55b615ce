// Window delegates: the methods put into the framework's window classes, what
// they forward to a registered window, and what they answer without one.
#include "app/core/appkit/NSWindowDelegates.h"

#include "tests/app/core/appkit/LogCapture.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/windows/Window.h"

#include <QCoreApplication>
#include <QRectF>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using kx::ns::Class;

// A window that is its own delegate. Every operation is recorded as text, and the sheet and
// options questions can also be given a function that edits the proposed value, or throws, so one
// class serves all the tests.
class DelegateWindow : public kx::ui::Window, public NSWindowDelegates::NSWindowDelegate {
public:
    QStringList calls;
    // Works on the proposed value in place. Left empty, the question is still recorded but the
    // value goes back unchanged; the same holds for the options function below.
    std::function<void(Foundation::NSRect&)> sheetRect;
    std::function<void(std::uint64_t&)> options;

    std::weak_ptr<NSWindowDelegate> asDelegate()
    {
        // Shares the window's existing ownership while pointing at its delegate base. A new
        // shared_ptr made from this alone would start a second count and delete the window twice.
        // The result is returned as a weak pointer, so registering does not keep the window alive,
        // and the window must already be held by a shared_ptr or the delegate is expired at once.
        return std::shared_ptr<NSWindowDelegate>(guard().lock(), this);
    }

    void record(const char* operation, std::int64_t window)
    {
        // Handles differ from run to run, so the text says whether the window passed in was this
        // one. A callback forwarded for the wrong window shows up as "other".
        calls << QStringLiteral("%1 %2").arg(QLatin1String(operation)).arg(window == std::int64_t(handle()) ? "self" : "other");
    }
    void NSWindow_didChangeOcclusionState(std::int64_t w) override { record("occlusion", w); }
    void NSWindow_didChangeScreen(std::int64_t w) override { record("screen", w); }
    void NSWindow_willEnterFullScreen(std::int64_t w) override { record("enterFullScreen", w); }
    void NSWindow_willExitFullScreen(std::int64_t w) override { record("exitFullScreen", w); }
    void NSWindow_willMove(std::int64_t w) override { record("move", w); }
    void NSWindow_willStartLiveResize(std::int64_t w) override { record("liveResize", w); }
    void NSWindow_willPositionSheetUsingRect(std::int64_t w, std::int64_t, Foundation::NSRect& rect) override
    {
        record("sheet", w);
        // Recording comes before the edit, so the call is kept even when the function throws.
        if (sheetRect)
            sheetRect(rect);
    }
    void NSWindow_willUseFullScreenPresentationOptions(std::int64_t w, std::uint64_t& value) override
    {
        record("options", w);
        if (options)
            options(value);
    }
    void NSWindow_newWindowForTab(std::int64_t w) override { record("newTab", w); }
};

// Builds the two entries that the tests' notifications carry, a name and the window's handle,
// without going through a notification centre.
QVariantMap notification(const QString& name, kx::ns::Handle window)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("object"), kx::ns::handleValue(window)}};
}

class NSWindowDelegatesTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The map is the process's: entries of earlier tests' windows outlive
        // them, and a new window can take a gone one's handle.
        if (auto* map = NSWindowDelegates::forwardingMap())
            map->unregisterViaWeakRef(nullptr);
    }
    // The window is shown before it is returned, and the caller receives the shared ownership that
    // asDelegate() depends on.
    std::shared_ptr<DelegateWindow> openWindow()
    {
        auto window = std::make_shared<DelegateWindow>();
        window->Show();
        return window;
    }
    QVariant send(const kx::ui::Window& window, const char* selector, const QVariantList& arguments)
    {
        // The message goes to the window's controller, since that is the class which receives the
        // installed methods. The window's own handle travels in the arguments instead.
        return kx::ns::sendMessage(window.controllerHandle(), selector, arguments);
    }
};

TEST_F(NSWindowDelegatesTest, InitInstallsTheControllerMethodsOnceAndNoTabbingWithoutIt)
{
    // What init installs stays for the process: "not yet installed" holds
    // only in a process of its own, whichever tests ran before this one.
    if (kxtest::ranAgainWith({}))
        return;
    // Makes the framework's classes available without init(), so that the state before
    // installation can be examined.
    kx::ui::native::registerClasses();
    const Class* controller = Class::named(QStringLiteral("RDOWindowController"));
    const Class* window = Class::named(QStringLiteral("RDOWindow"));
    ASSERT_TRUE(controller && window);
    EXPECT_FALSE(NSWindowDelegates::hacked());
    EXPECT_EQ(NSWindowDelegates::forwardingMap(), nullptr);

    NSWindowDelegates::init();
    EXPECT_TRUE(NSWindowDelegates::hacked());
    const QList<QByteArray> installed{"window:willPositionSheet:usingRect:", "window:willUseFullScreenPresentationOptions:",
                                      "windowDidChangeOcclusionState:", "windowDidChangeScreen:", "windowWillEnterFullScreen:",
                                      "windowWillExitFullScreen:", "windowWillMove:", "windowWillStartLiveResize:"};
    // Checks that each selector is present instead of comparing whole lists, because the
    // controller class may have methods of its own.
    for (const QByteArray& selector : installed)
        EXPECT_TRUE(controller->ownSelectors().contains(selector)) << selector.constData();
    EXPECT_EQ(controller->instanceMethod("window:willPositionSheet:usingRect:")->types, QByteArray("{NSRect}@:@{NSRect}"));
    // Reading from the left: an unsigned long comes back, then the receiver and the selector, then
    // the window as an object and the proposed options as another unsigned long.
    EXPECT_EQ(controller->instanceMethod("window:willUseFullScreenPresentationOptions:")->types, QByteArray("L@:@L"));
    // No window tabbing here: the tab bar's request is not installed.
    EXPECT_FALSE(window->instancesRespondToSelector("newWindowForTab:"));

    // A second init keeps the map and its entries.
    auto registered = openWindow();
    NSWindowDelegates::registerDelegateForWindow(registered->asDelegate(), *registered);
    NSObjectToRadoMap* map = NSWindowDelegates::forwardingMap();
    NSWindowDelegates::init();
    // Replacing the map here would silently drop windows registered earlier, so both the pointer
    // and the single entry have to survive.
    EXPECT_EQ(NSWindowDelegates::forwardingMap(), map);
    EXPECT_EQ(map->map().size(), 1);
}

TEST_F(NSWindowDelegatesTest, FirstRegistrationInstallsAndNotificationsReachTheWindow)
{
    kxtest::LogCapture log;
    auto window = openWindow();
    // No init() comes first: registering a window is enough to install the methods and create the
    // map.
    NSWindowDelegates::registerDelegateForWindow(window->asDelegate(), *window);
    ASSERT_TRUE(NSWindowDelegates::hacked());

    const struct {
        const char* selector;
        const char* name;
        const char* call;
    } rows[] = {
        {"windowDidChangeOcclusionState:", "NSWindowDidChangeOcclusionStateNotification", "occlusion self"},
        {"windowDidChangeScreen:", "NSWindowDidChangeScreenNotification", "screen self"},
        {"windowWillEnterFullScreen:", "NSWindowWillEnterFullScreenNotification", "enterFullScreen self"},
        {"windowWillExitFullScreen:", "NSWindowWillExitFullScreenNotification", "exitFullScreen self"},
        {"windowWillMove:", "NSWindowWillMoveNotification", "move self"},
        {"windowWillStartLiveResize:", "NSWindowWillStartLiveResizeNotification", "liveResize self"},
        // The name decides, not the selector that carried it.
        {"windowWillMove:", "NSWindowWillStartLiveResizeNotification", "liveResize self"},
    };
    for (const auto& row : rows) {
        // Cleared for each row, so a notification that is forwarded twice fails just as one that
        // goes missing does.
        window->calls.clear();
        send(*window, row.selector, {notification(QLatin1String(row.name), window->handle())});
        EXPECT_EQ(window->calls, QStringList{QLatin1String(row.call)}) << row.selector << " " << row.name;
    }
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(NSWindowDelegatesTest, QtMomentsReachTheDelegateAndTheSheetHangsFromItsRectangle)
{
    // Nothing advances this clock, so both moves below fall at the same moment and count as one
    // burst however slowly the test runs.
    kx::ManualClock clock;
    auto window = openWindow();
    NSWindowDelegates::registerDelegateForWindow(window->asDelegate(), *window);

    // The user moves the window: a burst of moves asks once.
    window->widget()->move(150, 100);
    // Events are run after each move so that the window sees two separate moves. Without this they
    // could reach it as one, and the count below would prove nothing.
    QCoreApplication::processEvents();
    window->widget()->move(160, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->calls.count(QStringLiteral("move self")), 1) << window->calls.join(QLatin1Char(',')).toStdString();

    // The delegate moves the sheet's anchor 40 points down.
    window->calls.clear();
    window->sheetRect = [](Foundation::NSRect& rect) { rect.origin.y = 40; };
    auto sheet = std::make_shared<kx::ui::Window>(kx::ui::Window::Type::Sheet);
    sheet->setWidth(200);
    sheet->setHeight(100);
    // Stays at -1 if the modal callback does not run, which makes the comparison at the end fail.
    int sheetTop = -1;
    // Has to be arranged beforehand, because showing the sheet modally blocks until it is closed.
    // The callback reads the position while the sheet is up and then closes it, which lets the
    // test go on.
    interaction().whenModal([&](QWidget*) {
        sheetTop = sheet->top();
        sheet->Close();
    });
    sheet->ShowModalWithin(*window);
    EXPECT_EQ(window->calls, QStringList{QStringLiteral("sheet self")});
    // The sheet hangs 40 points below the window's top, the y set by the delegate, so the edited
    // rectangle is really used for placement and not merely returned.
    EXPECT_EQ(sheetTop, window->top() + 40);
}

TEST_F(NSWindowDelegatesTest, UnknownNotificationLogsForARegisteredWindowOnly)
{
    kxtest::LogCapture log;
    auto registered = openWindow();
    auto other = openWindow();
    NSWindowDelegates::registerDelegateForWindow(registered->asDelegate(), *registered);
    // Both windows receive the same unrecognised name. The single log line comes from the
    // registered one; a window without a delegate is passed over before its notification name
    // matters.
    send(*registered, "windowWillMove:", {notification(QStringLiteral("NSWindowDidMiniaturizeNotification"), registered->handle())});
    send(*other, "windowWillMove:", {notification(QStringLiteral("NSWindowDidMiniaturizeNotification"), other->handle())});
    EXPECT_TRUE(registered->calls.isEmpty());
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                               "NSWindowDelegates.windowEventWithNotification unhandled notification: \"NSWindowDidMiniaturizeNotification\".")});
}

TEST_F(NSWindowDelegatesTest, SheetRectangleAndOptionsPassThroughTheDelegate)
{
    auto window = openWindow();
    auto bare = openWindow();
    NSWindowDelegates::init();
    NSWindowDelegates::registerDelegateForWindow(window->asDelegate(), *window);
    // The y is deliberately not zero, so a delegate that adds to it shows whether it was handed
    // the real proposal.
    const QRectF proposed(0, 22.5, 600, 0);

    // Without a delegate, and with one that leaves them alone: as proposed.
    EXPECT_EQ(send(*bare, "window:willPositionSheet:usingRect:", {kx::ns::handleValue(bare->handle()), 0, proposed}).toRectF(), proposed);
    // A window without a delegate must get the proposed options back. Answering 0 would strip
    // options that nobody asked to change.
    EXPECT_EQ(send(*bare, "window:willUseFullScreenPresentationOptions:", {kx::ns::handleValue(bare->handle()), 1030}).toULongLong(), 1030u);
    EXPECT_EQ(send(*window, "window:willPositionSheet:usingRect:", {kx::ns::handleValue(window->handle()), 0, proposed}).toRectF(), proposed);
    EXPECT_TRUE(bare->calls.isEmpty());
    EXPECT_EQ(window->calls, QStringList{QStringLiteral("sheet self")});

    // Adds 40 to the proposed 22.5, giving 62.5, and replaces the width of 600 with 300. The x and
    // height are not touched and must come back as they were.
    window->sheetRect = [](Foundation::NSRect& rect) { rect.origin.y += 40; rect.size.width = 300; };
    EXPECT_EQ(send(*window, "window:willPositionSheet:usingRect:", {kx::ns::handleValue(window->handle()), 0, proposed}).toRectF(),
              QRectF(0, 62.5, 300, 0));

    // The full-screen moment asks for options and keeps the delegate's answer.
    window->options = [](std::uint64_t& value) { value |= 1u << 10; };
    window->calls.clear();
    window->toggleFullScreen();
    // The order matters: the delegate hears that full screen is about to begin before it is asked
    // for options.
    EXPECT_EQ(window->calls, (QStringList{QStringLiteral("enterFullScreen self"), QStringLiteral("options self")}));
    EXPECT_EQ(window->fullScreenPresentationOptions().toULongLong(), 1024u);
}

TEST_F(NSWindowDelegatesTest, ThrowingDelegateAnswersZerosAndTheErrorReachesTheApplication)
{
    kx::ui::Application app;
    QStringList errors;
    app.UnhandledException.attach([&](kx::ui::Application&, const kx::RuntimeException& error) {
        errors << error.message();
        return true;
    });
    auto window = openWindow();
    NSWindowDelegates::registerDelegateForWindow(window->asDelegate(), *window);
    window->sheetRect = [](Foundation::NSRect&) { throw kx::RuntimeException(QStringLiteral("sheet failed")); };
    window->options = [](std::uint64_t&) { throw kx::RuntimeException(QStringLiteral("options failed")); };
    // The proposal has no zero in it, so an empty rectangle can be told apart from the proposal
    // being passed through. A delegate that throws is therefore not treated like a missing one,
    // which would have given back 1, 2, 3, 4.
    EXPECT_EQ(send(*window, "window:willPositionSheet:usingRect:", {kx::ns::handleValue(window->handle()), 0, QRectF(1, 2, 3, 4)}).toRectF(),
              QRectF());
    // The same rule for options: 7 goes in and 0 comes out.
    EXPECT_EQ(send(*window, "window:willUseFullScreenPresentationOptions:", {kx::ns::handleValue(window->handle()), 7}).toULongLong(), 0u);
    // Each failure is reported once, in the order of the messages. Neither exception escaped from
    // send(), or the test would have ended there.
    EXPECT_EQ(errors, (QStringList{QStringLiteral("sheet failed"), QStringLiteral("options failed")}));
}

TEST_F(NSWindowDelegatesTest, ClosedWindowIsUnregisteredAndGoneWindowHearsNothing)
{
    kxtest::LogCapture log;
    auto closing = openWindow();
    auto gone = openWindow();
    NSWindowDelegates::registerDelegateForWindow(closing->asDelegate(), *closing);
    NSWindowDelegates::registerDelegateForWindow(gone->asDelegate(), *gone);
    // Taken while the window exists, because the late message and the final lookup need it after
    // the window has gone.
    const kx::ns::Handle goneHandle = gone->handle();

    NSWindowDelegates::unregisterWindow(*closing);
    // The window is still open and its controller still has the installed method; with the map
    // entry gone, there is nobody to forward to.
    send(*closing, "windowWillMove:", {notification(QStringLiteral("NSWindowWillMoveNotification"), closing->handle())});
    EXPECT_TRUE(closing->calls.isEmpty());

    // The program object goes; a late message for its handle reaches nobody.
    std::weak_ptr<kx::ui::Window> watch = gone;
    gone->Close();
    gone.reset();
    // Objects waiting for a deferred delete are not reliably destroyed by processEvents() alone,
    // so those deletions are sent explicitly. The assertion below then confirms that nothing keeps
    // the window alive; otherwise the late message would not be testing a window that has gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(watch.expired());
    // Sent through the controller of the window that is still there, carrying the handle of the
    // one that is not.
    send(*closing, "windowDidChangeOcclusionState:",
         {notification(QStringLiteral("NSWindowDidChangeOcclusionStateNotification"), goneHandle)});
    // A lookup must give null for a window that has gone, not a pointer to a destroyed object.
    EXPECT_EQ(NSWindowDelegates::forwardingMap()->find(static_cast<std::int64_t>(goneHandle)), nullptr);
    // This second removal finds no entry and logs one line, without failing. As the whole log is
    // compared, the first removal and the late message must both have been silent.
    NSWindowDelegates::unregisterWindow(*closing);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("NSObjectToRadoMap.unregister No RadoObject was found for NSObject(")
                                       + QString::number(closing->handle()) + QLatin1Char(')')});
}

} // namespace
