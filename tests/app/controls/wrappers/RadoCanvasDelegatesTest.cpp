// The patch of the canvas view class: nothing before init but the nil
// unregistration's log line, init twice, routing of the seven methods to the
// registered delegate of a canvas and of a container (from real Qt events
// where Qt has them), the fallbacks for views without a delegate or with one
// that is gone, and a replaced delegate.
#include "app/controls/wrappers/RadoCanvasDelegates.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/kernel/NativeMessages.h"
#include "platform/ui/windows/Window.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>

#include <functional>

namespace {

using kx::ui::Canvas;
using kx::ui::ContainerControl;
using kx::ui::Window;

// Records every call with its view; answers and draws as the test says.
struct Delegate : RadoCanvasDelegate {
    // note() appends to calls and views together, so the same index in both describes one call.
    QStringList calls;
    QList<kx::ns::Handle> views;
    // Filled by rotate and magnify alone, so its indexes do not match those of calls once other
    // methods have been recorded.
    QList<double> gestureValues;
    // Returned as it stands by disableBoundsClipping. The view's wantsDefaultClipping answers the
    // opposite, so true here reads as false there.
    bool disableClipping = false;
    // Left empty, the delegate draws no mask but still answers true, which the focus ring test
    // uses as a case of its own.
    std::function<void(kx::ui::Graphics&)> drawMask;

    void note(const char* what, kx::ns::Handle view)
    {
        calls << QLatin1String(what);
        views << view;
    }
    void gesture_rotate(kx::ns::Handle view, const QVariantMap& event) override
    {
        note("rotate", view);
        gestureValues << event.value(QStringLiteral("value")).toDouble();
    }
    void gesture_magnify(kx::ns::Handle view, const QVariantMap& event) override
    {
        note("magnify", view);
        gestureValues << event.value(QStringLiteral("value")).toDouble();
    }
    void gesture_smartMagnify(kx::ns::Handle view, const QVariantMap&) override { note("smartMagnify", view); }
    bool drawFocusRingMask(kx::ns::Handle view) override
    {
        note("mask", view);
        // The drawing surface comes from a static accessor and not from an argument, so it is
        // tested for null before use.
        if (drawMask && Canvas::focusRingMask())
            drawMask(*Canvas::focusRingMask());
        return true;
    }
    bool disableBoundsClipping(kx::ns::Handle view) override
    {
        note("clipping", view);
        return disableClipping;
    }
    void viewDidChangeEffectiveAppearance(kx::ns::Handle view) override { note("appearance", view); }
    void viewDidChangeBackingProperties(kx::ns::Handle view) override { note("backing", view); }
};

// Makes a one-finger gesture at (10, 10), a point inside both 100 by 80 controls. Delivery is
// synchronous, so a delegate's record can be read as soon as this returns. The pointing device is
// looked up on the first call and kept.
void sendGesture(QWidget* widget, Qt::NativeGestureType type, double value)
{
    static const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
    QNativeGestureEvent event(type, device, 1, QPointF(10, 10), QPointF(10, 10), QPointF(10, 10), value, QPointF());
    QApplication::sendEvent(widget, &event);
}

// Opens a window with one canvas and one container for each test, as these are the two kinds of
// control a delegate can be registered for.
class RadoCanvasDelegatesTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        window = std::make_shared<Window>();
        window->setBounds(100, 100, 300, 200);
        // The window owns both controls; the members are borrowed pointers that are good until
        // TearDown lets the window go.
        canvas = window->addControl(std::make_unique<Canvas>());
        canvas->setFrame(10, 10, 100, 80);
        container = window->addControl(std::make_unique<ContainerControl>());
        container->setFrame(150, 10, 100, 80);
        window->Show();
    }
    void TearDown() override
    {
        // A test's sink may write to a local list that no longer exists by now, so it is removed
        // before closing the window can log anything.
        kx::SystemLog::setSink(nullptr);
        window.reset();
        GuiTest::TearDown();
    }

    // Sends a message by selector, as the native side would, so the call goes through whatever
    // method the class has at that moment.
    QVariant send(kx::ns::Handle view, const char* selector, const QVariantList& arguments = {})
    {
        return kx::ui::sendNative(view, selector, arguments);
    }

    // Declared before the window, so it is constructed first and destroyed last.
    kx::ui::Application app;
    std::shared_ptr<Window> window;
    Canvas* canvas = nullptr;
    ContainerControl* container = nullptr;
};

TEST_F(RadoCanvasDelegatesTest, BeforeInitOnlyTheNilUnregistrationIsAllowed)
{
    // The delegates' table is made once for the process: "before init" holds
    // only in a process of its own, whichever tests ran before this one.
    if (kxtest::ranAgainWith({}))
        return;
    QStringList log;
    kx::SystemLog::setSink([&](const QString& line) { log << line; });
    auto delegate = std::make_shared<Delegate>();
    EXPECT_THROW(RadoCanvasDelegates::registerDelegateForCanvas(delegate, canvas), kx::NilObjectException);
    EXPECT_THROW(RadoCanvasDelegates::registerDelegateForContainerControl(delegate, container), kx::NilObjectException);
    // A real canvas needs the table and so throws, while nil further down is dealt with by a log
    // line before the table is touched.
    EXPECT_THROW(RadoCanvasDelegates::unregisterCanvas(canvas), kx::NilObjectException);
    EXPECT_THROW(RadoCanvasDelegates::unregisterContainerControl(container), kx::NilObjectException);
    // -1 stands for no table yet, as distinct from the 0 of an empty table after init.
    EXPECT_EQ(RadoCanvasDelegates::entryCount(), -1);
    EXPECT_NO_THROW(RadoCanvasDelegates::unregisterCanvas(nullptr));
    EXPECT_NO_THROW(RadoCanvasDelegates::unregisterContainerControl(nullptr));
    // The whole log is compared, so this also shows that the refused calls above wrote nothing to
    // it.
    EXPECT_EQ(log, (QStringList{
                       "RadoCanvasDelegates.unregisterCanvas trying to unregister a canvas that's already been closed",
                       "RadoCanvasDelegates.unregisterContainerControl trying to unregister a canvas that's already been closed"}));
    // The class's own methods are still in place.
    EXPECT_EQ(send(canvas->handle(), "wantsDefaultClipping"), QVariant(true));
}

TEST_F(RadoCanvasDelegatesTest, InitTwiceChangesNothing)
{
    // The first init makes the table the process keeps: run in a process of
    // its own so it is the first.
    if (kxtest::ranAgainWith({}))
        return;
    RadoCanvasDelegates::init();
    EXPECT_EQ(RadoCanvasDelegates::entryCount(), 0);
    auto delegate = std::make_shared<Delegate>();
    // Set to true so that a patched view answers false, which the unpatched class does not do by
    // itself.
    delegate->disableClipping = true;
    // Gives the table one entry before the second init, so that a table made anew would be seen as
    // a count of 0.
    RadoCanvasDelegates::registerDelegateForCanvas(delegate, canvas);
    const kx::ns::Class* cls = kx::ns::Class::named(QStringLiteral("RDOCanvasView"));
    const auto types = cls->instanceMethod("wantsDefaultClipping")->types;

    // A nil control is refused after init too, and nothing is stored.
    EXPECT_THROW(RadoCanvasDelegates::registerDelegateForCanvas(delegate, nullptr), kx::NilObjectException);
    EXPECT_THROW(RadoCanvasDelegates::registerDelegateForContainerControl(delegate, nullptr), kx::NilObjectException);

    RadoCanvasDelegates::init();
    EXPECT_EQ(RadoCanvasDelegates::entryCount(), 1) << "the dictionary is not made again";
    EXPECT_EQ(cls->instanceMethod("wantsDefaultClipping")->types, types);
    // The Objective-C type encoding of the method: a bool result, then the receiver and the
    // selector, with no further arguments.
    EXPECT_EQ(types, QByteArray("B@:"));
    // ownSelectors is asked so that the methods are known to sit on this class itself.
    for (const char* selector : {"rotateWithEvent:", "magnifyWithEvent:", "smartMagnifyWithEvent:", "drawFocusRingMask",
                                 "wantsDefaultClipping", "viewDidChangeEffectiveAppearance", "viewDidChangeBackingProperties"})
        EXPECT_TRUE(cls->ownSelectors().contains(selector)) << selector;
    EXPECT_EQ(send(canvas->handle(), "wantsDefaultClipping"), QVariant(false));
    // Had the second init stacked another handler on the first, one message would have been
    // recorded twice.
    EXPECT_EQ(delegate->calls, QStringList{"clipping"}) << "one handler, called once";
}

TEST_F(RadoCanvasDelegatesTest, CallsReachTheDelegateOfEachView)
{
    // Safe to repeat in whatever order the tests run, since a later init keeps the table it finds.
    RadoCanvasDelegates::init();
    // Separate delegates, so a call routed to the wrong view would turn up in the other one's
    // list.
    auto onCanvas = std::make_shared<Delegate>();
    auto onContainer = std::make_shared<Delegate>();
    RadoCanvasDelegates::registerDelegateForCanvas(onCanvas, canvas);
    RadoCanvasDelegates::registerDelegateForContainerControl(onContainer, container);

    // Gestures from Qt's events, consumed by the view.
    sendGesture(canvas->widget(), Qt::ZoomNativeGesture, 0.25);
    sendGesture(canvas->widget(), Qt::RotateNativeGesture, 15);
    // Linux input makes no smart zoom; the route is there all the same.
    sendGesture(container->widget(), Qt::SmartZoomNativeGesture, 1);
    EXPECT_EQ(onCanvas->calls, (QStringList{"magnify", "rotate"}));
    // The amounts from Qt's events arrive unchanged under the map's value key, in the order they
    // were sent.
    EXPECT_EQ(onCanvas->gestureValues, (QList<double>{0.25, 15}));
    EXPECT_EQ(onContainer->calls, QStringList{"smartMagnify"});
    EXPECT_EQ(onContainer->views, QList<kx::ns::Handle>{container->handle()});

    // Appearance and backing changes.
    onCanvas->calls.clear();
    canvas->appearanceChanged();
    canvas->scaleChanged(2);
    EXPECT_EQ(onCanvas->calls, (QStringList{"appearance", "backing"}));

    // Clipping: the delegate's answer negated.
    for (bool disable : {false, true}) {
        // The delegate is asked again for each message, so changing its answer takes effect
        // without registering it anew.
        onContainer->disableClipping = disable;
        EXPECT_EQ(send(container->handle(), "wantsDefaultClipping"), QVariant(!disable));
    }
}

TEST_F(RadoCanvasDelegatesTest, FocusRingIsWhatTheDelegateDrawsOrTheBounds)
{
    RadoCanvasDelegates::init();
    // Sets up keyboard focus, which the ring depends on: the canvas must accept focus and its
    // window must be active before SetFocus can succeed.
    canvas->setAcceptFocus(true);
    QApplication::setActiveWindow(window->widget());
    canvas->SetFocus();
    // Without focus no ring would be drawn, and the checks for clear pixels would pass for the
    // wrong reason.
    ASSERT_TRUE(canvas->hasFocus());
    const QColor ring = canvas->widget()->palette().highlight().color();
    // Compares the exact palette colour, so the points have to lie on the solid part of the ring.
    auto ringAt = [&](const QImage& image, QPoint p) { return image.pixelColor(p) == ring; };

    // No delegate: the bounds.
    QImage image = screenshot(canvas->widget(), QStringLiteral("delegates-ring-bounds"));
    // In the 100 by 80 canvas, (1, 40) is on the left edge and (50, 40) in the middle: the ring is
    // an outline, not a filled area.
    EXPECT_TRUE(ringAt(image, QPoint(1, 40)));
    EXPECT_FALSE(ringAt(image, QPoint(50, 40)));

    auto delegate = std::make_shared<Delegate>();
    RadoCanvasDelegates::registerDelegateForCanvas(delegate, canvas);
    struct Case {
        const char* what;
        std::function<void(kx::ui::Graphics&)> draw;
        QList<QPoint> ringAt, clearAt;
    };
    // The square spans x 30 to 69 and y 20 to 59, so (31, 40) is just inside its left edge and
    // (50, 40) is its clear centre. The clear (1, 40) shows that the ring round the bounds is
    // replaced, not added to.
    const Case cases[] = {
        {"a square drawn", [](kx::ui::Graphics& g) { g.FillRectangle(30, 20, 40, 40); }, {QPoint(31, 40)},
         {QPoint(1, 40), QPoint(50, 40)}},
        {"nothing drawn, True answered: no ring", nullptr, {}, {QPoint(1, 40), QPoint(31, 40)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null function leaves drawMask empty, so the second case answers true without drawing.
        // That counts as an empty mask and does not fall back to the bounds.
        delegate->drawMask = c.draw;
        // Grabbing paints the widget afresh, which is what makes the view ask for its mask again.
        image = canvas->widget()->grab().toImage();
        EXPECT_TRUE(delegate->calls.contains(QStringLiteral("mask")));
        for (QPoint p : c.ringAt)
            EXPECT_TRUE(ringAt(image, p)) << p.x() << "," << p.y();
        for (QPoint p : c.clearAt)
            EXPECT_FALSE(ringAt(image, p)) << p.x() << "," << p.y();
    }

    // Gone without unregistering: the bounds again.
    delegate.reset();
    image = canvas->widget()->grab().toImage();
    EXPECT_TRUE(ringAt(image, QPoint(1, 40)));
}

TEST_F(RadoCanvasDelegatesTest, MissingDeadAndReplacedDelegates)
{
    RadoCanvasDelegates::init();
    const kx::ns::Handle view = canvas->handle();
    // Sends the seven-method set without the focus ring mask, which is six messages. Clipping goes
    // last because its answer is the result. One gesture map serves all three gestures, as the
    // route depends on the selector and not on the map's contents.
    auto everything = [&](kx::ns::Handle target) {
        const QVariantMap gesture = Canvas::gestureEvent(QStringLiteral("magnify"), 0.5, QPointF(1, 1));
        send(target, "rotateWithEvent:", {gesture});
        send(target, "magnifyWithEvent:", {gesture});
        send(target, "smartMagnifyWithEvent:", {gesture});
        send(target, "viewDidChangeEffectiveAppearance");
        send(target, "viewDidChangeBackingProperties");
        return send(target, "wantsDefaultClipping");
    };
    // Never registered: nothing happens, clipping stays on.
    EXPECT_EQ(everything(view), QVariant(true));

    // Registered and then gone: the same as never registered.
    auto first = std::make_shared<Delegate>();
    first->disableClipping = true;
    RadoCanvasDelegates::registerDelegateForCanvas(first, canvas);
    EXPECT_EQ(everything(view), QVariant(false));
    EXPECT_EQ(first->calls.size(), 6);
    first.reset();
    // The table holds a weak reference under the view's handle. When the delegate dies the entry
    // is found but leads nowhere, and the view behaves as if it had none.
    EXPECT_TRUE(RadoCanvasDelegates::hasEntry(view)) << "the entry stays";
    EXPECT_EQ(everything(view), QVariant(true));

    // A second registration replaces the first; unregistering removes the entry.
    auto replaced = std::make_shared<Delegate>();
    auto second = std::make_shared<Delegate>();
    second->disableClipping = true;
    // Both delegates stay alive to the end of the test, so the silence of the first comes from
    // being replaced and not from being gone.
    RadoCanvasDelegates::registerDelegateForCanvas(replaced, canvas);
    RadoCanvasDelegates::registerDelegateForCanvas(second, canvas);
    EXPECT_EQ(everything(view), QVariant(false));
    EXPECT_TRUE(replaced->calls.isEmpty());
    EXPECT_EQ(second->calls, (QStringList{"rotate", "magnify", "smartMagnify", "appearance", "backing", "clipping"}));
    RadoCanvasDelegates::unregisterCanvas(canvas);
    EXPECT_FALSE(RadoCanvasDelegates::hasEntry(view));
    EXPECT_EQ(everything(view), QVariant(true));
    // Still 6 from the earlier round: after unregistering, the living delegate hears nothing more.
    EXPECT_EQ(second->calls.size(), 6);

    // A control as its own delegate, held through the control's lifetime.
    struct SelfCanvas : Canvas, Delegate {};
    auto* self = window->addControl(std::make_unique<SelfCanvas>());
    self->setFrame(0, 100, 50, 50);
    // weakDelegate makes a registrable delegate from the plain pointer without taking ownership,
    // so the control is not kept alive by its own registration.
    RadoCanvasDelegates::registerDelegateForCanvas(RadoCanvasDelegates::weakDelegate(self), self);
    send(self->handle(), "viewDidChangeEffectiveAppearance");
    EXPECT_EQ(self->calls, QStringList{"appearance"});
}

} // namespace
