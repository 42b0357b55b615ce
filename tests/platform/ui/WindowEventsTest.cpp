// Windows: Resizing and Resized, activation, size limits, animated frames,
// child windows, the represented file, the wheel, the contextual menu, the
// design properties, placement on the parent's screen, the controller's own
// delegate methods, and the native window and controller methods reached
// through the classes' tables.
#include "platform/core/ManualClock.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/menus/Toolbar.h"
#include "platform/ui/menus/ToolbarButton.h"
#include "platform/ui/windows/Window.h"
#include "tests/support/GuiFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWheelEvent>

namespace {

using kx::ui::Window;

// Every test here runs with a hand-driven clock in place of real time, so waits such as the end of
// a resize burst pass when a test advances m_clock and not by sleeping. The tests make their
// changes in two ways: through the Window's own setters, which stand for the program, and through
// the Qt widget or a sent Qt event, which stands for the user.
class WindowEventsTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        kxtest::GuiTest::SetUp();
        // Installed after the base set-up and before the test body, so each window a test opens
        // already runs on the manual clock.
        kx::Clock::install(&m_clock);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it has to be cleared before
        // the fixture is destroyed. The order mirrors SetUp: the clock goes first, then the base.
        kx::Clock::install(nullptr);
        kxtest::GuiTest::TearDown();
    }
    // Resizes the Qt widget behind the Window's back, which is how a user's drag looks to it;
    // setBounds would count as a change by code. Events are processed before returning, so the
    // handlers have run by the time the caller checks its counters. The size is that of the whole
    // widget, which equals the content's size when the window has no bars.
    void userResize(Window& window, int width, int height)
    {
        window.widget()->resize(width, height);
        QApplication::processEvents();
    }
    kx::ui::Application m_app;
    kx::ManualClock m_clock;
};

TEST_F(WindowEventsTest, ResizingOnEachStepAndResizedOnceAfter)
{
    auto window = std::make_shared<Window>();
    window->setBounds(100, 100, 300, 200);
    int resized = 0, resizing = 0;
    window->Resized.attach([&](Window&) { ++resized; });
    window->Resizing.attach([&](Window&) { ++resizing; });
    window->setWidth(310);
    EXPECT_EQ(resized, 0) << "a design change before it opens";
    window->Show();

    // No clock advance follows: a change by code to an open window raises Resized within the call,
    // and Resizing not at all.
    window->setBounds(100, 100, 320, 220);
    EXPECT_EQ(std::pair(resized, resizing), std::pair(1, 0)) << "by code: once";
    window->setLeft(150);
    EXPECT_EQ(resized, 1) << "a move by code is no resize";

    userResize(*window, 340, 240);
    userResize(*window, 360, 240);
    // This pause falls inside the burst. The next check still finds Resized at 1, so 200 ms of
    // quiet does not end a live resize.
    m_clock.advanceMilliseconds(200);
    userResize(*window, 380, 250);
    EXPECT_EQ(std::pair(resized, resizing), std::pair(1, 3));
    EXPECT_FALSE(window->isClosed());
    EXPECT_TRUE(window->inLiveResize());
    // 250 ms after the last step the burst is over: the three user steps raised Resizing three
    // times and Resized once, taking the counts from (1, 3) to (2, 3).
    m_clock.advanceMilliseconds(250);
    EXPECT_EQ(std::pair(resized, resizing), std::pair(2, 3)) << "once, at the end of the burst";
    EXPECT_FALSE(window->inLiveResize());
    EXPECT_EQ(window->width(), 380);

    // Starts a new burst and closes the window before it ends. The 300 ms that follow are longer
    // than the 250 that ended the burst above, so a pending Resized would have shown up as 3. The
    // shared pointer keeps the closed Window alive meanwhile.
    userResize(*window, 400, 250);
    window->Close();
    m_clock.advanceMilliseconds(300);
    EXPECT_EQ(resized, 2) << "a window that closed during the burst is not told";
}

TEST_F(WindowEventsTest, SizeLimitsHoldForCodeAndUser)
{
    auto window = std::make_shared<Window>();
    window->setMinimumSize(200, 150);
    window->setMaximumSize(500, 400);
    // One size below both limits, one between them and one above both. Each is clamped per side:
    // 100 x 100 becomes 200 x 150, and 900 x 900 becomes 500 x 400.
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{100, 100, 200, 150}, {300, 300, 300, 300}, {900, 900, 500, 400}};
    for (const Case& c : cases) {
        window->setBounds(100, 100, c.width, c.height);
        EXPECT_EQ(std::pair(window->width(), window->height()), std::pair(c.expectedWidth, c.expectedHeight)) << c.width;
    }
    window->setBounds(100, 100, 300, 300);
    // No setBounds follows: raising the minimum above the current 300 x 300 must itself resize the
    // window.
    window->setMinimumSize(350, 320);
    EXPECT_EQ(std::pair(window->width(), window->height()), std::pair(350, 320)) << "a larger minimum grows the window";
    // The new maximum lies above the current 350 x 320, so the size stays. Qt enforces the content
    // widget's own limits during a drag, which is why those are checked as well as the Window's.
    window->setMaximumSize(360, 330);
    window->Show();
    EXPECT_EQ(window->contentWidget()->minimumSize(), QSize(350, 320));
    EXPECT_EQ(window->contentWidget()->maximumSize(), QSize(360, 330)) << "the user is held to them too";
}

TEST_F(WindowEventsTest, HiddenWindowResizedOftenOpensAtItsLastBounds)
{
    // Qt lays out a hidden window only when it shows: the bars above the
    // content must be counted on each resize all the same, not once per call.
    struct Case {
        const char* name;
        bool menuBar, toolbar;
    } cases[] = {{"no bars", false, false}, {"menu bar", true, false}, {"toolbar", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<Window>();
        if (c.menuBar) {
            auto bar = kx::ui::MenuBar::create();
            bar->append(QStringLiteral("&File"));
            window->setMenuBar(bar);
        }
        // Declared outside the if so that an attached toolbar lives until the end of the pass,
        // through Show and the later resize.
        kx::ui::Toolbar toolbar(QStringLiteral("geometryToolbar"));
        if (c.toolbar) {
            toolbar.Append(std::make_unique<kx::ui::ToolbarButton>(QStringLiteral("Process")));
            toolbar.attach(*window);
        }
        // Three different bounds while hidden: a bar height added again on each call would pile up
        // and leave the content or the widget off by a multiple of it. The last call is the one
        // that must hold.
        window->setBounds(40, 60, 500, 300);
        window->setBounds(80, 120, 700, 600);
        window->setBounds(100, 150, 640, 600);
        window->Show();
        QApplication::processEvents();
        EXPECT_EQ(window->contentWidget()->size(), QSize(640, 600));
        EXPECT_EQ(std::pair(window->width(), window->height()), std::pair(640, 600));
        // The content's offset inside the widget is the height of the bars, so the sum is the
        // content's top on the screen. Bars therefore grow upwards from y = 150 and do not push
        // the content down.
        EXPECT_EQ(window->widget()->geometry().top() + window->contentWidget()->geometry().top(), 150)
            << "the content's top is the window's top";
        window->setBounds(100, 150, 640, 500);
        EXPECT_EQ(window->contentWidget()->size(), QSize(640, 500)) << "and once shown";
        window->Close();
    }
}

TEST_F(WindowEventsTest, ActivationRaisesActivateAndDeactivate)
{
    auto first = std::make_shared<Window>();
    auto second = std::make_shared<Window>();
    // Qt tells the two windows in an order of its own: each window's own order counts.
    QStringList firstHeard, secondHeard;
    for (auto* w : {first.get(), second.get()}) {
        // The handlers capture this reference by reference, which binds them to the QStringList
        // outside the loop, so they stay valid after the pass ends.
        QStringList& heard = w == first.get() ? firstHeard : secondHeard;
        w->Activate.attach([&heard](Window&) { heard << QStringLiteral("+"); });
        w->Deactivate.attach([&heard](Window&) { heard << QStringLiteral("-"); });
    }
    first->Show();
    second->Show();
    // Brings both windows to a known state first. What Show and this call raised is then thrown
    // away, so the lists hold just the two switches below.
    QApplication::setActiveWindow(first->widget());
    firstHeard.clear();
    secondHeard.clear();
    QApplication::setActiveWindow(second->widget());
    QApplication::setActiveWindow(first->widget());
    // The first window loses and then regains activation, while the second gains and then loses
    // it.
    EXPECT_EQ(firstHeard, (QStringList{"-", "+"}));
    EXPECT_EQ(secondHeard, (QStringList{"+", "-"}));
    EXPECT_EQ(Window::frontmost(), first.get());
}

TEST_F(WindowEventsTest, FrameRectAnimatedStoresTheEndAtOnce)
{
    auto window = std::make_shared<Window>();
    window->Show();
    const QRectF target(200, 150, 420, 328);
    // Under the manual clock nothing waits for an animation: the widget is there at once.
    window->setFrameRect(target, true);
    // The frame is 28 taller than the content, all of it on top: 150 + 28 = 178 for the content's
    // top, and 328 - 28 = 300 for its height.
    EXPECT_EQ(window->frameRect(), target);
    EXPECT_EQ(window->contentRect(), QRectF(200, 178, 420, 300));
    EXPECT_EQ(window->contentWidget()->size(), QSize(420, 300));
}

TEST_F(WindowEventsTest, ChildWindowsAndTheRepresentedFile)
{
    auto parent = std::make_shared<Window>();
    auto other = std::make_shared<Window>();
    auto child = std::make_shared<Window>();
    // Adding the same child twice leaves one entry, and adding a window to itself is ignored.
    parent->addChildWindow(child.get());
    parent->addChildWindow(child.get());
    parent->addChildWindow(parent.get());
    EXPECT_EQ(parent->childWindows(), QList<Window*>{child.get()}) << "once, and never itself";
    EXPECT_EQ(child->parentWindow(), parent.get());
    // Moving the child must change both sides: the old parent's list loses it and parentWindow
    // names the new one.
    other->addChildWindow(child.get());
    EXPECT_TRUE(parent->childWindows().isEmpty()) << "a child has one parent";
    EXPECT_EQ(child->parentWindow(), other.get());
    other->Show();
    child->Show();
    child->Close();
    EXPECT_TRUE(other->childWindows().isEmpty()) << "a closed child leaves its parent";
    EXPECT_EQ(child->parentWindow(), nullptr);

    parent->setRepresentedFile(QStringLiteral("/tmp/Some App.app"));
    EXPECT_EQ(parent->representedFile(), QStringLiteral("/tmp/Some App.app"));
    EXPECT_EQ(parent->widget()->windowFilePath(), QStringLiteral("/tmp/Some App.app"));
}

TEST_F(WindowEventsTest, WheelReachesTheWindowInLines)
{
    auto window = std::make_shared<Window>();
    window->Show();
    QList<QList<int>> heard;
    bool consume = true;
    window->MouseWheel.attach([&](Window&, int x, int y, int dx, int dy) {
        heard << QList<int>{x, y, dx, dy};
        return consume;
    });
    // Qt reports 120 units per wheel notch, and the handler gets lines with the sign turned: -240
    // down gives 2, and 120 across gives -1. The position is in the content's coordinates.
    const struct {
        QPoint angle;
        QList<int> expected;
    } cases[] = {{QPoint(0, -240), {10, 20, 0, 2}}, {QPoint(120, 0), {10, 20, -1, 0}}};
    for (const auto& c : cases) {
        QWheelEvent wheel(QPointF(10, 20), window->contentWidget()->mapToGlobal(QPointF(10, 20)), {}, c.angle, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->contentWidget(), &wheel);
        EXPECT_EQ(heard.last(), c.expected);
    }
}

TEST_F(WindowEventsTest, WindowContextualMenuRunsLikeAControls)
{
    auto window = std::make_shared<Window>();
    window->Show();
    QPoint builtAt;
    window->ConstructContextualMenu.attach([&](Window&, kx::ui::MenuItem& base, int x, int y) {
        builtAt = QPoint(x, y);
        base.append(kx::ui::MenuItem::create(QStringLiteral("Arrange")));
        base.append(kx::ui::MenuItem::create(QStringLiteral("Tidy")));
        return true;
    });
    QString picked;
    window->ContextualMenuAction.attach([&](Window&, kx::ui::MenuItem& item) {
        picked = item.Text();
        return true;
    });
    int popped = 0;
    // Stands in for the popup, which would otherwise wait for a user. It picks the second action,
    // and the window has to map that QAction back to its own item, hence "Tidy".
    kx::ui::ContextualMenu::setPopper([&](QMenu* menu, const QPoint&, QAction*) {
        ++popped;
        return menu->actions().value(1);
    });
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(30, 40), window->contentWidget()->mapToGlobal(QPoint(30, 40)));
    QApplication::sendEvent(window->contentWidget(), &request);
    EXPECT_EQ(builtAt, QPoint(30, 40));
    EXPECT_EQ(picked, QStringLiteral("Tidy"));

    // Answering false shows nothing.
    window->ConstructContextualMenu.detach();
    window->ConstructContextualMenu.attach([](Window&, kx::ui::MenuItem& base, int, int) {
        base.append(kx::ui::MenuItem::create(QStringLiteral("Arrange")));
        return false;
    });
    picked.clear();
    QApplication::sendEvent(window->contentWidget(), &request);
    // The popper is set on the class and captures the local counter by reference, so it must be
    // removed before this test returns.
    kx::ui::ContextualMenu::setPopper(nullptr);
    EXPECT_EQ(popped, 1);
    EXPECT_TRUE(picked.isEmpty());
}

TEST_F(WindowEventsTest, DesignPropertiesOfTheFrame)
{
    auto window = std::make_shared<Window>();
    EXPECT_TRUE(window->maximizeButton());
    EXPECT_TRUE(window->widget()->windowFlags() & Qt::WindowMaximizeButtonHint);
    window->setMaximizeButton(false);
    EXPECT_FALSE(window->widget()->windowFlags() & Qt::WindowMaximizeButtonHint) << "no zoom button";
    EXPECT_TRUE(window->widget()->windowFlags() & Qt::WindowCloseButtonHint);

    window->setComposite(true);
    window->setMacProcID(1024);
    EXPECT_TRUE(window->composite());
    EXPECT_EQ(window->macProcID(), 1024);
    EXPECT_TRUE(window->menuBarVisible());

    // fullScreen holds the wish and isFullScreen the actual state. They differ while the window is
    // hidden, and Show brings them together.
    window->setFullScreen(true);
    EXPECT_TRUE(window->fullScreen()) << "kept until it shows";
    EXPECT_FALSE(window->isFullScreen());
    window->Show();
    EXPECT_TRUE(window->isFullScreen());
    window->setFullScreen(false);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_FALSE(window->fullScreen());
}

TEST_F(WindowEventsTest, MenuBarVisibleHidesTheWindowsBarAndKeepsTheContent)
{
    auto window = std::make_shared<Window>();
    window->setBounds(100, 100, 300, 200);
    auto bar = kx::ui::MenuBar::create();
    bar->append(kx::ui::MenuItem::create(QStringLiteral("File")));
    window->setMenuBar(bar);
    window->Show();
    // The widget's height includes the bar, while height() reports the content alone. Hiding the
    // bar must shrink the former and leave the latter at 200.
    const int withBar = window->widget()->height();
    window->setMenuBarVisible(false);
    EXPECT_FALSE(window->menuBarVisible());
    EXPECT_LT(window->widget()->height(), withBar);
    EXPECT_EQ(window->contentWidget()->height(), 200);
    EXPECT_EQ(window->height(), 200);
}

TEST_F(WindowEventsTest, ParentScreenPlacementCentresOnTheFrontmostWindowsScreen)
{
    // Two screens side by side: the second covers x from 1440 up to 2464, so the front window at x
    // = 1600 is on it.
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("main"), {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1.0},
                                                      {QStringLiteral("side"), {1440, 0, 1024, 768}, {1440, 0, 1024, 768}, 1.0}});
    auto front = std::make_shared<Window>();
    front->setBounds(1600, 200, 300, 200);
    front->Show();
    auto dialog = std::make_shared<Window>(Window::Type::ModelessDialog);
    // Its own bounds start at x = 10, on the first screen, so a result on the side screen cannot
    // come from them. The 328 used below is the 300 of content plus the 28 of the title bar, and
    // (768 - 328) / 3 is cut to 146.
    dialog->setBounds(10, 100, 400, 300);
    dialog->setPlacement(3);
    dialog->Show();
    // On the side screen: (1024 - 400) / 2 across, a third of 768 - 328 down.
    EXPECT_EQ(dialog->frameRect().topLeft(), QPointF(1440 + 312, 146));
    auto onMain = std::make_shared<Window>();
    onMain->setBounds(1500, 100, 400, 300);
    onMain->setPlacement(2);
    onMain->Show();
    EXPECT_EQ(onMain->frameRect().topLeft(), QPointF(1440 + 312, 146)) << "main-screen placement is as before";
    // The scripted screens are set on the class and would outlast this test.
    kx::ui::Screens::script(std::nullopt);
}

TEST_F(WindowEventsTest, TheControllersOwnDelegateMethodsTakeWhatTheWindowProposes)
{
    auto window = std::make_shared<Window>();
    window->Show();
    const kx::ns::Handle controller = window->controllerHandle();
    const QVariant self = QVariant::fromValue(window->handle());
    const QRectF proposed(0, 0, 400, 0);
    const QVariantMap note{{QStringLiteral("object"), self}};
    // The first two rows ask a question and must get back the value they proposed; the others are
    // notifications and answer with an empty QVariant.
    const struct {
        const char* selector;
        QVariantList arguments;
        QVariant answer;
    } rows[] = {
        {"window:willPositionSheet:usingRect:", {self, kx::ns::handleValue(0), proposed}, proposed},
        {"window:willUseFullScreenPresentationOptions:", {self, 1 << 10}, 1 << 10},
        {"windowDidChangeOcclusionState:", {note}, {}},
        {"windowDidChangeScreen:", {note}, {}},
        {"windowWillEnterFullScreen:", {note}, {}},
        {"windowWillExitFullScreen:", {note}, {}},
        {"windowWillMove:", {note}, {}},
        {"windowWillStartLiveResize:", {note}, {}},
    };
    for (const auto& row : rows) {
        // Asks for the class's own table, so a selector that was merely inherited would not count.
        EXPECT_TRUE(kx::ui::native::windowControllerClass()->ownSelectors().contains(row.selector)) << row.selector;
        EXPECT_EQ(kx::ns::sendMessage(controller, row.selector, row.arguments), row.answer) << row.selector;
    }
    // The window keeps the options it proposed.
    window->toggleFullScreen();
    // The 1 << 10 sent by hand above was returned as an answer but not stored: after a real toggle
    // the window's options are 0.
    EXPECT_EQ(window->fullScreenPresentationOptions(), QVariant(0));
    window->toggleFullScreen();
}

TEST_F(WindowEventsTest, NativeMethodsOfTheWindowAndItsController)
{
    auto window = std::make_shared<Window>();
    window->Show();
    // The window's own method, found in its class's table.
    kx::ns::sendMessage(window->handle(), "performWindowDragWithEvent:", {kx::ns::handleValue(0)});
    EXPECT_EQ(window->windowDragCount(), 1);
    EXPECT_EQ(Window::fromHandle(window->handle()), window.get());

    // A method a program adds to the controller class hears of the user's resize.
    const kx::ns::Class* controller = kx::ui::native::windowControllerClass();
    QList<QVariantMap> notes;
    // This changes the method for the class, not for one window. The returned implementation is
    // kept so it can be put back, and the replacement captures locals, so it must not outlive the
    // test.
    const kx::ns::Implementation previous = controller->replaceMethod(
        "windowWillStartLiveResize:", [&](kx::ns::Handle receiver, const QByteArray&, const QVariantList& arguments) {
            EXPECT_EQ(receiver, window->controllerHandle());
            notes << arguments.value(0).toMap();
            return QVariant();
        });
    window->widget()->resize(500, 400);
    QApplication::processEvents();
    // Put back before the ASSERT below, which returns from the test on failure and would skip it.
    // An empty previous implementation is replaced by one that does nothing.
    controller->replaceMethod("windowWillStartLiveResize:", previous ? previous : [](kx::ns::Handle, const QByteArray&, const QVariantList&) { return QVariant(); });
    // One resize starts one live resize, so one note is due. ASSERT is used because the next lines
    // index into the list.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].value(QStringLiteral("name")).toString(), QStringLiteral("NSWindowWillStartLiveResizeNotification"));
    EXPECT_EQ(notes[0].value(QStringLiteral("object")).value<kx::ns::Handle>(), window->handle());

    // Taken before Close, because the checks below use the handle of a window that is already
    // closed. The shared pointer keeps the Window object itself alive, so its drag count can still
    // be read.
    const kx::ns::Handle handle = window->handle();
    window->Close();
    EXPECT_EQ(Window::fromHandle(handle), nullptr);
    kx::ns::sendMessage(handle, "performWindowDragWithEvent:", {kx::ns::handleValue(0)});
    EXPECT_EQ(window->windowDragCount(), 1) << "a closed window's handle reaches nothing";
}

} // namespace
