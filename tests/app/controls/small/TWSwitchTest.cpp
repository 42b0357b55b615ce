// The switch in both variants: the hosted native switch where the system has
// one (its action forwarded, assigned values silent, the state it opens
// with), and the drawn one where it has none (clicks, drags past 5 points,
// Space, the animated knob, the disabled and dark looks).
#include "app/controls/small/TWSwitch.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/appkit/NSObjectToRadoMap.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/services/TWAnimator.h"

#include "tests/app/controls/wrappers/HostedFixture.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NativeSwitch.h"
#include "platform/ui/appkit/NativeView.h"

#include <QTest>

namespace {

using kx::ns::Handle;

class TWSwitchTest : public kxtest::HostedTest {
protected:
    void SetUp() override
    {
        HostedTest::SetUp();
        RadoCanvasDelegates::init();
        // The animator is the process's: an animation an earlier test left
        // keeps its frame timer on that test's clock, and the knob would wait.
        TWAnimator::resetForTesting();
    }
    void TearDown() override
    {
        qunsetenv("KX_MACOS_VERSION");
        TWSwitch::resetUseNativeForTesting();
        Tarnkit::animationDisabledForApplication(false);
        HostedTest::TearDown();
    }

    void system(const char* version)
    {
        qputenv("KX_MACOS_VERSION", version);
        TWSwitch::resetUseNativeForTesting();
    }

    TWSwitch* place(kx::ui::Window& win, int& actions, int left = 20)
    {
        auto* made = win.addControl(std::make_unique<TWSwitch>());
        made->setFrame(left, 20, 38, 25);
        made->Action.attach([&actions](TWSwitch&) { ++actions; });
        return made;
    }

    static kx::ui::appkit::NSSwitchWidget* native(const TWSwitch& s)
    {
        return dynamic_cast<kx::ui::appkit::NSSwitchWidget*>(kx::ui::appkit::viewOfHandle(Handle(s.NSSwitchHandle)));
    }

    // Paints the switch once, so the knob's place is known, and answers the picture.
    QImage paint(TWSwitch& s, const QString& name = {})
    {
        return name.isEmpty() ? s.widget()->grab().toImage() : screenshot(s.widget(), name);
    }
};

TEST_F(TWSwitchTest, NativeSwitchForwardsItsActionAndAssignedValuesStaySilent)
{
    system("14.5");
    auto win = window();
    int actions = 0, offActions = 0;
    TWSwitch* on = place(*win, actions);
    on->value(true);
    TWSwitch* disabled = place(*win, offActions, 80);
    disabled->enabled(false);
    win->Show();
    // Assigned before any switch opened, the first value went the drawn way.
    actions = 0;

    EXPECT_TRUE(TWSwitch::useNative);
    ASSERT_NE(native(*on), nullptr);
    EXPECT_EQ(kx::ns::NativeHandles::classOf(Handle(on->NSSwitchHandle))->name(), QStringLiteral("TWSwitchv2"));
    EXPECT_EQ(native(*on)->parentWidget(), on->widget());
    EXPECT_EQ(kx::ns::sendMessage(Handle(on->NSSwitchHandle), "state").toInt(), 1);
    EXPECT_TRUE(on->value());
    EXPECT_FALSE(native(*disabled)->isEnabled());
    EXPECT_NE(TWSwitch::forwardingMap()->lookup(on->NSSwitchHandle), nullptr);

    // Assigned: no Action.
    on->value(false);
    EXPECT_FALSE(on->value());
    EXPECT_EQ(actions, 0);
    // Flipped by the user: one Action, and value reads the native state.
    QTest::mouseClick(native(*on), Qt::LeftButton, {}, QPoint(19, 12));
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(on->value());
    // Space toggles through value: silent here.
    EXPECT_TRUE(on->Event_KeyDown(QStringLiteral(" ")));
    EXPECT_FALSE(on->value());
    EXPECT_EQ(actions, 1);
    // A disabled switch takes no input.
    QTest::mouseClick(native(*disabled), Qt::LeftButton, {}, QPoint(19, 12));
    EXPECT_EQ(offActions, 0);
    EXPECT_FALSE(disabled->value());
    // The canvas draws nothing of its own.
    EXPECT_FALSE(on->Event_MouseDown(5, 5));

    paint(*on, QStringLiteral("switch-native-off"));
    on->value(true);
    paint(*on, QStringLiteral("switch-native-on"));
    kx::ui::Theme::instance().setAppearance(win->widget(), QStringLiteral("NSAppearanceNameDarkAqua"));
    paint(*on, QStringLiteral("switch-native-on-dark"));
    on->value(false);
    paint(*on, QStringLiteral("switch-native-off-dark"));
}

TEST_F(TWSwitchTest, NativeActionFindsItsSwitchByHandleWhileItLives)
{
    system("14.5");
    auto win = window();
    int actions = 0;
    TWSwitch* s = place(*win, actions);
    win->Show();
    const std::int64_t handle = s->NSSwitchHandle;
    EXPECT_FALSE(TWSwitch::handleAction(handle, "action:", handle));
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(TWSwitch::handleAction(12345, "action:", 12345));
    EXPECT_EQ(actions, 1);
    // The switch goes; its entry stays, and its action is ignored.
    std::weak_ptr<kx::ui::Control> alive = s->guard();
    s->Close();
    for (int i = 0; i < 5 && !alive.expired(); ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(alive.expired());
    EXPECT_FALSE(TWSwitch::handleAction(handle, "action:", handle));
    EXPECT_EQ(actions, 1);
}

class DrawnSwitchTest : public TWSwitchTest {
protected:
    void SetUp() override
    {
        TWSwitchTest::SetUp();
        system("10.14");
    }
    kx::ManualClock clock;
};

TEST_F(DrawnSwitchTest, ClickTogglesAndAnimatesTheKnob)
{
    auto win = window();
    int actions = 0;
    TWSwitch* s = place(*win, actions);
    win->Show();
    ASSERT_FALSE(TWSwitch::useNative);
    EXPECT_EQ(s->NSSwitchHandle, 0);
    paint(*s, QStringLiteral("switch-drawn-off"));
    EXPECT_DOUBLE_EQ(s->knobActualX, 1.0);   // track at (0, 2) for 38 × 25

    QTest::mouseClick(s->widget(), Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(s->value());
    clock.advanceMilliseconds(100);
    EXPECT_GT(s->knobPosition, 1.0);
    EXPECT_LT(s->knobPosition, 17.0);
    clock.advanceMilliseconds(200);
    EXPECT_DOUBLE_EQ(s->knobPosition, 17.0);
    win->Show();
    QApplication::setActiveWindow(win->widget());
    paint(*s, QStringLiteral("switch-drawn-on"));
    EXPECT_DOUBLE_EQ(s->knobActualX, 17.0);

    // Assigning the current value does nothing; the other value raises Action.
    s->value(true);
    EXPECT_EQ(actions, 1);
    s->value(false);
    EXPECT_EQ(actions, 2);
    // Space toggles, and is the only key taken.
    EXPECT_TRUE(s->Event_KeyDown(QStringLiteral(" ")));
    EXPECT_TRUE(s->value());
    EXPECT_EQ(actions, 3);
    EXPECT_FALSE(s->Event_KeyDown(QStringLiteral("a")));
}

TEST_F(DrawnSwitchTest, PressesAreClicksUntilTheyTravelMoreThanFivePoints)
{
    struct Case {
        QList<int> moves;   // pointer x after the press at 10
        bool value;
        int actions;
    };
    const Case cases[] = {
        // At most 5 points: a click.
        {{15}, true, 1},
        {{5, 15}, true, 1},
        // Becomes a drag at 16, the knob then follows: past the middle, one Action at release.
        {{16, 30}, true, 1},
        // Dragged past the middle and back: nothing.
        {{16, 30, 10}, false, 0},
        // A drag that ends on the far side but never moves the knob past 8.
        {{16, 17}, false, 0},
    };
    for (const Case& c : cases) {
        QStringList trace;
        for (int x : c.moves)
            trace << QString::number(x);
        SCOPED_TRACE(trace.join(QLatin1Char(' ')).toStdString());
        auto win = window();
        int actions = 0;
        TWSwitch* s = place(*win, actions);
        win->Show();
        paint(*s);
        ASSERT_TRUE(s->Event_MouseDown(10, 12));
        for (int x : c.moves)
            s->Event_MouseDrag(x, 12);
        s->Event_MouseUp(c.moves.last(), 12);
        EXPECT_EQ(s->value(), c.value);
        EXPECT_EQ(actions, c.actions);
        clock.advanceSeconds(1);
    }
}

TEST_F(DrawnSwitchTest, KnobFollowsThePointerWithoutJumping)
{
    auto win = window(200, 100);
    int actions = 0;
    auto* s = win->addControl(std::make_unique<TWSwitch>());
    s->setFrame(20, 20, 60, 40);   // wider and taller: the track is centred at (11, 9)
    s->Action.attach([&](TWSwitch&) { ++actions; });
    win->Show();
    paint(*s);
    EXPECT_DOUBLE_EQ(s->knobActualX, 12.0);
    ASSERT_TRUE(s->Event_MouseDown(20, 20));   // 8 points into the knob
    s->Event_MouseDrag(27, 20);                // now a drag; the knob stays
    EXPECT_DOUBLE_EQ(s->knobPosition, 1.0);
    s->Event_MouseDrag(28, 20);
    EXPECT_DOUBLE_EQ(s->knobPosition, 9.0);    // 28 − 8 − 11
    EXPECT_TRUE(s->value());
    s->Event_MouseDrag(80, 20);
    EXPECT_DOUBLE_EQ(s->knobPosition, 17.0);
    s->Event_MouseUp(80, 20);
    EXPECT_EQ(actions, 1);
}

TEST_F(DrawnSwitchTest, LooksForDisabledInactiveAndDark)
{
    auto win = window();
    int actions = 0;
    TWSwitch* s = place(*win, actions);
    win->Show();
    QApplication::setActiveWindow(win->widget());
    s->value(true);
    clock.advanceSeconds(1);
    const QColor knob = paint(*s).pixelColor(QPointF(26 * s->widget()->devicePixelRatioF(), 12 * s->widget()->devicePixelRatioF()).toPoint());
    EXPECT_EQ(knob, QColor(Qt::white));
    const QColor accent = paint(*s).pixelColor(QPoint(5, 12) * s->widget()->devicePixelRatioF());

    s->enabled(false);
    const QImage disabled = paint(*s, QStringLiteral("switch-drawn-disabled"));
    const QColor dim = disabled.pixelColor(QPoint(26, 12) * s->widget()->devicePixelRatioF());
    EXPECT_LT(dim.lightness(), 255);          // the knob half transparent
    EXPECT_NE(disabled.pixelColor(QPoint(5, 12) * s->widget()->devicePixelRatioF()), accent);   // no accent fill
    // Disabled: no input reaches it.
    QTest::mouseClick(s->widget(), Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_FALSE(s->Event_KeyDown(QStringLiteral(" ")));
    EXPECT_TRUE(s->value());
    s->enabled(true);

    // Dark: a translucent white track, lighter than the light one over the same window.
    s->value(false);
    clock.advanceSeconds(1);
    const QColor lightTrack = paint(*s, QStringLiteral("switch-drawn-off-light")).pixelColor(QPoint(33, 12) * s->widget()->devicePixelRatioF());
    kx::ui::Theme::instance().setAppearance(win->widget(), QStringLiteral("NSAppearanceNameDarkAqua"));
    const QImage dark = paint(*s, QStringLiteral("switch-drawn-off-dark"));
    const QColor darkTrack = dark.pixelColor(QPoint(33, 12) * s->widget()->devicePixelRatioF());
    const QColor darkOutside = dark.pixelColor(QPoint(0, 0));
    EXPECT_GT(darkTrack.lightness(), darkOutside.lightness());
    EXPECT_NE(darkTrack, lightTrack);
    s->value(true);
    clock.advanceSeconds(1);
    paint(*s, QStringLiteral("switch-drawn-on-dark"));
}

} // namespace
