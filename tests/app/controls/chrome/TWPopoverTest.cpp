// The popover window: the anchor it builds, where the popover stands, the
// close it asks for and the one it refuses, the deferred close of the hidden
// window, keys, fading on the clock, and two popovers side by side.
#include "app/controls/chrome/TWPopover.h"

#include "tests/app/controls/chrome/ChromeFixture.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/appkit/NSPopover.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QTest>

namespace {

using kx::ns::Handle;
using kx::ui::appkit::NSPopover;

// A popover with one button, as a subclass lays its content out.
class SmallPopover : public TWPopover {
public:
    // Other tests rely on this layout: the content is 200 by 80, the point (5, 5) misses the
    // button, and Return presses ok because it is the default button.
    SmallPopover()
    {
        setBounds(0, 0, 200, 80);
        ok = addControl(std::make_unique<kx::ui::PushButton>());
        ok->setFrame(110, 40, 80, 20);
        ok->setCaption(QStringLiteral("OK"));
        ok->setDefault(true);
    }
    kx::ui::PushButton* ok = nullptr;
};

// Fixture that wraps the native show call to record the anchor rectangle each show is given, while
// the popover still appears as usual.
class TWPopoverTest : public kxtest::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        // Every show is recorded, then shown as the platform shows it.
        static bool patched = false;
        // The replaced method stays on the run-time class for the whole process, so it is
        // installed by the first test only.
        if (!patched) {
            patched = true;
            std::make_shared<SmallPopover>(); // registers the run-time classes
            const kx::ns::Class* cls = kx::ns::Class::named(QStringLiteral("TWPopover"));
            // Taken from NSPopover, the class whose show does the real work, while the replacement
            // goes on the TWPopover class. The wrapper can therefore call show without calling
            // itself.
            const kx::ns::Implementation show = kx::ns::Class::named(QStringLiteral("NSPopover"))->methodImplementation("showRelativeToRect:ofView:preferredEdge:");
            // The lambda outlives this SetUp and the fixture, so it holds show by value and
            // reaches the list through a static function instead of through this.
            cls->replaceMethod("showRelativeToRect:ofView:preferredEdge:", [show](Handle self, const QByteArray& sel, const QVariantList& a) {
                anchors().append(a.value(0).toRectF());
                return show(self, sel, a);
            });
        }
        // The list is shared by all tests in the process, so each one starts by emptying it.
        anchors().clear();
    }
    static QList<QRectF>& anchors()
    {
        static QList<QRectF> list;
        return list;
    }

    // A shown window with a control to point at.
    struct Host {
        std::shared_ptr<kx::ui::Window> window;
        kx::ui::PushButton* target = nullptr;
    };
    // Puts the window at (100, top) and a 100 by 40 button inside it. Together top and controlTop
    // decide how much room there is above the anchor.
    Host host(int top = 200, int controlTop = 100)
    {
        Host h;
        h.window = window(400, 300);
        h.window->setBounds(100, top, 400, 300);
        h.target = h.window->addControl(std::make_unique<kx::ui::PushButton>());
        h.target->setFrame(150, controlTop, 100, 40);
        h.window->Show();
        return h;
    }
    // Looks the object up by the current handle, which becomes 0 once the popover has closed.
    // Tests that need it afterwards keep the pointer from before the close.
    static NSPopover* native(const TWPopover& popover) { return NSPopover::fromHandle(Handle(popover.NSPopoverHandle)); }

    // Drives both the fades and the deferred close of the hidden window; neither moves on until a
    // test advances it.
    kx::ManualClock clock;
};

TEST_F(TWPopoverTest, TheAnchorIsBuiltBottomUpInTheControl)
{
    struct Case {
        double x, y, width, height;
        QRectF anchor;
    };
    // Callers give y from the control's top, while the anchor counts from its bottom, so y becomes
    // 40 - y - height. In the second case that is 40 - 10 - 20 = 10, in the third 40 - 0 - 10 =
    // 30. A width or height of zero or less takes the control's full side, which is why -4 and -1
    // give 100 by 40.
    const Case cases[] = {
        {0, 0, 0, 0, QRectF(0, 0, 100, 40)},
        {0, 10, 0, 20, QRectF(0, 10, 100, 20)},
        {5, 0, 30, 10, QRectF(5, 30, 30, 10)},
        {0, 0, -4, -1, QRectF(0, 0, 100, 40)},
    };
    Host h = host();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.x).arg(c.y).arg(c.width).arg(c.height).toStdString());
        auto popover = std::make_shared<SmallPopover>();
        // Without animation the shown event comes during the call, so it can be counted right
        // after it.
        popover->animates(false);
        int shown = 0;
        popover->shown.attach([&](TWPopover&) { ++shown; });
        anchors().clear();
        popover->showPopover(*h.target, TWPopover::maxYEdge, c.x, c.y, c.width, c.height);
        // Asserted, because first() on an empty list is not allowed.
        ASSERT_EQ(anchors().size(), 1);
        EXPECT_EQ(anchors().first(), c.anchor);
        EXPECT_EQ(shown, 1);
        popover->closePopover();
    }
}

TEST_F(TWPopoverTest, ThePopoverStandsAboveItsAnchorOrBelowNearTheScreensTop)
{
    struct Case {
        const char* name;
        int windowTop;
        int edge;
    };
    // Both cases ask for maxYEdge. With the window at 300 the popover fits above the button; with
    // it at 0 the button is too near the top of the screen for 80 points and the arrow, and the
    // popover changes to the lower edge.
    const Case cases[] = {{"room above", 300, NSPopover::MaxYEdge}, {"at the top", 0, NSPopover::MinYEdge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host h = host(c.windowTop, 10);
        auto popover = std::make_shared<SmallPopover>();
        popover->animates(false);
        popover->showForControl(*h.target, TWPopover::maxYEdge);
        NSPopover* p = native(*popover);
        ASSERT_NE(p, nullptr);
        QWidget* shown = p->window();
        ASSERT_NE(shown, nullptr);
        // Built from the widget itself, so the popover's own idea of its anchor is checked against
        // an independent value.
        const QRect anchor(h.target->widget()->mapToGlobal(QPoint(0, 0)), QSize(100, 40));
        EXPECT_EQ(p->anchorOnScreen(), anchor);
        EXPECT_EQ(p->shownEdge(), c.edge);
        // The arrow adds to the height alone, because in both cases it points up or down.
        EXPECT_EQ(shown->size(), QSize(200, 80 + NSPopover::kArrowSize));
        // QRect::bottom() is the last row inside the rectangle, top + height - 1: a rectangle at 0
        // with height 40 has bottom 39. Hence the + 1 on each side for edges that touch.
        if (c.edge == NSPopover::MaxYEdge)
            EXPECT_EQ(shown->geometry().bottom() + 1, anchor.top());
        else
            EXPECT_EQ(shown->geometry().top(), anchor.bottom() + 1);
        // Centred on the anchor; the content is the window's, at its laid-out size.
        EXPECT_EQ(shown->geometry().center().x(), anchor.center().x());
        // While shown, the content widget is a child of the native popover's window, not of the
        // TWPopover window it was laid out in.
        EXPECT_EQ(popover->contentWidget()->parentWidget(), shown);
        EXPECT_EQ(popover->contentWidget()->size(), QSize(200, 80));
        // The edge is part of the name, so the two cases do not overwrite each other's picture.
        EXPECT_TRUE(hasContent(screenshot(shown, QStringLiteral("popover-%1").arg(c.edge))));
        popover->closePopover();
        EXPECT_FALSE(shown->isVisible());
        h.window->Close();
    }
}

TEST_F(TWPopoverTest, AClickOutsideAsksAndTheHiddenWindowClosesSixteenMillisecondsAfter)
{
    Host h = host();
    auto popover = std::make_shared<SmallPopover>();
    popover->animates(false);
    popover->autoClose(TWPopover::transient);
    QList<bool> asked;
    bool keep = true;
    // Returning true keeps the popover open. The handler reads keep by reference, so the test
    // changes the answer later without attaching again.
    popover->cancelClose.attach([&](TWPopover&, bool quitting) {
        asked << quitting;
        return keep;
    });
    popover->showForControl(*h.target, TWPopover::maxYEdge);
    NSPopover* p = native(*popover);
    ASSERT_TRUE(p->isShown());

    // Kept open by the answer; a click inside the popover asks nothing.
    QTest::mouseClick(h.window->contentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(asked, QList<bool>{false});
    EXPECT_TRUE(p->isShown());
    QTest::mouseClick(p->window(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(asked, QList<bool>{false});

    // The hidden window refuses to close while the popover exists, unasked.
    EXPECT_FALSE(popover->Close());
    // The list has not grown: the refusal comes from the live popover, before the handler is
    // consulted.
    EXPECT_EQ(asked, QList<bool>{false});

    keep = false;
    QTest::mouseClick(h.window->contentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(asked, (QList<bool>{false, false}));
    // The native objects are let go at once, though the hidden window is still open. With no
    // popover behind them the settings read as 0 and false.
    EXPECT_EQ(popover->NSPopoverHandle, 0);
    EXPECT_EQ(popover->NSPopoverDelegateHandle, 0);
    EXPECT_EQ(popover->autoClose(), 0);
    EXPECT_FALSE(popover->animates());
    // The content went back to its window.
    EXPECT_EQ(popover->contentWidget()->window(), popover->widget());

    // 15 milliseconds is one short of the delay, and the next step completes the 16.
    clock.advanceMilliseconds(15);
    EXPECT_FALSE(popover->isClosed());
    clock.advanceMilliseconds(1);
    EXPECT_TRUE(popover->isClosed());
    // The third question comes from the hidden window's own close. A handler is thus asked twice
    // for one successful close, and answering true the second time would keep the window.
    EXPECT_EQ(asked, (QList<bool>{false, false, false}));
    // A show after the close does nothing.
    popover->showForControl(*h.target, TWPopover::maxYEdge);
}

TEST_F(TWPopoverTest, EachBehaviourAsksOnTheEventsItClosesOn)
{
    struct Case {
        int behavior;
        const char* event;
        bool asks;
    };
    // The three behaviours differ in reach: applicationDefined asks on neither event tried,
    // transient on all three, and semitransient only on a click in the window that holds the
    // anchor.
    const Case cases[] = {
        {TWPopover::applicationDefined, "anchor window", false},
        {TWPopover::applicationDefined, "inactive", false},
        {TWPopover::transient, "anchor window", true},
        {TWPopover::transient, "other window", true},
        {TWPopover::transient, "inactive", true},
        {TWPopover::semitransient, "anchor window", true},
        {TWPopover::semitransient, "other window", false},
        {TWPopover::semitransient, "inactive", false},
    };
    Host h = host();
    auto other = window(200, 100);
    // Placed clear of the anchor's window, which ends at x 500.
    other->setBounds(900, 500, 200, 100);
    other->Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.behavior << " " << c.event);
        auto popover = std::make_shared<SmallPopover>();
        popover->animates(false);
        popover->autoClose(c.behavior);
        int asked = 0;
        bool keep = true;
        popover->cancelClose.attach([&](TWPopover&, bool) { ++asked; return keep; });
        popover->showForControl(*h.target, TWPopover::maxYEdge);
        const QString event = QLatin1String(c.event);
        if (event == QLatin1String("inactive")) {
            // sendEvent delivers at once, so the question has been asked by the next line. The
            // active event follows to put the application's state back for the cases after this
            // one.
            QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
            QCoreApplication::sendEvent(qApp, &inactive);
            QApplicationStateChangeEvent active(Qt::ApplicationActive);
            QCoreApplication::sendEvent(qApp, &active);
        } else {
            QWidget* target = event == QLatin1String("other window") ? other->contentWidget() : h.window->contentWidget();
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
        }
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        // Kept open by the answer either way.
        EXPECT_TRUE(native(*popover)->isShown());
        // The handler sees this loop's variables: the hidden window closes before they go.
        keep = false;
        popover->closePopover();
        // The hidden window's deferred close consults the handler again, so both keep and asked
        // must still exist when the 16 milliseconds are up.
        clock.advanceMilliseconds(16);
        EXPECT_TRUE(popover->isClosed());
    }
}

TEST_F(TWPopoverTest, AGonePopoverLeavesNoEntryForItsNativeObjects)
{
    // Native objects made later may take the same addresses: a dead entry
    // found first would leave them without their owner.
    const auto entriesFor = [](std::int64_t handle) {
        // Counts every match instead of stopping at the first, so a duplicate entry would fail the
        // checks for exactly 1.
        int n = 0;
        for (const NSObjectToRadoMap::Entry& entry : TWPopover::forwardingMap()->map())
            n += entry.handle == handle;
        return n;
    };
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown and closed" : "never shown");
        // Kept outside the inner scope, because the numbers are looked up after the popover that
        // supplied them is gone.
        std::int64_t popoverHandle = 0, delegateHandle = 0;
        {
            Host h = host();
            auto popover = std::make_shared<SmallPopover>();
            popover->animates(false);
            // Both native objects are made with the popover, before any show, so even one that is
            // never shown has entries to remove.
            popoverHandle = popover->NSPopoverHandle;
            delegateHandle = popover->NSPopoverDelegateHandle;
            EXPECT_EQ(entriesFor(popoverHandle), 1);
            EXPECT_EQ(entriesFor(delegateHandle), 1);
            if (shown) {
                popover->showForControl(*h.target, TWPopover::maxYEdge);
                popover->closePopover();
                // The delegate's entry goes as soon as the popover closes; it does not wait for
                // the deferred close of the window.
                EXPECT_EQ(entriesFor(delegateHandle), 0);
                // Runs the deferred close while the popover is still held here, so no pending
                // close remains when the scope ends.
                clock.advanceMilliseconds(16);
            }
        }
        // Lets work posted during destruction finish before the entries are counted.
        QApplication::processEvents();
        EXPECT_EQ(entriesFor(popoverHandle), 0);
        EXPECT_EQ(entriesFor(delegateHandle), 0);
    }
}

TEST_F(TWPopoverTest, QuittingClosesTheHiddenWindowAndAsksWithAppQuitting)
{
    kx::ui::Application app;
    Host h = host();
    auto popover = std::make_shared<SmallPopover>();
    popover->animates(false);
    QList<bool> asked;
    popover->cancelClose.attach([&](TWPopover&, bool quitting) {
        asked << quitting;
        return false;
    });
    popover->showForControl(*h.target, TWPopover::maxYEdge);
    // quit() succeeds because the handler lets the popover go. The clock is not advanced, so the
    // window closes here without the 16 millisecond wait, and the handler is asked only once, with
    // true.
    EXPECT_TRUE(app.quit());
    EXPECT_TRUE(popover->isClosed());
    EXPECT_EQ(asked, QList<bool>{true});
}

TEST_F(TWPopoverTest, KeysReachTheDefaultButtonOrTheirOwnPopover)
{
    Host h = host();
    auto first = std::make_shared<SmallPopover>();
    auto second = std::make_shared<SmallPopover>();
    QStringList keys;
    int pressed = 0;
    first->keyDown.attach([&](TWPopover&, const QString& key) { keys << QStringLiteral("first ") + key; return true; });
    second->keyDown.attach([&](TWPopover&, const QString& key) { keys << QStringLiteral("second ") + key; return true; });
    first->ok->Action.attach([&](kx::ui::Control&) { ++pressed; });
    // Both popovers stay open on the same control, so a key that reached the wrong one would show
    // up under the wrong prefix. Four zeros make the whole control the anchor.
    for (auto& popover : {first, second}) {
        popover->animates(false);
        popover->showPopover(*h.target, TWPopover::minYEdge, 0, 0, 0, 0);
    }
    EXPECT_NE(first->NSPopoverHandle, second->NSPopoverHandle);
    QTest::keyClick(native(*first)->window(), Qt::Key_A);
    QTest::keyClick(native(*second)->window(), Qt::Key_Z);
    QTest::keyClick(native(*first)->window(), Qt::Key_Escape); // no cancel button: a key like any other
    // Return is taken by the default button: pressed becomes 1 and the key does not appear in the
    // list.
    QTest::keyClick(native(*first)->window(), Qt::Key_Return);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("first a"), QStringLiteral("second z"), QStringLiteral("first \x1b")}));
    EXPECT_EQ(pressed, 1);
    // The window's own key handling raises the same event.
    EXPECT_TRUE(first->Event_KeyDown(QStringLiteral("q")));
    EXPECT_EQ(keys.last(), QStringLiteral("first q"));
    first->closePopover();
    second->closePopover();
}

TEST_F(TWPopoverTest, AnAnimatedPopoverFadesAndReportsTheCloseAfterTheFade)
{
    Host h = host();
    auto popover = std::make_shared<SmallPopover>();
    EXPECT_TRUE(popover->animates());
    popover->showForControl(*h.target, TWPopover::maxYEdge);
    // Fetched before the close, since the handle is 0 by the time the last visibility check needs
    // the window.
    QWidget* shown = native(*popover)->window();
    // The fade starts from nothing, and no time has passed on the clock yet.
    EXPECT_EQ(kx::ui::appkit::viewAlpha(shown), 0.0);
    clock.advanceMilliseconds(400);
    EXPECT_EQ(kx::ui::appkit::viewAlpha(shown), 1.0);

    popover->closePopover();
    // During the fade the native popover still exists and keeps its handle. At 100 milliseconds it
    // is partly visible; by 400 it has gone and the handle is 0.
    EXPECT_NE(popover->NSPopoverHandle, 0);
    clock.advanceMilliseconds(100);
    EXPECT_GT(kx::ui::appkit::viewAlpha(shown), 0.0);
    EXPECT_NE(popover->NSPopoverHandle, 0);
    clock.advanceMilliseconds(300);
    EXPECT_EQ(popover->NSPopoverHandle, 0);
    EXPECT_FALSE(shown->isVisible());
    // Settings after the close go nowhere.
    popover->animates(true);
    // The setter has no native object to write to, so the value reads false even right after true
    // was assigned.
    EXPECT_FALSE(popover->animates());
}

} // namespace
