// The application object: the event boundary, start-up, open and close
// order, and quitting.
#include "platform/core/CallLater.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Thread.h"
#include "platform/core/Timer.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/windows/Window.h"
#include "tests/support/FreedWindow.h"
#include "tests/support/GuiFixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

using kx::ui::Application;
using kx::ui::Control;
using kx::ui::Window;

class ApplicationTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Application::setTerminateHook([this](int code) { exitCodes << code; });
        m_app.UnhandledException.attach([this](Application&, const kx::RuntimeException& error) {
            unhandled << error.message();
            return handleUnhandled;
        });
    }
    void TearDown() override
    {
        Application::setTerminateHook(nullptr);
        GuiTest::TearDown();
    }

    Application m_app;
    QStringList unhandled;
    QList<int> exitCodes;
    bool handleUnhandled = true;
};

// A control class that handles MouseDown itself and seals the slot.
class Pad : public Control {
public:
    Pad() { MouseDown.seal(); }
    int presses = 0;
    bool Event_MouseDown(int, int) override
    {
        ++presses;
        return true;
    }
};

TEST_F(ApplicationTest, ControlEventsAttachSealAndDetach)
{
    Pad pad;
    EXPECT_TRUE(pad.isEventImplemented(QStringLiteral("mousedown")));
    EXPECT_THROW(pad.MouseDown.attach([](Control&, int, int) { return false; }), kx::ui::EventHandlerException);
    EXPECT_FALSE(pad.isEventImplemented(QStringLiteral("Closing")));
    pad.Closing.attach([](Control&) {});
    EXPECT_TRUE(pad.isEventImplemented(QStringLiteral("Closing"))) << "Close is also called Closing";
    pad.Closing.detach();
    EXPECT_FALSE(pad.isEventImplemented(QStringLiteral("Close")));
    EXPECT_FALSE(pad.KeyDown.raise(pad, QStringLiteral("a"))) << "unhandled: the default answer";
}

TEST_F(ApplicationTest, ExceptionFromTheLoopReachesUnhandledException)
{
    kx::ManualClock clock;
    kx::Clock::install(&clock);
    kx::Timer timer;
    timer.setPeriod(100);
    timer.setAction([] { throw kx::IOException(QStringLiteral("timer failed")); });
    timer.setMode(kx::Timer::Mode::Single);
    kx::callLater(50, [] { throw std::runtime_error("deferred call failed"); });
    clock.advanceMilliseconds(200);
    kx::Clock::install(nullptr);
    EXPECT_EQ(unhandled, (QStringList{QStringLiteral("deferred call failed"), QStringLiteral("timer failed")}));
    EXPECT_TRUE(exitCodes.isEmpty()) << "handled: the program goes on";

    // A thread's update, delivered on the main thread.
    kx::Thread thread;
    thread.setRun([](kx::Thread& self) { self.addUserInterfaceUpdate(kx::Dictionary()); });
    QObject::connect(&thread, &kx::Thread::userInterfaceUpdate, [](const kx::Dictionary&) { throw kx::KeyNotFoundException(QStringLiteral("update failed")); });
    bool finished = false;
    QObject::connect(&thread, &kx::Thread::finished, [&] { finished = true; });
    ASSERT_TRUE(thread.start());
    thread.wait();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(unhandled.last(), QStringLiteral("update failed"));

    // Input: a press on a control whose handler throws.
    auto window = std::make_shared<Window>();
    Control* control = window->addControl(std::make_unique<Control>());
    control->setFrame(0, 0, 50, 50);
    control->MouseDown.attach([](Control&, int, int) -> bool { throw kx::NilObjectException(QStringLiteral("pressed nothing")); });
    window->Show();
    QTest::mouseClick(control->widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(unhandled.last(), QStringLiteral("pressed nothing"));
}

TEST_F(ApplicationTest, UnhandledExceptionAnsweringFalseEndsTheProgram)
{
    handleUnhandled = false;
    Application::atBoundary([] { throw kx::IOException(QStringLiteral("fatal")); });
    EXPECT_EQ(exitCodes, QList<int>{1});

    // A handler that itself fails handles nothing either.
    m_app.UnhandledException.detach();
    m_app.UnhandledException.attach([](Application&, const kx::RuntimeException&) -> bool { throw std::logic_error("again"); });
    Application::atBoundary([] { throw std::runtime_error("first"); });
    EXPECT_EQ(exitCodes, (QList<int>{1, 1}));
}

TEST_F(ApplicationTest, EventRaisedByCodeLetsTheExceptionReachThatCode)
{
    auto window = std::make_shared<Window>();
    Control* first = window->addControl(std::make_unique<Control>());
    Control* control = window->addControl(std::make_unique<Control>());
    first->widget()->setFocusPolicy(Qt::StrongFocus);
    control->widget()->setFocusPolicy(Qt::StrongFocus);
    window->Show();
    QApplication::setActiveWindow(window->widget());
    first->SetFocus();
    ASSERT_TRUE(first->hasFocus());
    control->GotFocus.attach([](Control&) { throw kx::TypeMismatchException(QStringLiteral("focus refused")); });

    // Qt delivers the focus event inside SetFocus; the exception comes out of SetFocus.
    try {
        control->SetFocus();
        ADD_FAILURE() << "SetFocus should have thrown";
    } catch (const kx::TypeMismatchException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("focus refused"));
    }
    EXPECT_TRUE(unhandled.isEmpty());

    // A handler's exception raised from code inside another handler reaches that handler.
    window->ContentsChanged.attach([](Window&) { throw kx::IOException(QStringLiteral("from code")); });
    bool caught = false;
    kx::ManualClock clock;
    kx::Clock::install(&clock);
    kx::callLater(0, [&] {
        try {
            window->setContentsChanged(true);
        } catch (const kx::IOException&) {
            caught = true;
        }
    });
    clock.advance(0);
    kx::Clock::install(nullptr);
    EXPECT_TRUE(caught);
    EXPECT_TRUE(unhandled.isEmpty());
}

TEST_F(ApplicationTest, CloseHandlersThatFailLeaveNothingHalfClosed)
{
    auto window = std::make_shared<Window>();
    Control* a = window->addControl(std::make_unique<Control>());
    Control* b = window->addControl(std::make_unique<Control>());
    window->Closing.attach([](Window&) { throw kx::IOException(QStringLiteral("window close failed")); });
    a->Closing.attach([](Control&) { throw kx::IOException(QStringLiteral("control close failed")); });
    bool bClosed = false;
    b->Closing.attach([&](Control&) { bClosed = true; });
    window->Show();
    const kx::ns::Handle handle = window->handle();
    try {
        window->Close();
        ADD_FAILURE() << "the Close handler's exception reaches the code that closed";
    } catch (const kx::IOException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("window close failed")) << "the first one";
    }
    EXPECT_TRUE(window->isClosed());
    EXPECT_TRUE(bClosed);
    EXPECT_FALSE(kx::ns::NativeHandles::classOf(handle));
    EXPECT_EQ(Window::windowCount(), 0);
}

TEST_F(ApplicationTest, ModalLoopOpenedFromCodeIsABoundaryOfItsOwn)
{
    auto dialog = std::make_shared<Window>(Window::Type::MovableModal);
    kx::callLater(0, [] { throw kx::IOException(QStringLiteral("inside the loop")); });
    kx::callLater(0, [&] { dialog->Close(); });
    // The deferred calls above play the user inside the loop; the script has nothing left to do.
    interaction().whenModal([](QWidget*) {});
    // Code that may make Qt deliver events at once runs the modal window.
    EXPECT_NO_THROW(Application::fromCode([&] { dialog->ShowModal(); }));
    EXPECT_EQ(unhandled, QStringList{QStringLiteral("inside the loop")});
    EXPECT_TRUE(dialog->isClosed());
}

// Records the order of Open and Close events by name.
struct Recorder {
    QStringList log;
    void watch(Control& control, const QString& name)
    {
        control.setName(name);
        control.Open.attach([this, name](Control& c) {
            log << QStringLiteral("open ") + name;
            EXPECT_TRUE(c.widget()) << "opened with its widget";
        });
        control.Closing.attach([this, name](Control& c) {
            log << QStringLiteral("close ") + name;
            EXPECT_NE(c.handle(), 0u) << "closed with its widget";
        });
    }
};

TEST_F(ApplicationTest, ControlsOpenBeforeTheirContainerAndCloseAfterTheWindow)
{
    Recorder recorder;
    auto window = std::make_shared<Window>();
    Control* a = window->addControl(std::make_unique<Control>());
    recorder.watch(*a, QStringLiteral("a"));
    auto* container = new kx::ui::ContainerControl;
    recorder.watch(*container, QStringLiteral("container"));
    Control* inner = container->addControl(std::make_unique<Control>());
    recorder.watch(*inner, QStringLiteral("inner"));
    container->EmbedWithin(*window, 0, 0, 100, 100);
    Control* b = window->addControl(std::make_unique<Control>());
    recorder.watch(*b, QStringLiteral("b"));
    // A control without a widget opens and closes in its turn all the same.
    Control* helper = window->addControl(std::make_unique<kx::ui::NonVisualControl>());
    helper->setName(QStringLiteral("helper"));
    helper->Open.attach([&](Control& c) {
        recorder.log << QStringLiteral("open helper");
        EXPECT_EQ(c.handle(), 0u);
    });
    helper->Closing.attach([&](Control&) { recorder.log << QStringLiteral("close helper"); });
    window->Open.attach([&](Window&) { recorder.log << QStringLiteral("open window"); });
    QList<kx::ns::Handle> handlesAtClose;
    window->Closing.attach([&](Window& w) {
        recorder.log << QStringLiteral("close window");
        for (Control* control : w.allControls())
            handlesAtClose << control->handle();
    });

    window->Show();
    EXPECT_EQ(recorder.log, (QStringList{QStringLiteral("open a"), QStringLiteral("open inner"), QStringLiteral("open container"),
                                         QStringLiteral("open b"), QStringLiteral("open helper"), QStringLiteral("open window")}));
    // A control added to an open window opens at once.
    recorder.log.clear();
    auto late = std::make_unique<Control>();
    recorder.watch(*late, QStringLiteral("late"));
    window->addControl(std::move(late));
    EXPECT_EQ(recorder.log, QStringList{QStringLiteral("open late")});

    recorder.log.clear();
    ASSERT_TRUE(window->Close());
    EXPECT_EQ(recorder.log, (QStringList{QStringLiteral("close window"), QStringLiteral("close a"), QStringLiteral("close container"),
                                         QStringLiteral("close inner"), QStringLiteral("close b"), QStringLiteral("close helper"),
                                         QStringLiteral("close late")}));
    handlesAtClose.removeAll(0); // the helper has none
    EXPECT_EQ(handlesAtClose.size(), 5) << "nothing is destroyed before the last Close";
}

TEST_F(ApplicationTest, CancelCloseKeepsTheWindowOpen)
{
    auto window = std::make_shared<Window>();
    QList<bool> asked;
    bool cancel = true;
    window->CancelClose.attach([&](Window&, bool appQuitting) {
        asked << appQuitting;
        return cancel;
    });
    window->Show();
    EXPECT_FALSE(window->Close());
    EXPECT_TRUE(window->isOpen());
    // The title bar's close button goes the same way.
    window->widget()->close();
    EXPECT_TRUE(window->isOpen());
    cancel = false;
    window->widget()->close();
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(asked, (QList<bool>{false, false, false}));
}

TEST_F(ApplicationTest, QuitAsksTheApplicationThenEveryWindow)
{
    QStringList log;
    bool appCancels = true;
    m_app.CancelClose.attach([&](Application&) {
        log << QStringLiteral("app");
        return appCancels;
    });
    auto back = std::make_shared<Window>();
    auto front = std::make_shared<Window>();
    bool frontCancels = false;
    back->CancelClose.attach([&](Window&, bool quitting) {
        log << QStringLiteral("back %1").arg(quitting);
        return false;
    });
    front->CancelClose.attach([&](Window&, bool quitting) {
        log << QStringLiteral("front %1").arg(quitting);
        return frontCancels;
    });
    back->Closing.attach([&](Window&) { log << QStringLiteral("close back"); });
    front->Closing.attach([&](Window&) { log << QStringLiteral("close front"); });
    back->Show();
    front->Show();
    ASSERT_EQ(Window::frontmost(), front.get());

    EXPECT_FALSE(m_app.quit());
    EXPECT_EQ(log, QStringList{QStringLiteral("app")}) << "the application's CancelClose comes before any window's";
    EXPECT_EQ(Window::windowCount(), 2);

    appCancels = false;
    frontCancels = true;
    log.clear();
    EXPECT_FALSE(m_app.quit());
    EXPECT_EQ(log, (QStringList{QStringLiteral("app"), QStringLiteral("front 1")}));
    EXPECT_EQ(Window::windowCount(), 2);

    frontCancels = false;
    log.clear();
    EXPECT_TRUE(m_app.quit());
    EXPECT_EQ(log, (QStringList{QStringLiteral("app"), QStringLiteral("front 1"), QStringLiteral("close front"), QStringLiteral("back 1"),
                                QStringLiteral("close back")}));
    EXPECT_EQ(Window::windowCount(), 0);
}

// A window's question during the quit runs a loop of its own; a window that
// closes and goes in that loop (a document takes the windows it owns with it)
// is passed over, and those after it are still asked and closed.
TEST_F(ApplicationTest, QuitPassesOverWindowsThatWentDuringAQuestion)
{
    QStringList log;
    std::shared_ptr<Window> back(new kxtest::FreedWindow<Window>());
    std::shared_ptr<Window> middle(new kxtest::FreedWindow<Window>());
    auto front = std::make_shared<Window>();
    const std::weak_ptr<Window> middleGone = middle;
    front->CancelClose.attach([&](Window&, bool) {
        log << QStringLiteral("front asks");
        // The question's loop: the middle window closes and is released.
        middle->Close();
        middle.reset();
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(middleGone.expired()) << "the closed window went inside the question's loop";
        return false;
    });
    middle->CancelClose.attach([&](Window&, bool) {
        log << QStringLiteral("middle asks");
        return false;
    });
    back->CancelClose.attach([&](Window&, bool) {
        log << QStringLiteral("back asks");
        return false;
    });
    back->Show();
    middle->Show();
    front->Show();
    back.reset();

    EXPECT_TRUE(m_app.quit());
    // The middle window was asked once, by its own close.
    EXPECT_EQ(log, (QStringList{QStringLiteral("front asks"), QStringLiteral("middle asks"), QStringLiteral("back asks")}));
    EXPECT_EQ(Window::windowCount(), 0);
}

// A failure while quitting is reported and ends that quit: the program is not
// left believing it quits, and the next Quit starts afresh. (A finished quit
// stays finished, so each case has an application of its own.)
class FailedQuitTest : public ApplicationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FailedQuitTest, IsReportedAndOver)
{
    const bool inTheApplication = GetParam();
    bool fail = true;
    int stopped = 0;
    int finished = 0;
    m_app.CancelClose.attach([&](Application&) {
        if (inTheApplication && fail)
            throw kx::RuntimeException(QStringLiteral("the quit failed"));
        return false;
    });
    m_app.QuitStopped.attach([&](Application&) { ++stopped; });
    m_app.QuitFinished.attach([&](Application&) { ++finished; });
    auto window = std::make_shared<Window>();
    window->CancelClose.attach([&](Window&, bool) -> bool {
        if (!inTheApplication && fail)
            throw kx::RuntimeException(QStringLiteral("the quit failed"));
        return false;
    });
    window->Show();

    EXPECT_FALSE(m_app.quit());
    EXPECT_EQ(unhandled, QStringList{QStringLiteral("the quit failed")});
    EXPECT_FALSE(m_app.isQuitting());
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(window->isOpen());

    fail = false;
    EXPECT_TRUE(m_app.quit()) << "a later Quit is not swallowed";
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(finished, 1);
}

INSTANTIATE_TEST_SUITE_P(InTheApplicationOrAWindow, FailedQuitTest, ::testing::Bool());

// The last window's close, by its title bar or by a command, goes through the
// program's quit; a window that gives way to another in the same step does
// not end the program.
class LastWindowTest : public ApplicationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LastWindowTest, ClosingItQuitsThroughTheQuit)
{
    const bool byTitleBar = GetParam();
    const auto close = [byTitleBar](Window& window) {
        if (byTitleBar)
            window.widget()->close();
        else
            window.Close();
    };
    QStringList log;
    m_app.CancelClose.attach([&](Application&) {
        log << QStringLiteral("quit sequence");
        return false;
    });
    m_app.QuitFinished.attach([&](Application&) { log << QStringLiteral("quit finished"); });
    std::shared_ptr<Window> second;
    m_app.NewDocument.attach([&](Application&) {
        auto first = std::make_shared<Window>();
        first->Show();
        kx::callLater(0, [&, first] {
            // Gives way to a second window: the program goes on.
            second = std::make_shared<Window>();
            close(*first);
            second->Show();
            kx::callLater(0, [&] {
                log << QStringLiteral("still running");
                close(*second);
            });
        });
    });
    // A loop nothing ends fails the test rather than hanging it.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(m_app.run({}), 0);
    EXPECT_EQ(log, (QStringList{QStringLiteral("still running"), QStringLiteral("quit sequence"),
                                QStringLiteral("quit finished")}));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isClosed());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed()) << "the toolkit's own quit would pass the program's by";
}

INSTANTIATE_TEST_SUITE_P(ByTitleBarOrCommand, LastWindowTest, ::testing::Bool());

TEST_F(ApplicationTest, RunOpensThenHandsOnTheDocuments)
{
    QStringList log;
    m_app.Open.attach([&](Application&) { log << QStringLiteral("open"); });
    m_app.NewDocument.attach([&](Application&) { log << QStringLiteral("new"); });
    m_app.OpenDocument.attach([&](Application&, const kx::FileItem& file) { log << file.nativePath(); });
    // The loop ends from inside, as a program's quit would.
    kx::callLater(0, [&] { m_app.quit(); });
    EXPECT_EQ(m_app.run({QStringLiteral("/tmp/a.kx4"), QStringLiteral("-psn_0_1"), QStringLiteral("/tmp/b.kx4")}), 0);
    EXPECT_EQ(log, (QStringList{QStringLiteral("open"), QStringLiteral("/tmp/a.kx4"), QStringLiteral("/tmp/b.kx4")}));

    log.clear();
    m_app.handleArguments({});
    EXPECT_EQ(log, QStringList{QStringLiteral("new")});
}

// A window closed by the quit is gone, widgets and all, when run returns:
// a release still queued then would be destroyed inside the application
// object's teardown, with the posted events' lock held, and the window's
// widgets taking their own posted events away would wait on it for good.
class QuitReleaseTest : public ApplicationTest {
protected:
    void expectGoneWhenRunReturns()
    {
        auto window = std::make_shared<Window>();
        window->addControl(std::make_unique<kx::ui::ContainerControl>());
        window->Show();
        const std::weak_ptr<Window> watched = window;
        const QPointer<QWidget> widget = window->widget();
        window.reset();
        ASSERT_FALSE(watched.expired()) << "an open window keeps itself";
        EXPECT_EQ(m_app.run({}), 0);
        EXPECT_TRUE(watched.expired()) << "the quit's window waits for a loop that has ended";
        EXPECT_TRUE(widget.isNull()) << "the window's widget waits for a loop that has ended";
    }
};

TEST_F(QuitReleaseTest, AQuitFromTheLoop)
{
    kx::callLater(0, [&] { m_app.quit(); });
    expectGoneWhenRunReturns();
}

TEST_F(QuitReleaseTest, AQuitBeforeTheLoop)
{
    m_app.NewDocument.attach([&](Application&) { m_app.quit(); });
    expectGoneWhenRunReturns();
}

} // namespace
