// Canvases and containers as views of the canvas view class: painting and
// background colours, Resized/Resizing, activation, the view selectors asked
// for both through one implementation, the focus ring's mask, double clicks,
// the focused control's EnableMenuItems and the preview-panel controller.
#include "platform/core/ManualClock.h"
#include "platform/foundation/Class.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/menus/MenuResponder.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/kernel/NativeMessages.h"
#include "platform/ui/controls/PreviewPanelControl.h"
#include "platform/ui/windows/Window.h"
#include "tests/support/GuiFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTest>

namespace {

using kx::ui::Canvas;
using kx::ui::ContainerControl;
using kx::ui::Control;
using kx::ui::Window;

// Takes the place of the messenger while it lives and notes each message as a pair of receiver and
// selector, in order and with repeats. The installed function captures this object's address, so a
// Recorder must stay where it was built and must not be copied.
struct Recorder {
    QList<std::pair<kx::ns::Handle, QByteArray>> sent;
    Recorder()
    {
        kx::ui::setMessenger([this](kx::ns::Handle receiver, const QByteArray& selector, const QVariantList&) {
            sent << std::pair{receiver, selector};
            // Every message is answered with an empty QVariant, so the views under test run
            // without any method giving them a real answer.
            return QVariant();
        });
    }
    // Removes the function before the list it writes to is gone. A message sent later would
    // otherwise reach a destroyed object.
    ~Recorder() { kx::ui::setMessenger(nullptr); }
    int count(kx::ns::Handle receiver, const QByteArray& selector) const
    {
        return int(std::count(sent.begin(), sent.end(), std::pair{receiver, selector}));
    }
};

// Puts a method into a native class's table for the test and takes it out after.
struct MethodPatch {
    // Not owned: the class has to outlive the patch.
    const kx::ns::Class* cls;
    QByteArray selector;
    kx::ns::Implementation previous;
    MethodPatch(const kx::ns::Class* c, const QByteArray& s, kx::ns::Implementation method) : cls(c), selector(s)
    {
        // The table hands back the implementation it held before, which is empty if the class had
        // none for this selector. The destructor decides by that what to put back.
        previous = cls->replaceMethod(selector, std::move(method));
    }
    ~MethodPatch()
    {
        // With nothing to restore, a method that answers an empty QVariant takes over the entry.
        // Either way the test's own function leaves the table, which matters because it usually
        // refers to local variables of the test.
        if (previous)
            cls->replaceMethod(selector, previous);
        else
            cls->replaceMethod(selector, [](kx::ns::Handle, const QByteArray&, const QVariantList&) { return QVariant(); });
    }
};

class CanvasViewTest : public kxtest::GuiTest {
protected:
    // Built before each test body and destroyed after it, so an application object exists for as
    // long as the windows a test creates as locals.
    kx::ui::Application m_app;
};

// Paints a 20 × 20 square at (10, 10) and leaves the rest alone. The test can then sample (15, 15)
// for the painting and (60, 60) for the background behind it.
class Panel : public ContainerControl {
public:
    Panel() { Paint.seal(); }
    void Event_Paint(kx::ui::Graphics& g, const QList<QRect>&) override
    {
        g.setDrawingColor(kx::Color{20, 90, 200, 0});
        g.FillRectangle(10, 10, 20, 20);
    }
};

// A row that draws its own background: the window reads its overrides.
class Row : public ContainerControl {
public:
    // Answers true without setHasBackgroundColor() being called. The Row case below leaves
    // hasColor false for this reason, and its colour can come only from these overrides.
    bool hasBackgroundColor() const override { return true; }
    kx::Color backgroundColor() const override { return kx::Color{250, 200, 0, 0}; }
};

TEST_F(CanvasViewTest, ContainerPaintsOverItsBackground)
{
    auto window = std::make_shared<Window>();
    window->setBounds(100, 100, 320, 140);
    window->setBackgroundColor(kx::Color{255, 255, 255, 0});
    struct Case {
        const char* what;
        ContainerControl* container;
        bool transparent, hasColor;
        QColor expected; // at (60, 60), outside the painted square
    };
    auto* painted = window->addControl(std::make_unique<Panel>());
    auto* coloured = window->addControl(std::make_unique<ContainerControl>());
    auto* plain = window->addControl(std::make_unique<ContainerControl>());
    auto* row = window->addControl(std::make_unique<Row>());
    coloured->setBackgroundColor(kx::Color{0, 160, 0, 0});
    // The palette's window colour, not the white given to the window above. An opaque container is
    // expected to fill itself with this one, which tells it apart from a transparent container
    // showing the window.
    const QColor windowBackground = plain->widget()->palette().window().color();
    const Case cases[] = {
        {"transparent: the window shows", painted, true, false, QColor(255, 255, 255)},
        {"own colour", coloured, true, true, QColor(0, 160, 0)},
        {"opaque: the window background", plain, false, false, windowBackground},
        {"overridden colour", row, true, false, QColor(250, 200, 0)},
    };
    // Containers 75 wide start every 80 points, at 0, 80, 160 and 240, so the four fit into the
    // 320 of the window without overlapping and no sample can hit a neighbour.
    int left = 0;
    for (const Case& c : cases) {
        c.container->setFrame(left, 0, 75, 100);
        c.container->setTransparent(c.transparent);
        if (c.hasColor)
            c.container->setHasBackgroundColor(true);
        left += 80;
    }
    window->Show();
    const QImage shot = screenshot(window->widget(), QStringLiteral("containers"));
    ASSERT_TRUE(hasContent(shot));
    // What shows through a container is the window's: sampled from the whole content.
    auto at = [&](ContainerControl* c, int x, int y) {
        return window->contentWidget()->grab().toImage().pixelColor(c->left() + x, c->top() + y);
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.container, 60, 60), c.expected) << c.what;
    EXPECT_EQ(at(painted, 15, 15), QColor(20, 90, 200)) << "Paint draws over it";
    // The colour itself stays set. Only the switch is turned off, and the window's white shows
    // again because this container is transparent.
    coloured->setHasBackgroundColor(false);
    EXPECT_EQ(at(coloured, 60, 60), QColor(255, 255, 255)) << "not drawn while switched off";
}

TEST_F(CanvasViewTest, ContainerResizingDuringTheUsersResizeAndResizedOnce)
{
    // The end of a user's resize is recognised by time passing without another step, so the test
    // moves the clock itself. It is declared before the window and so outlives it.
    kx::ManualClock clock;
    kx::Clock::install(&clock);
    auto window = std::make_shared<Window>();
    window->setBounds(100, 100, 300, 200);
    auto* container = window->addControl(std::make_unique<ContainerControl>());
    container->setFrame(0, 0, 100, 100);
    // With these locks the container follows the window's width. It is 140 wide at a window width
    // of 300, grows to 160 when code sets 320, and reaches 220 when the user's resize ends at 380.
    container->setLocks(true, true, true, false);
    int resized = 0, resizing = 0;
    container->Resized.attach([&](ContainerControl&) { ++resized; });
    container->Resizing.attach([&](ContainerControl&) { ++resizing; });
    container->setWidth(120);
    EXPECT_EQ(resized, 0) << "not before it opens";
    window->Show();

    container->setWidth(140);
    EXPECT_EQ(std::pair(resized, resizing), std::pair(1, 0)) << "by code: Resized at once";
    container->setLeft(5);
    EXPECT_EQ(resized, 1) << "a move is no resize";
    window->setWidth(320);
    EXPECT_EQ(std::pair(resized, resizing), std::pair(2, 0)) << "the window's resize by code, through the locks";

    // Resizing the Qt widget directly stands for the user dragging the edge, whereas
    // window->setWidth() above counts as a resize by code. Events are processed after each width
    // so that each one arrives as a step of its own.
    for (int width : {340, 360, 380}) {
        window->widget()->resize(width, window->widget()->height());
        QApplication::processEvents();
    }
    EXPECT_EQ(std::pair(resized, resizing), std::pair(2, 3)) << "each step of the user's resize";
    EXPECT_EQ(container->width(), 220);
    clock.advanceMilliseconds(250);
    EXPECT_EQ(std::pair(resized, resizing), std::pair(3, 3)) << "once when it ends";
    // A further second without any resize shows that Resized is raised once for the whole drag and
    // does not repeat.
    clock.advanceMilliseconds(1000);
    EXPECT_EQ(resized, 3);
    kx::Clock::install(nullptr);
}

TEST_F(CanvasViewTest, WindowActivationReachesCanvasesAndContainers)
{
    auto window = std::make_shared<Window>();
    auto* canvas = window->addControl(std::make_unique<Canvas>());
    auto* container = window->addControl(std::make_unique<ContainerControl>());
    auto* inner = container->addControl(std::make_unique<Canvas>());
    QStringList heard;
    window->Activate.attach([&](Window&) { heard << QStringLiteral("window+"); });
    window->Deactivate.attach([&](Window&) { heard << QStringLiteral("window-"); });
    // The handlers also check the state seen during the event: active() must already be true in
    // Activate and already false in Deactivate. Otherwise "canvas?" is noted and the final
    // comparison fails.
    canvas->Activate.attach([&](Canvas& c) { heard << (c.active() ? QStringLiteral("canvas+") : QStringLiteral("canvas?")); });
    canvas->Deactivate.attach([&](Canvas& c) { heard << (c.active() ? QStringLiteral("canvas?") : QStringLiteral("canvas-")); });
    container->Activate.attach([&](ContainerControl&) { heard << QStringLiteral("container+"); });
    container->Deactivate.attach([&](ContainerControl&) { heard << QStringLiteral("container-"); });
    inner->Activate.attach([&](Canvas&) { heard << QStringLiteral("inner+"); });
    // A second window is needed to take the activation away from the first, which is what raises
    // the Deactivate events.
    auto other = std::make_shared<Window>();
    window->Show();
    other->Show();
    QApplication::setActiveWindow(window->widget());
    EXPECT_TRUE(canvas->active());
    QApplication::setActiveWindow(other->widget());
    EXPECT_FALSE(canvas->active());
    // The window hears first, then its controls in the order they were added, with a container
    // before the canvas inside it. There is no "inner-" because no Deactivate handler was attached
    // to the inner canvas.
    EXPECT_EQ(heard, (QStringList{"window+", "canvas+", "container+", "inner+", "window-", "canvas-", "container-"}));
}

TEST_F(CanvasViewTest, CanvasesAndContainersAskTheSameViewSelectors)
{
    // Installed before the window and its views are made, so messages sent while they are built
    // and first shown are noted as well.
    Recorder recorder;
    auto window = std::make_shared<Window>();
    window->setBounds(100, 100, 300, 200);
    auto* canvas = window->addControl(std::make_unique<Canvas>());
    auto* container = window->addControl(std::make_unique<ContainerControl>());
    container->setFrame(150, 0, 100, 100);
    window->Show();
    for (Control* view : {static_cast<Control*>(canvas), static_cast<Control*>(container)}) {
        SCOPED_TRACE(view == canvas ? "canvas" : "container");
        const kx::ns::Handle handle = view->handle();
        EXPECT_EQ(kx::ns::NativeHandles::classOf(handle), kx::ui::native::canvasViewClass());
        // Grabbing forces a paint, and painting asks for the clipping. The window may have painted
        // on being shown too, so the count is checked as at least one.
        view->widget()->grab();
        EXPECT_GE(recorder.count(handle, "wantsDefaultClipping"), 1);
        const struct {
            Qt::NativeGestureType type;
            QByteArray selector;
        } gestures[] = {{Qt::RotateNativeGesture, "rotateWithEvent:"}, {Qt::ZoomNativeGesture, "magnifyWithEvent:"},
                        {Qt::SmartZoomNativeGesture, "smartMagnifyWithEvent:"}};
        for (const auto& gesture : gestures) {
            QNativeGestureEvent event(gesture.type, QPointingDevice::primaryPointingDevice(), 2, QPointF(4, 5), QPointF(4, 5),
                                      QPointF(4, 5), 0.5, {}, 0);
            QApplication::sendEvent(view->widget(), &event);
            EXPECT_EQ(recorder.count(handle, gesture.selector), 1) << gesture.selector.constData();
        }
        // Switches to whichever appearance is not the current one, so that each pass of the loop
        // makes a real change.
        window->setAppearanceName(window->appearanceName() == QStringLiteral("NSAppearanceNameDarkAqua")
                                      ? QStringLiteral("NSAppearanceNameAqua")
                                      : QStringLiteral("NSAppearanceNameDarkAqua"));
        // Changing the window's appearance reaches both views, whichever one is being tested. By
        // its own pass the container has already been told once during the canvas's pass, so it
        // counts 2.
        EXPECT_EQ(recorder.count(handle, "viewDidChangeEffectiveAppearance"), view == canvas ? 1 : 2);

        // Offscreen keeps one ratio: the view was told of another, and the
        // screen change Qt sends brings it back.
        auto* cv = kx::ui::canvasViewOf(view);
        ASSERT_NE(cv, nullptr);
        const double ratio = view->widget()->devicePixelRatioF();
        // Called on this one view, so the count starts from nothing in both passes: 1 for the
        // doubled ratio, 2 when the screen change restores the real one. The second screen change
        // finds the ratio already right and sends nothing.
        cv->scaleChanged(ratio * 2);
        EXPECT_EQ(recorder.count(handle, "viewDidChangeBackingProperties"), 1);
        QEvent screenChange(QEvent::ScreenChangeInternal);
        QApplication::sendEvent(view->widget(), &screenChange);
        EXPECT_EQ(recorder.count(handle, "viewDidChangeBackingProperties"), 2);
        EXPECT_EQ(cv->scaleFactor(), ratio);
        QApplication::sendEvent(view->widget(), &screenChange);
        EXPECT_EQ(recorder.count(handle, "viewDidChangeBackingProperties"), 2) << "no change, no message";
    }
    int scaleEvents = 0;
    canvas->ScaleFactorChanged.attach([&](Canvas&) { ++scaleEvents; });
    // The loop left the canvas at the widget's real ratio, so 3 is a change and raises the event
    // once.
    canvas->scaleChanged(3);
    EXPECT_EQ(scaleEvents, 1);
}

TEST_F(CanvasViewTest, FocusRingTakesTheShapeTheMaskMethodDraws)
{
    auto window = std::make_shared<Window>();
    window->setBounds(100, 100, 200, 200);
    auto* canvas = window->addControl(std::make_unique<Canvas>());
    canvas->setFrame(20, 20, 100, 100);
    canvas->setAcceptFocus(true);
    window->Show();
    // Qt reports a widget as focused only inside the active window, so the window is activated
    // before the canvas asks for the focus.
    QApplication::setActiveWindow(window->widget());
    canvas->SetFocus();
    ASSERT_TRUE(canvas->hasFocus());
    const QColor ring = canvas->widget()->palette().highlight().color();
    const QColor background = canvas->widget()->palette().window().color();
    auto ringAt = [&](const QImage& image, int x, int y) { return image.pixelColor(x, y) == ring; };

    // The class's own method: the bounds.
    QImage image = screenshot(canvas->widget(), QStringLiteral("focus-ring-bounds"));
    // The ring runs just inside the 100 × 100 bounds: (1, 50) lies on the left edge and (50, 98)
    // on the bottom one, while the middle stays free.
    EXPECT_TRUE(ringAt(image, 1, 50));
    EXPECT_TRUE(ringAt(image, 50, 98));
    EXPECT_FALSE(ringAt(image, 50, 50));

    struct Case {
        const char* what;
        std::function<void(kx::ui::Graphics&)> draw;
        QList<QPoint> ringAt, clearAt;
    };
    // The square covers 30 to 69 in both directions, so the ring is found just inside it at x = 31
    // and y = 68. Its middle, the point (27, 50) outside it and the old ring place (1, 50) must
    // show the background.
    const Case cases[] = {
        {"a square in the middle", [](kx::ui::Graphics& g) { g.FillRectangle(30, 30, 40, 40); },
         {QPoint(31, 50), QPoint(50, 68)}, {QPoint(1, 50), QPoint(50, 50), QPoint(27, 50)}},
        {"nothing drawn: no ring", [](kx::ui::Graphics&) {}, {}, {QPoint(1, 50), QPoint(31, 50)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool sawMask = false;
        // Lives for one pass of the loop. The class's own method is back before the next row, and
        // the captured sawMask and c are not used beyond their lifetime.
        MethodPatch patch(kx::ui::native::canvasViewClass(), "drawFocusRingMask",
                          [&](kx::ns::Handle receiver, const QByteArray&, const QVariantList&) {
                              EXPECT_EQ(receiver, canvas->handle());
                              // The mask is reached through a static function instead of an
                              // argument, and exists only during this call. It is null outside, as
                              // checked after the loop.
                              kx::ui::Graphics* mask = Canvas::focusRingMask();
                              sawMask = mask != nullptr;
                              if (mask)
                                  c.draw(*mask);
                              return QVariant(false);
                          });
        // The grab repaints the canvas and thereby runs the patched method, so sawMask has its
        // answer only after this line.
        image = canvas->widget()->grab().toImage();
        screenshot(canvas->widget(), QStringLiteral("focus-ring-%1").arg(int(&c - cases)));
        EXPECT_TRUE(sawMask);
        for (QPoint p : c.ringAt)
            EXPECT_TRUE(ringAt(image, p.x(), p.y())) << p.x() << "," << p.y();
        for (QPoint p : c.clearAt)
            EXPECT_EQ(image.pixelColor(p), background) << p.x() << "," << p.y();
    }
    EXPECT_EQ(Canvas::focusRingMask(), nullptr) << "only while the method runs";
    // The patches are gone by now, so the class's own method would draw the ring at (1, 50) again.
    // Its absence is therefore due to this switch.
    canvas->setUseFocusRing(false);
    image = canvas->widget()->grab().toImage();
    EXPECT_FALSE(ringAt(image, 1, 50));
}

TEST_F(CanvasViewTest, FocusedContainerDrawsItsRingUnlessSwitchedOff)
{
    auto window = std::make_shared<Window>();
    auto* container = window->addControl(std::make_unique<ContainerControl>());
    container->setFrame(0, 0, 80, 60);
    window->Show();
    QApplication::setActiveWindow(window->widget());
    EXPECT_EQ(container->widget()->focusPolicy(), Qt::NoFocus) << "no focus by default";
    // Accepting focus changes the Qt policy from none to StrongFocus, which allows both tabbing
    // and clicking into the container. SetFocus() is called only after that.
    container->setAcceptFocus(true);
    EXPECT_EQ(container->widget()->focusPolicy(), Qt::StrongFocus);
    container->SetFocus();
    ASSERT_TRUE(container->hasFocus());
    const QColor ring = container->widget()->palette().highlight().color();
    // The point (1, 30) is halfway down the left edge of the 80 × 60 container, where a ring along
    // the bounds must pass.
    EXPECT_EQ(container->widget()->grab().toImage().pixelColor(1, 30), ring);
    container->setUseFocusRing(false);
    EXPECT_NE(container->widget()->grab().toImage().pixelColor(1, 30), ring);
}

TEST_F(CanvasViewTest, CanvasDoubleClickFollowsItsMouseDown)
{
    auto window = std::make_shared<Window>();
    auto* canvas = window->addControl(std::make_unique<Canvas>());
    QStringList heard;
    canvas->MouseDown.attach([&](Control&, int, int) { heard << QStringLiteral("down"); return false; });
    canvas->DoubleClick.attach([&](Canvas&, int x, int y) { heard << QStringLiteral("double %1,%2").arg(x).arg(y); });
    window->Show();
    // A single click first, which must not raise DoubleClick: the count of exactly one below
    // covers both calls.
    QTest::mouseClick(canvas->widget(), Qt::LeftButton, {}, QPoint(7, 8));
    QTest::mouseDClick(canvas->widget(), Qt::LeftButton, {}, QPoint(7, 8));
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_EQ(heard.count(QStringLiteral("double 7,8")), 1);
    EXPECT_EQ(heard.last(), QStringLiteral("double 7,8"));
    // The entry just before the double click has to be a MouseDown, so a handler can rely on
    // having seen the press first. How many presses came in total is left open.
    EXPECT_EQ(heard.at(heard.size() - 2), QStringLiteral("down"));
}

TEST_F(CanvasViewTest, FocusedControlTakesPartInEnablingMenus)
{
    auto window = std::make_shared<Window>();
    auto* canvas = window->addControl(std::make_unique<Canvas>());
    canvas->setAcceptFocus(true);
    window->Show();
    QApplication::setActiveWindow(window->widget());
    canvas->SetFocus();
    QStringList heard;
    canvas->EnableMenuItems.attach([&](Control&) { heard << QStringLiteral("canvas"); });
    window->EnableMenuItems.attach([&](Window&) { heard << QStringLiteral("window"); });
    // The chain is fetched after the focus is set and walked directly, without opening a menu. The
    // expected order shows that it starts at the focused control and goes outwards to the window.
    for (kx::ui::MenuResponder* responder : kx::ui::MenuResponderChain::current())
        responder->enableMenuItems();
    EXPECT_EQ(heard, (QStringList{"canvas", "window"}));
}

// Notes the type and does not call the base method, so nothing is registered with the control and
// its list of accepted types stays empty.
class DropWell : public ContainerControl {
public:
    QStringList passedOn;
    void AcceptFileDrop(const QString& typeName) override { passedOn << typeName; }
};

TEST_F(CanvasViewTest, ContainerTakesOverAcceptFileDrop)
{
    auto window = std::make_shared<Window>();
    auto* well = window->addControl(std::make_unique<DropWell>());
    // Called through the base class on purpose: the override is reached from there only if the
    // method is virtual in Control.
    Control& asControl = *well;
    asControl.AcceptFileDrop(QStringLiteral("public.image"));
    EXPECT_EQ(well->passedOn, QStringList{"public.image"});
    EXPECT_TRUE(well->acceptedFileTypes().isEmpty());
}

TEST_F(CanvasViewTest, PreviewPanelGoesToTheFirstViewUpFromTheFocusThatAccepts)
{
    auto window = std::make_shared<Window>();
    auto* container = window->addControl(std::make_unique<ContainerControl>());
    container->setFrame(0, 0, 200, 200);
    auto* canvas = container->addControl(std::make_unique<Canvas>());
    canvas->setAcceptFocus(true);
    window->Show();
    QApplication::setActiveWindow(window->widget());
    canvas->SetFocus();
    const kx::ns::Handle panel = 0x5150;

    // The patched methods refer to both of these. Each row can thus change who accepts by
    // assigning the set, without patching the classes again, and they are declared before the
    // patches so as to outlive them.
    QSet<kx::ns::Handle> accepting;
    QList<std::pair<kx::ns::Handle, QByteArray>> calls;
    auto method = [&](bool answer) {
        // The answer flag is copied because it is a parameter of the outer function and is gone
        // once that returns. With true the method says whether its receiver is in the accepting
        // set; with false, used for begin and end, it only notes the call.
        return [&, answer](kx::ns::Handle receiver, const QByteArray& selector, const QVariantList& arguments) -> QVariant {
            EXPECT_EQ(kx::ns::handleFromValue(arguments.value(0)), panel);
            calls << std::pair{receiver, selector};
            return answer ? QVariant(accepting.contains(receiver)) : QVariant();
        };
    };
    // Programs add the methods to the classes' tables, as the run-time patch does.
    MethodPatch viewAccepts(kx::ui::native::canvasViewClass(), "acceptsPreviewPanelControl:", method(true));
    MethodPatch viewBegin(kx::ui::native::canvasViewClass(), "beginPreviewPanelControl:", method(false));
    MethodPatch viewEnd(kx::ui::native::canvasViewClass(), "endPreviewPanelControl:", method(false));
    // The window has a native class of its own, so patching the canvas view class covers the
    // canvas and the container but not the window.
    MethodPatch windowAccepts(kx::ui::native::windowClass(), "acceptsPreviewPanelControl:", method(true));
    MethodPatch windowBegin(kx::ui::native::windowClass(), "beginPreviewPanelControl:", method(false));
    MethodPatch windowEnd(kx::ui::native::windowClass(), "endPreviewPanelControl:", method(false));

    struct Case {
        const char* what;
        QSet<kx::ns::Handle> accepting;
        kx::ns::Handle expected;
        // The search goes from canvas to container to window and stops at the first that accepts,
        // which makes 1, 2 or 3 questions. The canvas row lets the window accept as well, to show
        // that the nearer view wins.
        int asked;
    };
    const Case cases[] = {
        {"none accepts", {}, 0, 3},
        {"the focused canvas", {canvas->handle(), window->handle()}, canvas->handle(), 1},
        {"its container", {container->handle()}, container->handle(), 2},
        {"the window", {window->handle()}, window->handle(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        accepting = c.accepting;
        calls.clear();
        const kx::ns::Handle controller = kx::ui::PreviewPanelControl::begin(panel);
        EXPECT_EQ(controller, c.expected);
        // Only the questions are counted, because the list also holds the begin call made to the
        // view that accepted.
        const int asked = int(std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.second == "acceptsPreviewPanelControl:"; }));
        EXPECT_EQ(asked, c.asked);
        // A result of 0 means that nobody took the panel, so there is no controller to end.
        // Otherwise begin and then end must be the latest call, each made to that same controller.
        if (controller) {
            EXPECT_EQ(calls.last(), std::pair(controller, QByteArray("beginPreviewPanelControl:")));
            kx::ui::PreviewPanelControl::end(controller, panel);
            EXPECT_EQ(calls.last(), std::pair(controller, QByteArray("endPreviewPanelControl:")));
        }
    }
    EXPECT_NE(kx::ns::Class::named(QStringLiteral("RDOListboxView")), nullptr);
}

} // namespace
