// Windows: the controller's selectors at their Qt moments, sheets and modal
// loops, placement, the window list, implicit instances, input turned into
// framework events, and a sample window rendered.
#include "platform/core/CallLater.h"
#include "platform/core/ManualClock.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/Toolbar.h"
#include "platform/ui/menus/ToolbarButton.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/MenuResponder.h"
#include "platform/ui/kernel/KeyText.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/kernel/NativeMessages.h"
#include "platform/ui/controls/NativeScroller.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/windows/Window.h"
#include "tests/support/GuiFixture.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>

namespace {

using kx::ui::Canvas;
using kx::ui::Control;
using kx::ui::Window;

// Records every native message the layer sends and answers from a table.
struct Messages {
    // One message as it was sent: the receiver's handle, the selector with its colons, and one
    // entry in arguments for each value passed.
    struct Sent {
        kx::ns::Handle receiver;
        QByteArray selector;
        QVariantList arguments;
    };
    // Messages in the order they were sent, to all receivers mixed together. Tests that look at
    // sent.last() rely on nothing else having been sent since the step they check.
    QList<Sent> sent;
    // Canned replies by selector, whoever the receiver is. A selector without an entry is answered
    // with an invalid QVariant, the same as a method that gives no reply.
    QHash<QByteArray, QVariant> answers;

    // Puts a recorder in place of the messenger. The lambda holds this, so the object must stay
    // where it was made and must exist before the window whose first messages a test wants to see.
    Messages()
    {
        kx::ui::setMessenger([this](kx::ns::Handle receiver, const QByteArray& selector, const QVariantList& arguments) {
            sent << Sent{receiver, selector, arguments};
            return answers.value(selector);
        });
    }
    // The installed lambda points into this object, so it has to be taken out before the lists go;
    // otherwise the next message sent would write to a dead recorder.
    ~Messages() { kx::ui::setMessenger(nullptr); }

    // Keeps the sending order and any repeats, so comparing the result with a list also proves
    // that nothing else went to that receiver.
    QList<QByteArray> selectorsTo(kx::ns::Handle receiver) const
    {
        QList<QByteArray> selectors;
        for (const Sent& s : sent)
            if (s.receiver == receiver)
                selectors << s.selector;
        return selectors;
    }
    // Counts over all receivers since the recorder was made. The tests therefore compare running
    // totals: a count that goes from 1 to 2 means one more message since the last check.
    int count(const QByteArray& selector) const
    {
        return int(std::count_if(sent.begin(), sent.end(), [&](const Sent& s) { return s.selector == selector; }));
    }
};

// GoogleTest builds a new fixture for each test, so each one starts with its own Application. The
// locals of a test body are destroyed before m_app is, which lets windows go while their
// application still exists.
class WindowTest : public kxtest::GuiTest {
protected:
    kx::ui::Application m_app;
};

// Walks one window through showing, moving, resizing, minimising, full screen and a change of
// screen, and compares the running count of each selector after each step. Time comes from a
// manual clock, so the pauses between moves are exact and cost no waiting.
TEST_F(WindowTest, ControllerSelectorsAreAskedAtTheirQtMoments)
{
    // Declared before the window, so it hears the window's first message and, as locals die in
    // reverse order, is still installed when the window is destroyed.
    Messages messages;
    kx::ManualClock clock;
    kx::Clock::install(&clock);
    auto window = std::make_shared<Window>();
    const kx::ns::Handle controller = window->controllerHandle();
    ASSERT_NE(controller, 0u);

    window->Show();
    // Comparing the whole list, not a count, shows that opening sends the controller this one
    // message and no other.
    EXPECT_EQ(messages.selectorsTo(controller), QList<QByteArray>{"windowDidChangeOcclusionState:"});
    // The single argument is a map standing for the notification; its "object" entry carries the
    // window's own handle, not the controller's.
    const QVariantMap shown = messages.sent.last().arguments.value(0).toMap();
    EXPECT_EQ(shown.value(QStringLiteral("object")).value<kx::ns::Handle>(), window->handle());
    EXPECT_EQ(shown.value(QStringLiteral("occlusionState")).toInt(), 2);

    // The user moves and resizes the window (code that sets a frame asks nothing).
    auto userMove = [&](int x) {
        // Moves the Qt widget directly, past the Window setters, which is how a move by the user
        // reaches the window. The events are processed at once so that the counts can be checked
        // right after the call.
        window->widget()->move(x, 100);
        QApplication::processEvents();
    };
    auto userResize = [&](int width) {
        window->widget()->resize(width, window->widget()->height());
        QApplication::processEvents();
    };
    // Goes through the framework's setter, so the widget really moves but the controller must not
    // hear of it. The burst below starts from a count of 0 because of that.
    window->setLeft(120);
    QApplication::processEvents();
    EXPECT_EQ(messages.count("windowWillMove:"), 0);
    // A burst of moves asks once; 250 ms of quiet ends it.
    userMove(150);
    userMove(160);
    // The third move comes 200 ms after the second, inside the 250 ms, so it still belongs to the
    // first burst and the count stays at 1.
    clock.advanceMilliseconds(200);
    userMove(170);
    EXPECT_EQ(messages.count("windowWillMove:"), 1);
    EXPECT_EQ(window->left(), window->widget()->geometry().left()) << "the stored place follows the user";
    // Exactly 250 ms after the last move already counts as quiet, so the move to 180 opens a
    // second burst and the count becomes 2.
    clock.advanceMilliseconds(250);
    userMove(180);
    EXPECT_EQ(messages.count("windowWillMove:"), 2);

    // Resizes follow the same burst rule with a count of their own: 500 and 520 arrive without a
    // pause and ask once, and 540 asks again after 300 ms.
    userResize(500);
    userResize(520);
    EXPECT_EQ(messages.count("windowWillStartLiveResize:"), 1);
    EXPECT_EQ(window->width(), 520);
    clock.advanceMilliseconds(300);
    userResize(540);
    EXPECT_EQ(messages.count("windowWillStartLiveResize:"), 2);

    window->Minimize();
    window->Restore();
    window->Hide();
    // The first Show has already counted one, so minimising, restoring and hiding bring the total
    // from 1 to 4.
    EXPECT_EQ(messages.count("windowDidChangeOcclusionState:"), 4) << "minimised, restored, hidden";

    window->Show();
    // The reply is in the table before the window enters full screen, so the question asked on the
    // way finds it. The window then hands back the same 1 << 10, which is 1024.
    messages.answers.insert("window:willUseFullScreenPresentationOptions:", 1 << 10);
    window->toggleFullScreen();
    EXPECT_EQ(messages.count("windowWillEnterFullScreen:"), 1);
    EXPECT_EQ(window->fullScreenPresentationOptions().toInt(), 1 << 10) << "the answer is kept";
    // The same call leaves full screen when the window is already in it, so the two calls give one
    // enter and one exit message.
    window->toggleFullScreen();
    EXPECT_EQ(messages.count("windowWillExitFullScreen:"), 1);

    // A screen change: QWindow::screenChanged.
    Q_EMIT window->widget()->windowHandle()->screenChanged(QGuiApplication::primaryScreen());
    // The signal is emitted by hand with the primary screen as its argument, so this works on a
    // machine with a single screen.
    EXPECT_EQ(messages.count("windowDidChangeScreen:"), 1);
    EXPECT_EQ(messages.count("newWindowForTab:"), 0) << "no window tabbing here";
    // The clock is a local of this test; the installed pointer has to be cleared before it goes
    // out of scope.
    kx::Clock::install(nullptr);
}

// ShowModalWithin blocks in a loop of its own, so whatever has to happen meanwhile is queued first
// and runs from inside that loop. The calls may capture locals by reference because the test body
// cannot go on until the loop ends.
TEST_F(WindowTest, SheetReturnsWhenCodeInsideTheLoopClosesIt)
{
    Messages messages;
    auto parent = std::make_shared<Window>();
    // Clear of the screen's edges, frame and all: where it is put it shows.
    parent->setBounds(100, 150, 600, 400);
    parent->Show();
    auto sheet = std::make_shared<Window>(Window::Type::Sheet);
    // The size matters here and the origin does not: the 0, 0 is replaced when the sheet is placed
    // on its parent.
    sheet->setBounds(0, 0, 300, 120);
    // The controller places the sheet 40 points down (a toolbar's height).
    messages.answers.insert("window:willPositionSheet:usingRect:", QRectF(0, 0, 600, 40));

    // Starts false, so the test also fails if the queued call never runs.
    bool modalInside = false;
    QPoint placedAt;
    // Has to be queued before the sheet is shown. State is read before Close, since afterwards the
    // sheet is neither visible nor modal.
    kx::callLater(0, [&] {
        modalInside = sheet->isModal() && sheet->visible() && sheet->widget()->windowModality() == Qt::WindowModal;
        placedAt = QPoint(sheet->left(), sheet->top());
        // Ends the loop, which is what lets ShowModalWithin below return.
        sheet->Close();
    });
    // The deferred calls play the user inside the loop; the scripts have nothing left to do.
    interaction().whenModal([](QWidget*) {});
    sheet->ShowModalWithin(*parent);
    EXPECT_TRUE(modalInside);
    EXPECT_TRUE(sheet->isClosed());
    // Across: 100 for the parent plus (600 - 300) / 2 = 150, so 250. Down: 150 for the parent's
    // content plus the 40 of the answered rectangle, so 190.
    EXPECT_EQ(placedAt, QPoint(100 + 150, 150 + 40)) << "centred under the controller's rectangle";
    const auto& asked = messages.sent;
    auto it = std::find_if(asked.begin(), asked.end(), [](const auto& s) { return s.selector == "window:willPositionSheet:usingRect:"; });
    ASSERT_NE(it, asked.end());
    // The question goes to the controller of the parent, not to that of the sheet.
    EXPECT_EQ(it->receiver, parent->controllerHandle());
    // The selector has three colons, so index 2 is the usingRect: argument. It is proposed as wide
    // as the parent's content and 0 high; the answer made it 40 high, which is where the 40 points
    // come from.
    EXPECT_EQ(it->arguments.value(2).toRectF(), QRectF(0, 0, 600, 0)) << "proposed: the content's top edge";

    // An application-modal window the same way.
    auto dialog = std::make_shared<Window>(Window::Type::MovableModal);
    kx::callLater(0, [&] { dialog->Close(); });
    interaction().whenModal([](QWidget*) {});
    dialog->ShowModal();
    EXPECT_TRUE(dialog->isClosed());
}

// The screens are scripted, so positions can be written as plain numbers whatever display the test
// runs on. The script is shared state and has to be cleared before the test ends.
TEST_F(WindowTest, CentreAndTheWindowList)
{
    // A main screen with a menu bar, and a second one to its right.
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("main"), {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1.0},
                                                      {QStringLiteral("side"), {1440, 0, 1024, 768}, {1440, 0, 1024, 768}, 1.0}});
    auto window = std::make_shared<Window>();
    window->setBounds(10, 100, 400, 300);
    window->Center();
    // Free height 875 - 328 = 547: the frame's top a third of it below the menu bar.
    EXPECT_EQ(window->frameRect(), QRectF(520, 25 + 182, 400, 328));
    EXPECT_EQ(window->contentRect().top() - window->frameRect().top(), 28) << "a titled window's title bar";
    // An origin at x = 1500 lies on the second screen, which starts at 1440, so Center has to use
    // that screen's area.
    window->setBounds(1500, 100, 400, 300);
    window->Center();
    // Across: (1024 - 400) / 2 = 312 past the screen's left edge. Down: (768 - 328) / 3 is 146.67,
    // rounded down to 146, with no menu bar to add on this screen.
    EXPECT_EQ(window->frameRect().topLeft(), QPointF(1440 + 312, 146)) << "centred on the screen it is on";
    window->setBounds(10, 100, 400, 300);
    window->Maximize();
    EXPECT_EQ(window->frameRect(), QRectF(0, 25, 1440, 875)) << "zoomed to the available area";
    // Maximize is a toggle: the second call brings back the rectangle the window had before the
    // first.
    window->Maximize();
    EXPECT_EQ(window->contentRect(), QRectF(10, 100, 400, 300)) << "and back";
    // The checks below depend on the style mask and the window order, not on where the screens
    // are.
    kx::ui::Screens::script(std::nullopt);
    window->setStyleMask(Window::FullSizeContentViewMask);
    EXPECT_EQ(window->frameRect(), window->contentRect()) << "full-size content runs under the title bar";
    // The two conversions must undo each other under the current mask; the odd little rectangle
    // would show up any offset added on one side alone.
    EXPECT_EQ(window->contentRectForFrameRect(window->frameRectForContentRect(QRectF(1, 2, 3, 4))), QRectF(1, 2, 3, 4));

    auto second = std::make_shared<Window>();
    auto third = std::make_shared<Window>();
    window->Show();
    second->Show();
    third->Show();
    // Showing puts a window in front, so the list is the reverse of the order in which they were
    // shown.
    EXPECT_EQ(Window::windowsFrontToBack(), (QList<Window*>{third.get(), second.get(), window.get()}));
    QApplication::setActiveWindow(window->widget());
    EXPECT_EQ(Window::frontmost(), window.get()) << "activation brings a window to the front";
    second->Close();
    // A closed window leaves the list and the others keep their order: window was brought to the
    // front by activation, third is behind it.
    EXPECT_EQ(Window::windowsFrontToBack(), (QList<Window*>{window.get(), third.get()}));
    // Positions count from 0 at the front, so 1 is the window just behind the frontmost.
    EXPECT_EQ(Window::windowAt(1), third.get());
}

// Every window opens with its whole frame (title bar, menu bar, toolbar,
// borders) in the available area of the screen that holds most of it, with
// and without bars, framed or not; one taller than that area keeps its top
// (title bar and menu bar) on the screen and its size.
TEST_F(WindowTest, EveryWindowOpensFullyOnAScreen)
{
    // The main area starts at 25, below the menu bar, and ends at 900. The side screen has no bar,
    // so its area is the whole screen.
    const QRect mainArea(0, 25, 1440, 875);
    const QRect sideArea(1440, 0, 1024, 768);
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("main"), {0, 0, 1440, 900}, mainArea, 1.0},
                                                      {QStringLiteral("side"), {1440, 0, 1024, 768}, sideArea, 1.0}});
    // The first window the window system frames tells the later ones its
    // frame; shown before any frame is known, flush with the bottom right
    // corner, it is fitted again with the frame it gets.
    auto first = std::make_shared<Window>();
    // The content alone ends exactly at 1440, 900. Any frame around it would reach past the
    // corner, so the window has to be moved once its frame is known.
    first->setBounds(1440 - 300, 900 - 200, 300, 200);
    first->Show();
    QApplication::processEvents();
    EXPECT_TRUE(mainArea.contains(first->widget()->frameGeometry())) << "the first window";

    // The content rectangle is what the test asks for; area is the available area of the screen on
    // which the whole frame must end up.
    struct Case {
        const char* name;
        Window::Type type;
        bool bars;
        QRect content;
        QRect area;
    };
    // Several rows lie across an edge, and the screen with the larger share should win. The
    // content at 1300, 700 has 140 x 200 points on the main screen and 260 x 68 on the side one,
    // 28000 against 17680, so it belongs to the main area although it is wider on the other.
    const QList<Case> cases = {
        {"title, menu bar and toolbar above the screen", Window::Type::Document, true, {0, 0, 600, 400}, mainArea},
        {"left of every screen", Window::Type::Document, false, {-300, 100, 600, 400}, mainArea},
        {"past the bottom right corner", Window::Type::Document, true, {1300, 700, 400, 300}, mainArea},
        {"past the side screen's right edge", Window::Type::Document, false, {2200, 50, 400, 300}, sideArea},
        {"a frameless box above and left of the screen", Window::Type::PlainBox, false, {-50, -50, 200, 100}, mainArea},
        {"a dialog under the menu bar", Window::Type::MovableModal, false, {500, 10, 300, 200}, mainArea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<Window>(c.type);
        // Made outside the branch so that it is still alive when the window is shown and measured;
        // inside, it would be gone at the closing brace. It stays unattached in the rows without
        // bars.
        kx::ui::Toolbar toolbar(QStringLiteral("fitToolbar"));
        if (c.bars) {
            auto bar = kx::ui::MenuBar::create();
            bar->append(QStringLiteral("&File"));
            window->setMenuBar(bar);
            toolbar.Append(std::make_unique<kx::ui::ToolbarButton>(QStringLiteral("Process")));
            toolbar.attach(*window);
        }
        window->setBounds(c.content.x(), c.content.y(), c.content.width(), c.content.height());
        window->Show();
        QApplication::processEvents();
        // frameGeometry counts the window system's frame, which geometry leaves out; the rule is
        // about the whole frame.
        const QRect outer = window->widget()->frameGeometry();
        // QRect::contains accepts a rectangle that touches the edges, so a window pushed flush
        // against its area passes.
        EXPECT_TRUE(c.area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        // Fitting may move a window but not shrink it, so the size asked for must come back
        // unchanged.
        EXPECT_EQ(window->width(), c.content.width());
        EXPECT_EQ(window->height(), c.content.height());
        window->Close();
    }

    auto tall = std::make_shared<Window>();
    auto bar = kx::ui::MenuBar::create();
    bar->append(QStringLiteral("&File"));
    tall->setMenuBar(bar);
    // 1200 points cannot fit into an area 875 high. The window starts above the screen, so it must
    // come down until its top is at 25 and be left to run past the bottom.
    tall->setBounds(100, -100, 800, 1200);
    tall->Show();
    QApplication::processEvents();
    const QRect outer = tall->widget()->frameGeometry();
    EXPECT_EQ(outer.top(), mainArea.top()) << "its title bar and menu bar on the screen";
    // Nothing was wrong sideways, so the left edge stays where it was put.
    EXPECT_EQ(tall->left(), 100);
    EXPECT_EQ(tall->height(), 1200);
    tall->Close();
    // Kept open through all the cases above, as the window whose frame the later ones learn from.
    first->Close();
    kx::ui::Screens::script(std::nullopt);
}

// A window whose Open handler lets the content run under the title bar (as
// a toolbar band does), with a placement of its own.
class BandWindow : public Window {
public:
    BandWindow()
    {
        // 634 of content and 28 of title bar make a frame 662 high, the height of the stored frame
        // in the test below.
        setBounds(100, 100, 800, 634);
        setPlacement(2);
    }
    // Runs while the window opens, so after a frame set by the caller. The mask is changed before
    // the base handler is called, and the bits already set are kept.
    void Event_Open() override
    {
        setStyleMask(styleMask() | FullSizeContentViewMask);
        Window::Event_Open();
    }
};

// A frame given before the window opens (a stored one coming back) is the
// frame it opens with: neither the chrome its Open handler changes nor its
// placement moves or sizes it. Without one the placement places it.
TEST_F(WindowTest, AFrameGivenBeforeOpeningIsTheFrameItOpensWith)
{
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("main"), {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1.0}});
    // When it is set, the title bar still takes 28 points, which leaves content of 800 x 634 at y
    // = 107. Once the Open handler has changed the mask, the frame must still be this one, and the
    // content must have grown to fill it.
    const QRectF stored(300, 79, 800, 662);
    // Three openings in a row, each closed before the next, so that anything remembered from one
    // window would show as a shift in the next.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        auto window = std::make_shared<BandWindow>();
        window->setFrameRect(stored);
        window->Show();
        EXPECT_EQ(window->frameRect(), stored);
        EXPECT_EQ(window->contentRect(), stored) << "the content runs under the title bar";
        window->Close();
    }
    auto placed = std::make_shared<BandWindow>();
    placed->Show();
    // The mask has changed by the time the window is placed, so the frame is as high as the
    // content, 634. Across: (1440 - 800) / 2 = 320. Down: 241 / 3 is 80 in whole numbers, so 105.
    EXPECT_EQ(placed->frameRect(), QRectF(320, 25 + (875 - 634) / 3, 800, 634)) << "centred";
    placed->Close();
    kx::ui::Screens::script(std::nullopt);
}

// A window opened before it shows (a log viewer made for its document window)
// is placed and gets the application's menu bar, and with it its keyboard
// commands, when it first shows, as one shown at once does.
TEST_F(WindowTest, AWindowOpenedBeforeItShowsIsPlacedAndGetsItsMenuBarWhenItShows)
{
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("main"), {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1.0}});
    auto bar = kx::ui::MenuBar::create();
    bar->append(QStringLiteral("&File"));
    // Set on the application before any window opens; the windows have no bar of their own and
    // take this one.
    m_app.setMenuBar(bar);
    const auto make = [] {
        auto window = std::make_shared<Window>();
        window->setBounds(0, 0, 400, 300);
        window->setPlacement(2);
        return window;
    };
    // Shown first and kept open, it occupies the centred place, so the second window has something
    // to step off.
    auto atOnce = make();
    atOnce->Show();
    auto later = make();
    // Opening alone must leave both things undone: there is no menu bar yet, and the place is
    // chosen at the Show below, when atOnce is already in the centre.
    later->openWithoutShowing();
    EXPECT_EQ(later->menuBar(), nullptr);
    later->Show();
    EXPECT_EQ(later->menuBar(), bar.get());
    EXPECT_EQ(later->frameRect(), atOnce->frameRect().translated(20, 20)) << "centred, then cascaded off the first";
    later->Close();
    atOnce->Close();
    // The bar is shared with this test's local, so the application lets go of it here along with
    // the scripted screens.
    m_app.setMenuBar(nullptr);
    kx::ui::Screens::script(std::nullopt);
}

// A new document window centred exactly over an open one steps down and right
// until it covers none; a window of another kind stays centred; a window
// that would leave the screen stops where it is.
TEST_F(WindowTest, ANewDocumentWindowCentredOverAnotherCascades)
{
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("main"), {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1.0}});
    // Each window is shown before the function returns, so the order of the calls below is the
    // order in which the cascade fills up.
    const auto make = [](Window::Type type, double width, double height) {
        auto window = std::make_shared<Window>(type);
        window->setBounds(0, 0, width, height);
        window->setPlacement(2);
        window->Show();
        return window;
    };
    auto first = make(Window::Type::Document, 400, 300);
    // Read from the first window, not computed, so the steps can be checked whatever frame the
    // window system adds.
    const QPointF centred = first->frameRect().topLeft();
    auto second = make(Window::Type::Document, 400, 300);
    auto third = make(Window::Type::Document, 400, 300);
    EXPECT_EQ(second->frameRect().topLeft(), centred + QPointF(20, 20));
    // The centre is taken by the first and the place 20 points on by the second, so the third
    // steps twice.
    EXPECT_EQ(third->frameRect().topLeft(), centred + QPointF(40, 40));
    EXPECT_EQ(third->frameRect().size(), first->frameRect().size());
    auto dialog = make(Window::Type::ModelessDialog, 400, 300);
    // One step would move the left edge by 20, so comparing that edge is enough to show that the
    // dialog did not cascade.
    EXPECT_EQ(dialog->frameRect().left(), centred.x()) << "only document windows cascade";
    // A free place in the cascade is taken again.
    second->Close();
    auto fourth = make(Window::Type::Document, 400, 300);
    // The places at 0 and 40 are still taken by first and third; the gap left at 20 is the first
    // free one.
    EXPECT_EQ(fourth->frameRect().topLeft(), centred + QPointF(20, 20));
    // As tall as the screen allows: no room to step down, it starts again at
    // the top-left corner of the area.
    auto tall = make(Window::Type::Document, 400, 840);
    // With a title bar of 28 the frame is 868 high in an area of 875, and centred it starts at 27.
    // One step of 20 would put the bottom at 915, past the 900 where the area ends.
    auto tallAgain = make(Window::Type::Document, 400, 840);
    EXPECT_EQ(tallAgain->frameRect().top(), 25);
    // A little room instead of exactly 0, for a frame border at the left.
    EXPECT_LE(tallAgain->frameRect().left(), 2);
    EXPECT_EQ(tallAgain->frameRect().size(), tall->frameRect().size());
    // The second window is missing from the list because it was closed above.
    for (const auto& window : {first, third, dialog, fourth, tall, tallAgain})
        window->Close();
    kx::ui::Screens::script(std::nullopt);
}

// On a short screen the cascade reaches the bottom edge at the third window:
// it wraps to the top-left corner of the area, as the platform does, and goes
// on stepping from there, so no window hides another exactly. Windows placed
// on their parent's screen (a tool's) cascade too; one placed over a parent
// with none to stand over is centred, not left in its design corner.
TEST_F(WindowTest, TheCascadeWrapsToTheTopLeftOnAShortScreen)
{
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("main"), {0, 0, 1366, 768}, {0, 25, 1366, 743}, 1.0}});
    // Both placements must give the same cascade here, since the windows of placement 3 have no
    // parent whose screen could differ.
    for (const int placement : {2, 3}) {
        SCOPED_TRACE(placement);
        std::vector<std::shared_ptr<Window>> windows;
        // With a title bar of 28 a frame is 708 high. Centred it starts at 25 + 35 / 3, so 36; the
        // second starts at 56 and ends at 764, inside the 768. A third at 76 would end at 784, so
        // it has to wrap.
        for (int i = 0; i < 4; ++i) {
            auto window = std::make_shared<Window>(Window::Type::Document);
            window->setBounds(0, 0, 800, 680);
            window->setPlacement(placement);
            window->Show();
            // The windows must stay open until all four are placed, since the cascade steps aside
            // for open windows.
            windows.push_back(window);
        }
        const QPointF centred = windows[0]->frameRect().topLeft();
        EXPECT_EQ(windows[1]->frameRect().topLeft(), centred + QPointF(20, 20));
        // Wrapped to the area's top-left corner (the frame's border inside it).
        const QRectF wrapped = windows[2]->frameRect();
        EXPECT_EQ(wrapped.top(), 25) << "wrapped, not over the second";
        EXPECT_LE(wrapped.left(), 2);
        EXPECT_EQ(windows[3]->frameRect().topLeft(), wrapped.topLeft() + QPointF(20, 20)) << "stepped on from the corner";
        // Compares each pair once, so a window that landed exactly on any earlier one is found,
        // not just on its neighbour.
        for (std::size_t one = 0; one < windows.size(); ++one)
            for (std::size_t other = one + 1; other < windows.size(); ++other)
                EXPECT_NE(windows[one]->frameRect().topLeft(), windows[other]->frameRect().topLeft());
        // Clears the screen for the next placement, whose first window must find the centre free.
        for (const auto& window : windows)
            window->Close();
    }

    auto alone = std::make_shared<Window>(Window::Type::Document);
    alone->setBounds(0, 0, 600, 400);
    // No window is open at this point, so there is nothing to stand over and the screen takes the
    // parent's part.
    alone->setPlacement(1);
    alone->Show();
    const QRectF centredFrame = alone->frameRect();
    EXPECT_EQ(centredFrame.left(), (1366 - 600) / 2) << "centred on the screen";
    // With a title bar of 28 the frame is 428 high: (743 - 428) / 3 = 105, so the top is at 130.
    EXPECT_EQ(centredFrame.top(), 25 + std::floor((743 - centredFrame.height()) / 3));
    auto over = std::make_shared<Window>(Window::Type::Document);
    over->setBounds(0, 0, 300, 200);
    over->setPlacement(1);
    over->Show();
    // The content, not the frame, is placed inside the front window's frame: (600 - 300) / 2 = 150
    // across, and a third of the height left over, rounded down, from the top. With a frame 428
    // high that is 228 / 3 = 76.
    EXPECT_EQ(over->contentRect(), QRectF(centredFrame.left() + 150, centredFrame.top() + std::floor((centredFrame.height() - 200) / 3), 300, 200))
        << "over the front window";
    over->Close();
    alone->Close();
    kx::ui::Screens::script(std::nullopt);
}

class Inspector : public Window {
public:
    // Counts constructions, so a test can tell a new instance from one handed out again even if
    // both had the same address.
    static int made;
    Inspector() { ++made; }
};
int Inspector::made = 0;

// Follows the one shared instance per type: absent at first, made by the first request, handed out
// again by the next, and dropped on closing.
TEST_F(WindowTest, ImplicitInstanceIsMadeOnFirstUseAndAgainAfterClosing)
{
    Inspector::made = 0;   // counted for the process, whichever tests ran before
    // Asking whether there is an instance must not make one, which the count of 1 below confirms.
    EXPECT_FALSE(Window::hasImplicitInstance<Inspector>());
    Inspector& first = Window::implicitInstance<Inspector>();
    EXPECT_EQ(&Window::implicitInstance<Inspector>(), &first);
    EXPECT_EQ(Inspector::made, 1);
    first.Show();
    first.Close();
    // Closing empties the slot, so the next request constructs a new Inspector and made goes to 2.
    // The reference called first is not used again after this.
    EXPECT_FALSE(Window::hasImplicitInstance<Inspector>());
    Inspector& second = Window::implicitInstance<Inspector>();
    EXPECT_EQ(Inspector::made, 2);
    // None is left for the tests after this one.
    second.Close();
    // This one was never shown; closing it empties the slot all the same.
    EXPECT_FALSE(Window::hasImplicitInstance<Inspector>());
}

// Watches the window through a weak_ptr, which does not keep it alive, so expired() tells whether
// somebody else does.
TEST_F(WindowTest, OpenWindowStaysAliveWithoutItsMaker)
{
    std::weak_ptr<Window> watched;
    {
        auto window = std::make_shared<Window>();
        watched = window;
        window->Show();
    }
    // The maker's shared_ptr went with the block above, so the reference that remains is not the
    // test's.
    EXPECT_FALSE(watched.expired()) << "an open window keeps itself";
    // lock() gives a temporary owner that lasts to the end of the statement, so the window cannot
    // vanish in the middle of its own Close.
    watched.lock()->Close();
    // Lets anything the closing has put off run before the window is expected to be gone.
    QApplication::processEvents();
    EXPECT_TRUE(watched.expired());
}

// Whoever started the program sees which windows it showed, under which
// title: a title set before showing comes with the show, changes on screen
// follow (title and subtitle apart), a hidden window's do not, and without the
// variable nothing is kept.
TEST_F(WindowTest, ShownWindowsAndTheirTitlesAreRecorded)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("windows.jsonl");
    // Set before the window is made, with the path in the encoding the file system uses.
    qputenv("KX_WINDOW_RECORD", QFile::encodeName(file));
    // Takes the variable away on every way out of the test, a failed ASSERT included, so later
    // tests are not recorded. Unsetting it a second time does no harm.
    struct Unset {
        ~Unset() { qunsetenv("KX_WINDOW_RECORD"); }
    } unset;
    auto window = std::make_shared<Window>();
    window->setTitle("Before");
    window->Show();
    window->setTitle("Sample");
    window->setSubtitle("Edited");
    window->Hide();
    window->setTitle("Hidden");
    // Removed halfway with the window still in use. The show, the title and the close below must
    // leave no line, so the variable cannot have been read once and remembered.
    qunsetenv("KX_WINDOW_RECORD");
    window->Show();
    window->setTitle("Unrecorded");
    window->Close();

    QFile record(file);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // Three lines for the calls made while recording: the show with the title set before it, then
    // one for the title and one for the subtitle. Each line carries both texts, whichever changed.
    // Hide and the title set while hidden add nothing.
    EXPECT_EQ(record.readAll(), QByteArray("{\"event\":\"shown\",\"subtitle\":\"\",\"title\":\"Before\"}\n"
                                           "{\"event\":\"title\",\"subtitle\":\"\",\"title\":\"Sample\"}\n"
                                           "{\"event\":\"title\",\"subtitle\":\"Edited\",\"title\":\"Sample\"}\n"));
}

// Changed contents show as the edited mark after the title bar's text, and
// go when the contents are saved; the window's Title stays as it was set.
TEST_F(WindowTest, TheTitleBarShowsChangedContentsUntilTheyAreSaved)
{
    auto window = std::make_shared<Window>();
    window->setTitle("Info.plist");
    window->setSubtitle("XML Property List");
    window->Show();
    // Title and subtitle are joined by an em dash between spaces; the edited mark is added later
    // with the same separator.
    const QString plain = QString::fromUtf8("Info.plist \u2014 XML Property List");
    EXPECT_EQ(window->widget()->windowTitle(), plain);
    window->setContentsChanged(true);
    EXPECT_EQ(window->widget()->windowTitle(), plain + QString::fromUtf8(" \u2014 Edited"));
    EXPECT_EQ(window->title(), "Info.plist");
    window->setTitle("Renamed.plist");
    // A new title rebuilds the whole text, and the mark has to survive that while the contents are
    // still unsaved.
    EXPECT_TRUE(window->widget()->windowTitle().endsWith(QString::fromUtf8(" \u2014 Edited")));
    window->setContentsChanged(false);
    EXPECT_EQ(window->widget()->windowTitle(), QString::fromUtf8("Renamed.plist \u2014 XML Property List"));
    window->Close();
}

TEST_F(WindowTest, KeysReachTheFrameworkAsText)
{
    // Home, End and the arrows come without text from Qt, so their code has to be found from the
    // key itself. Return and Enter are different keys in Qt and both must give 13.
    const struct {
        Qt::Key key;
        QString text;
        QString expected;
    } rows[] = {
        {Qt::Key_A, QStringLiteral("a"), QStringLiteral("a")},
        {Qt::Key_Home, {}, QString(QChar(1))},
        {Qt::Key_End, {}, QString(QChar(4))},
        {Qt::Key_Backspace, QStringLiteral("\b"), QString(QChar(8))},
        {Qt::Key_Tab, QStringLiteral("\t"), QString(QChar(9))},
        {Qt::Key_Return, QStringLiteral("\r"), QString(QChar(13))},
        {Qt::Key_Enter, QStringLiteral("\r"), QString(QChar(13))},
        {Qt::Key_Escape, QStringLiteral("\x1b"), QString(QChar(27))},
        {Qt::Key_Left, {}, QString(QChar(28))},
        {Qt::Key_Right, {}, QString(QChar(29))},
        {Qt::Key_Up, {}, QString(QChar(30))},
        {Qt::Key_Down, {}, QString(QChar(31))},
    };
    for (const auto& row : rows) {
        const QKeyEvent event(QEvent::KeyPress, row.key, Qt::NoModifier, row.text);
        EXPECT_EQ(kx::ui::keyText(event), row.expected) << row.key;
    }

    // Through a control: handled keys stop there, the others reach the window.
    auto window = std::make_shared<Window>();
    Control* control = window->addControl(std::make_unique<Control>());
    control->widget()->setFocusPolicy(Qt::StrongFocus);
    QStringList controlKeys, windowKeys;
    // Returning true says the key was handled. Only "x" is claimed here, so the left arrow,
    // character 28, goes on to the window.
    control->KeyDown.attach([&](Control&, const QString& key) {
        controlKeys << key;
        return key == QStringLiteral("x");
    });
    window->KeyDown.attach([&](Window&, const QString& key) {
        windowKeys << key;
        return true;
    });
    window->Show();
    // Qt gives keyboard focus within the active window, so this comes before SetFocus.
    QApplication::setActiveWindow(window->widget());
    control->SetFocus();
    QTest::keyClick(control->widget(), Qt::Key_X);
    QTest::keyClick(control->widget(), Qt::Key_Left);
    // The control sees both keys and the window only the one the control turned down.
    EXPECT_EQ(controlKeys, (QStringList{QStringLiteral("x"), QString(QChar(28))}));
    EXPECT_EQ(windowKeys, QStringList{QString(QChar(28))});
}

// The answer of the MouseDown handler decides what follows: true sends the later drag and release
// to the control, false ends the matter with the press.
TEST_F(WindowTest, MouseDownClaimsThePressForDragAndUp)
{
    auto window = std::make_shared<Window>();
    Control* control = window->addControl(std::make_unique<Control>());
    control->setFrame(10, 10, 100, 100);
    QStringList log;
    // Captured by reference, so the same handler can refuse the press in the second half of the
    // test.
    bool claim = true;
    control->MouseDown.attach([&](Control&, int x, int y) {
        log << QStringLiteral("down %1,%2").arg(x).arg(y);
        return claim;
    });
    control->MouseDrag.attach([&](Control&, int x, int y) { log << QStringLiteral("drag %1,%2").arg(x).arg(y); });
    control->MouseUp.attach([&](Control&, int x, int y) { log << QStringLiteral("up %1,%2").arg(x).arg(y); });
    window->Show();
    QTest::mousePress(control->widget(), Qt::LeftButton, {}, QPoint(5, 6));
    // A move names no button that caused it, hence NoButton, while the left button is given as
    // held down. That held button is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 30), control->widget()->mapToGlobal(QPointF(20, 30)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(control->widget(), &move);
    QTest::mouseRelease(control->widget(), Qt::LeftButton, {}, QPoint(20, 30));
    // The points are in the control's own coordinates: a press at 5, 6 is logged as such although
    // the control sits at 10, 10 in the window.
    EXPECT_EQ(log, (QStringList{QStringLiteral("down 5,6"), QStringLiteral("drag 20,30"), QStringLiteral("up 20,30")}));

    claim = false;
    log.clear();
    // A click is a press and a release, so a release was sent here and was not passed on.
    QTest::mouseClick(control->widget(), Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(log, QStringList{QStringLiteral("down 7,7")}) << "unclaimed: no drag or up";
}

TEST_F(WindowTest, FileDropsAreAcceptedByTypeName)
{
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    const QString picture = folder.filePath(QStringLiteral("icon.png"));
    // Both files hold the single letter x, so the picture can be told from the text by its name
    // but not by its contents.
    for (const QString& path : {text, picture}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    auto window = std::make_shared<Window>();
    Control* well = window->addControl(std::make_unique<Control>());
    well->AcceptFileDrop(QStringLiteral("public.image"));
    // Returns a bare pointer that the caller must own; the unique_ptrs below take it and keep the
    // data alive for the drag items and events, which merely point to it.
    auto drag = [](const QString& path) {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        return data;
    };
    std::unique_ptr<QMimeData> textDrag(drag(text)), pictureDrag(drag(picture));
    EXPECT_FALSE(well->acceptsDrag(kx::ui::DragItem(textDrag.get(), {})));
    EXPECT_TRUE(well->acceptsDrag(kx::ui::DragItem(pictureDrag.get(), {})));
    // With this type name added, the text file refused a moment ago is accepted.
    well->AcceptFileDrop(QStringLiteral("????"));
    EXPECT_TRUE(well->acceptsDrag(kx::ui::DragItem(textDrag.get(), {})));
    EXPECT_TRUE(well->widget()->acceptDrops());

    // Delivered: enter, then the drop with the files.
    QStringList dropped;
    well->DropObject.attach([&](Control&, kx::ui::DragItem& item, int) { dropped = item.filePaths(); });
    window->Show();
    // A drag announces itself before it drops, and Qt delivers a drop to a widget that has
    // accepted the enter event; the test keeps that order.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, pictureDrag.get(), Qt::LeftButton, {});
    QApplication::sendEvent(well->widget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, pictureDrag.get(), Qt::LeftButton, {});
    QApplication::sendEvent(well->widget(), &drop);
    EXPECT_EQ(dropped, QStringList{picture});
}

// Covers the whole path of a right click: the control's handler fills the menu, the popper chooses
// an entry, and the entry comes back to the control as a menu item.
TEST_F(WindowTest, ContextualMenuIsBuiltByTheControlAndItsPickReported)
{
    auto window = std::make_shared<Window>();
    Control* control = window->addControl(std::make_unique<Control>());
    control->ConstructContextualMenu.attach([](Control&, kx::ui::MenuItem& base, int, int) {
        base.append(kx::ui::MenuItem::create(QStringLiteral("Copy")));
        base.append(kx::ui::MenuItem::create(QStringLiteral("Reveal")));
        return true;
    });
    QString picked;
    control->ContextualMenuAction.attach([&](Control&, kx::ui::MenuItem& item) {
        picked = item.Text();
        return true;
    });
    // Takes the place of the menu's own loop, which would wait for a user. It picks index 1, the
    // second entry, and value() gives null if the menu has fewer.
    kx::ui::ContextualMenu::setPopper([](QMenu* menu, const QPoint&, QAction*) { return menu->actions().value(1); });
    window->Show();
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(3, 3), control->widget()->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(control->widget(), &request);
    // The popper is shared by all menus, so it is put back before other tests open one.
    kx::ui::ContextualMenu::setPopper(nullptr);
    EXPECT_EQ(picked, QStringLiteral("Reveal"));
}

TEST_F(WindowTest, MenuCommandsGoFromTheFocusedControlToTheWindowToTheApplication)
{
    auto window = std::make_shared<Window>();
    Control* field = window->addControl(std::make_unique<Control>());
    field->widget()->setFocusPolicy(Qt::StrongFocus);
    window->Show();
    QApplication::setActiveWindow(window->widget());
    field->SetFocus();
    // Each of the three responders gets a different command, so an answer from the wrong one would
    // show.
    field->menuHandlers().add(QStringLiteral("EditCopy"), [](kx::ui::MenuItem&) { return true; });
    window->menuHandlers().add(QStringLiteral("FileSave"), [](kx::ui::MenuItem&) { return true; });
    m_app.menuHandlers().add(QStringLiteral("AppQuit"), [](kx::ui::MenuItem&) { return true; });
    int enabled = 0;
    window->EnableMenuItems.attach([&](Window&) { ++enabled; });
    m_app.EnableMenuItems.attach([&](kx::ui::Application&) { ++enabled; });

    const QList<kx::ui::MenuResponder*> chain = kx::ui::MenuResponderChain::current();
    // Depends on the focus set above: the chain starts at the focused control and ends at the
    // application.
    ASSERT_EQ(chain, (QList<kx::ui::MenuResponder*>{field, window.get(), &m_app}));
    // Names are matched without regard to case: "editcopy" finds the handler added as "EditCopy".
    EXPECT_TRUE(chain[0]->handlesMenu(QStringLiteral("editcopy")));
    // A responder answers for itself alone; passing a command on is the business of whoever walks
    // the chain.
    EXPECT_FALSE(chain[0]->handlesMenu(QStringLiteral("FileSave")));
    EXPECT_TRUE(chain[1]->handlesMenu(QStringLiteral("FileSave")));
    EXPECT_TRUE(chain[2]->handlesMenu(QStringLiteral("AppQuit")));
    for (kx::ui::MenuResponder* responder : chain)
        responder->enableMenuItems();
    // Three responders are asked but the control has no handler attached, so the count is 2.
    EXPECT_EQ(enabled, 2);
}

class Sketch : public Canvas {
public:
    Sketch() { Paint.seal(); }
    int paints = 0;
    void Event_Paint(kx::ui::Graphics& g, const QList<QRect>&) override
    {
        ++paints;
        // The fourth value is 0 and the pixels still come out solid, so it measures transparency
        // and not opacity.
        g.setDrawingColor(kx::Color{200, 40, 40, 0});
        // Covers the points from 10 to 49 both ways; the pixel checks at 20, 20 lie well inside.
        g.FillRectangle(10, 10, 40, 40);
    }
};

TEST_F(WindowTest, CanvasPaintsAsksItsViewSelectorsAndHostsAChild)
{
    Messages messages;
    auto window = std::make_shared<Window>();
    window->setBounds(100, 100, 300, 200);
    auto* canvas = window->addControl(std::make_unique<Sketch>());
    canvas->setFrame(20, 20, 120, 80);
    // Ties the canvas to all four edges of the window, so it stretches when the window grows.
    canvas->setLocks(true, true, true, true);
    auto* hosted = new QWidget;
    canvas->setHostedWidget(hosted);
    window->Show();
    // Renders into an image at once, without waiting for the window system to ask for a repaint.
    const QImage image = canvas->widget()->grab().toImage();
    // At least one, since showing the window may paint as well as the grab.
    EXPECT_GE(canvas->paints, 1);
    EXPECT_EQ(image.pixelColor(20, 20), QColor(200, 40, 40));
    EXPECT_GE(messages.count("wantsDefaultClipping"), 1);
    // Given in the canvas's coordinates, so the child starts at 0, 0 and not at the canvas's 20,
    // 20.
    EXPECT_EQ(hosted->geometry(), QRect(0, 0, 120, 80));
    // 40 points wider than the 300 it had, so the canvas goes from 120 to 160 and the child with
    // it. The height does not change.
    window->setWidth(340);
    EXPECT_EQ(hosted->geometry(), QRect(0, 0, 160, 80)) << "the hosted child follows the canvas";

    const struct {
        Qt::NativeGestureType type;
        QByteArray selector;
    } gestures[] = {{Qt::RotateNativeGesture, "rotateWithEvent:"}, {Qt::ZoomNativeGesture, "magnifyWithEvent:"}, {Qt::SmartZoomNativeGesture, "smartMagnifyWithEvent:"}};
    for (const auto& gesture : gestures) {
        QNativeGestureEvent event(gesture.type, QPointingDevice::primaryPointingDevice(), 2, QPointF(4, 5), QPointF(4, 5), QPointF(4, 5), 0.25, {}, 0);
        QApplication::sendEvent(canvas->widget(), &event);
        // sendEvent delivers before it returns, so the last message recorded is the one this
        // gesture caused.
        ASSERT_EQ(messages.sent.last().selector, gesture.selector);
        EXPECT_EQ(messages.sent.last().receiver, canvas->handle());
        EXPECT_EQ(messages.sent.last().arguments.value(0).toMap().value(QStringLiteral("value")).toDouble(), 0.25);
    }
    m_app.appearanceChanged();
    EXPECT_EQ(messages.count("viewDidChangeEffectiveAppearance"), 1);
    window->setAppearanceName(QStringLiteral("NSAppearanceNameDarkAqua"));
    // Giving the window a different appearance changes the canvas's effective one, so its view is
    // told a second time.
    EXPECT_EQ(messages.count("viewDidChangeEffectiveAppearance"), 2);
    m_app.appearanceChanged();
    EXPECT_EQ(messages.count("viewDidChangeEffectiveAppearance"), 2) << "a window of its own appearance keeps it";
}

TEST_F(WindowTest, ScrollerAsksForItsKnobSlotOnEveryPaint)
{
    Messages messages;
    kx::ui::NativeScroller scroller(Qt::Vertical);
    scroller.resize(15, 200);
    scroller.setRange(0, 100);
    EXPECT_EQ(kx::ns::NativeHandles::classOf(scroller.handle())->name(), QStringLiteral("RDOScroller"));
    // Nothing is in the answer table yet, so the scroller asks, gets no reply and draws the groove
    // itself.
    const QImage drawn = scroller.grab().toImage();
    ASSERT_EQ(messages.count("drawKnobSlotInRect:highlight:"), 1);
    EXPECT_EQ(messages.sent.last().receiver, scroller.handle());
    EXPECT_EQ(messages.sent.last().arguments.value(0).toRectF(), QRectF(scroller.knobSlotRect()));
    // A method that answers takes the slot over: the groove is not drawn here.
    messages.answers.insert("drawKnobSlotInRect:highlight:", true);
    const QImage slotless = scroller.grab().toImage();
    EXPECT_EQ(messages.count("drawKnobSlotInRect:highlight:"), 2);
    // The two pictures were taken with the same size and range, so the groove is what makes them
    // differ.
    EXPECT_NE(drawn, slotless);
}

TEST_F(WindowTest, WindowDragStartedByCodeIsRecorded)
{
    auto window = std::make_shared<Window>();
    window->Show();
    window->performWindowDrag();
    // The count goes up on the call itself, with no mouse button pressed.
    EXPECT_EQ(window->windowDragCount(), 1);

    // A press on the background drags only a window movable by its background.
    QTest::mouseClick(window->contentWidget(), Qt::LeftButton, {}, QPoint(10, 10));
    // Still 1: the click came while the window was not yet movable by its background.
    EXPECT_EQ(window->windowDragCount(), 1);
    window->setMovableByBackground(true);
    QTest::mouseClick(window->contentWidget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(window->windowDragCount(), 2);
}

// Puts labels and a canvas into one window and checks a few pixels at places worked out from the
// frames given here.
TEST_F(WindowTest, SampleWindowRenders)
{
    auto window = std::make_shared<Window>();
    window->setTitle(QStringLiteral("Sample"));
    window->setBounds(100, 100, 420, 260);
    window->setBackgroundColor(kx::Color{236, 236, 236, 0});
    const struct {
        QRect frame;
        const char* text;
    } labels[] = {{{20, 20, 380, 20}, "Application && bundle"}, {{20, 50, 200, 20}, "Identifier: com.example.app"}};
    for (const auto& row : labels) {
        auto label = std::make_unique<kx::ui::Label>();
        label->setFrame(row.frame.x(), row.frame.y(), row.frame.width(), row.frame.height());
        label->setText(QString::fromUtf8(row.text));
        window->addControl(std::move(label));
    }
    auto* canvas = window->addControl(std::make_unique<Sketch>());
    canvas->setFrame(20, 90, 380, 150);
    window->Show();
    const QImage image = screenshot(window->widget(), QStringLiteral("sample-window"));
    // The picture is as large as the bounds set above, 420 x 260: the content without a title bar.
    EXPECT_EQ(image.size(), QSize(420, 260));
    EXPECT_TRUE(hasContent(image));
    // The point 5, 5 lies outside both labels and the canvas, so the background must show there.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(236, 236, 236)) << "the window's background colour";
    // The canvas's origin plus 20, 20, which is inside the square that Sketch fills.
    EXPECT_EQ(image.pixelColor(20 + 20, 90 + 20), QColor(200, 40, 40));
}

} // namespace
