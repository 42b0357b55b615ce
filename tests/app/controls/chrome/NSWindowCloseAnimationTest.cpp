// The close fade: the opacity falls over 0.3 s on the clock and the window
// closes at the end with its close handler asked twice; hidden windows,
// reduced motion, animation turned off and quitting close at once.
#include "app/controls/chrome/NSWindowCloseAnimation.h"

#include "app/core/kit/AnimationPreferences.h"

#include "tests/app/controls/chrome/ChromeFixture.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/appkit/NativeView.h"

namespace {

// A tool window as the program writes one: its close handler turns a close
// into the fade while the animation wants to run.
class ToolWindow : public kx::ui::Window {
public:
    ToolWindow()
    {
        setBounds(100, 100, 300, 200);
        closeAnimation = addControl(std::make_unique<NSWindowCloseAnimation>());
    }
    bool Event_CancelClose(bool appQuitting) override
    {
        const qsizetype index = answers.size();
        answers << QStringLiteral("%1").arg(appQuitting);
        if (!appQuitting && closeAnimation->shouldAnimate()) {
            closeAnimation->animate();
            answers[index] += QStringLiteral(" fade");
            return true;
        }
        return false;
    }
    NSWindowCloseAnimation* closeAnimation = nullptr;
    QStringList answers;
};

class NSWindowCloseAnimationTest : public kxtest::ChromeTest {
protected:
    void TearDown() override
    {
        setReduceMotion(false);
        Tarnkit::animationDisabledForApplication(false);
        ChromeTest::TearDown();
    }
    kx::ManualClock clock;
};

TEST_F(NSWindowCloseAnimationTest, TheWindowFadesOnTheClockAndClosesAfterThreeTenths)
{
    auto win = std::make_shared<ToolWindow>();
    win->Show();
    EXPECT_TRUE(win->closeAnimation->shouldAnimate());
    EXPECT_FALSE(win->Close());
    EXPECT_EQ(win->answers, QStringList{QStringLiteral("0 fade")});
    clock.advanceMilliseconds(150);
    const double halfway = kx::ui::appkit::viewAlpha(win->widget());
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);
    EXPECT_FALSE(win->isClosed());
    clock.advanceMilliseconds(160);
    EXPECT_TRUE(win->isClosed());
    EXPECT_EQ(win->answers, (QStringList{QStringLiteral("0 fade"), QStringLiteral("0")}));
}

TEST_F(NSWindowCloseAnimationTest, ASecondCloseDuringTheFadeStaysHarmless)
{
    auto win = std::make_shared<ToolWindow>();
    win->Show();
    EXPECT_FALSE(win->Close());
    clock.advanceMilliseconds(100);
    // The second fade replaces the first, whose completion closes the window;
    // the second completion then finds it closed and does nothing.
    EXPECT_FALSE(win->Close());
    EXPECT_TRUE(win->isClosed());
    clock.advanceMilliseconds(400);
    EXPECT_EQ(win->answers, (QStringList{QStringLiteral("0 fade"), QStringLiteral("0 fade"), QStringLiteral("0")}));
}

TEST_F(NSWindowCloseAnimationTest, SomeWindowsCloseAtOnce)
{
    struct Case {
        const char* name;
        bool shown;
        bool reduceMotion;
        bool disabled;
        bool quit;
    };
    const Case cases[] = {
        {"hidden", false, false, false, false},
        {"reduce motion", true, true, false, false},
        {"animation off", true, false, true, false},
        {"quitting", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setReduceMotion(c.reduceMotion);
        Tarnkit::animationDisabledForApplication(c.disabled);
        auto win = std::make_shared<ToolWindow>();
        win->Show();
        if (!c.shown)
            win->Hide();
        if (c.quit) {
            kx::ui::Application app;
            EXPECT_TRUE(app.quit());
            EXPECT_EQ(win->answers, QStringList{QStringLiteral("1")});
        } else {
            EXPECT_FALSE(win->closeAnimation->shouldAnimate());
            EXPECT_TRUE(win->Close());
            EXPECT_EQ(win->answers, QStringList{QStringLiteral("0")});
        }
        EXPECT_TRUE(win->isClosed());
        setReduceMotion(false);
        Tarnkit::animationDisabledForApplication(false);
    }
}

} // namespace
