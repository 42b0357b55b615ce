// The animation context on the manual clock: a group's changes start together
// when it ends, frames follow the timing curve, the completion runs once,
// a new animation of a property replaces the running one, nested groups wait
// for each other, an end without a group does nothing, and a layer's
// removeAllAnimations puts the view at its end values; an animation left on a
// clock that is gone ends on the next one.
#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/appkit/AnimationContext.h"
#include "platform/ui/appkit/AnimationEffect.h"
#include "tests/platform/ui/appkit/AppKitTestSupport.h"
#include "tests/support/GuiFixture.h"

#include <QWidget>

#include <functional>
#include <optional>

using namespace appkittest;
using kx::ui::appkit::AnimationContext;

namespace {

class AnimationContextTest : public kxtest::GuiTest {
protected:
    kx::ManualClock clock;
};

QVariant completion(std::function<void()> call)
{
    return QVariant::fromValue(AnimationContext::Completion(std::move(call)));
}

QVariant linear()
{
    return send("CAMediaTimingFunction", "functionWithName:", {QStringLiteral("linear")});
}

void begin(double seconds, const QVariant& timing = linear(), std::function<void()> done = {})
{
    send("NSAnimationContext", "beginGrouping");
    const QVariant context = send("NSAnimationContext", "currentContext");
    sendTo(context, "setDuration:", {seconds});
    sendTo(context, "setTimingFunction:", {timing});
    if (done)
        sendTo(context, "setCompletionHandler:", {completion(std::move(done))});
}

void end()
{
    send("NSAnimationContext", "endGrouping");
}

TEST_F(AnimationContextTest, AGroupStartsAtItsEndRunsOnTheClockAndCompletesOnce)
{
    ShownWindow shown;
    const Handle view = makeView("NSBox", QRectF(0, 0, 100, 40));
    send(shown.content, "addSubview:", {kx::ns::handleValue(view)});
    const Handle animator = handle(send(view, "animator"));
    EXPECT_EQ(handle(send(view, "animator")), animator); // one proxy per view

    int completions = 0;
    begin(1.0, linear(), [&] { ++completions; });
    send(animator, "setFrame:", {QRectF(100, 50, 200, 40)});
    send(animator, "setAlphaValue:", {0.0});
    clock.advanceMilliseconds(500);
    // Nothing moves before the group ends.
    EXPECT_EQ(send(view, "frame").toRectF(), QRectF(0, 0, 100, 40));
    EXPECT_EQ(send(view, "alphaValue").toDouble(), 1.0);
    end();
    EXPECT_EQ(completions, 0);

    clock.advanceMilliseconds(500);
    const QRectF half = send(view, "frame").toRectF();
    EXPECT_NEAR(half.x(), 50, 2);
    EXPECT_NEAR(half.width(), 150, 2);
    EXPECT_NEAR(send(view, "alphaValue").toDouble(), 0.5, 0.02);
    EXPECT_EQ(completions, 0);

    clock.advanceMilliseconds(520);
    EXPECT_EQ(send(view, "frame").toRectF(), QRectF(100, 50, 200, 40));
    EXPECT_EQ(send(view, "alphaValue").toDouble(), 0.0);
    EXPECT_EQ(completions, 1);
    clock.advanceSeconds(2);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(AnimationContext::isAnimating(kx::ui::appkit::viewOfHandle(view), AnimationContext::Property::Frame));
}

TEST_F(AnimationContextTest, AnAnimationLeftOnAClockThatIsGoneEndsOnTheNextClocksFirstFrame)
{
    ShownWindow shown;
    const Handle left = makeView("NSView", QRectF(0, 0, 10, 10));
    const Handle next = makeView("NSView", QRectF(0, 0, 10, 10));
    for (const Handle view : {left, next})
        send(shown.content, "addSubview:", {kx::ns::handleValue(view)});
    int completions = 0;
    // Hours into the first clock, an animation is left half-way.
    clock.advanceSeconds(3 * 3600);
    begin(1.0, linear(), [&] { ++completions; });
    send(handle(send(left, "animator")), "setFrame:", {QRectF(100, 0, 10, 10)});
    end();
    clock.advanceMilliseconds(500);
    ASSERT_EQ(completions, 0);

    // A new clock starts at 0: the left animation ends at its target at once
    // rather than after the hours of frames it would take to reach its start.
    kx::ManualClock later;
    begin(1.0);
    send(handle(send(next, "animator")), "setFrame:", {QRectF(100, 0, 10, 10)});
    end();
    later.advanceMilliseconds(20);
    EXPECT_EQ(send(left, "frame").toRectF(), QRectF(100, 0, 10, 10));
    EXPECT_EQ(completions, 1);
    EXPECT_LT(send(next, "frame").toRectF().x(), 50);
    later.advanceMilliseconds(1020);
    EXPECT_EQ(send(next, "frame").toRectF(), QRectF(100, 0, 10, 10));
    EXPECT_EQ(completions, 1);
}

TEST_F(AnimationContextTest, ANewClockAtAGoneClocksAddressStillRunsTheFrames)
{
    ShownWindow shown;
    const Handle left = makeView("NSView", QRectF(0, 0, 10, 10));
    const Handle next = makeView("NSView", QRectF(0, 0, 10, 10));
    for (const Handle view : {left, next})
        send(shown.content, "addSubview:", {kx::ns::handleValue(view)});
    // Clocks in one place, as a test fixture made anew for each test has
    // them: the second takes the first one's address.
    std::optional<kx::ManualClock> place;
    place.emplace();
    const kx::Clock* first = &*place;
    begin(1.0);
    send(handle(send(left, "animator")), "setFrame:", {QRectF(100, 0, 10, 10)});
    end();
    place->advanceMilliseconds(100);
    place.reset(); // gone with its frame timer armed

    place.emplace();
    ASSERT_EQ(&*place, first);
    begin(1.0);
    send(handle(send(next, "animator")), "setFrame:", {QRectF(100, 0, 10, 10)});
    end();
    place->advanceMilliseconds(1020);
    EXPECT_EQ(send(next, "frame").toRectF(), QRectF(100, 0, 10, 10));
    EXPECT_EQ(send(left, "frame").toRectF(), QRectF(100, 0, 10, 10));
    place.reset();
    kx::Clock::install(&clock);
}

TEST_F(AnimationContextTest, TheDefaultCurveAndDurationShapeTheFrames)
{
    ShownWindow shown;
    const Handle view = makeView("NSView", QRectF(0, 0, 10, 10));
    send(shown.content, "addSubview:", {kx::ns::handleValue(view)});
    send("NSAnimationContext", "beginGrouping");
    EXPECT_EQ(sendTo(send("NSAnimationContext", "currentContext"), "duration").toDouble(), 0.25);
    send(handle(send(view, "animator")), "setAlphaValue:", {0.0});
    end();
    // The default curve (0.25, 0.1, 0.25, 1) is well ahead of linear at mid-time.
    clock.advanceMilliseconds(125);
    EXPECT_LT(send(view, "alphaValue").toDouble(), 0.3);
    clock.advanceMilliseconds(140);
    EXPECT_EQ(send(view, "alphaValue").toDouble(), 0.0);

    // By control points: (0, 0, 0, 0) … (1, 1) rushes to the end at once.
    send(view, "setAlphaValue:", {1.0});
    begin(1.0, send("CAMediaTimingFunction", "functionWithControlPoints::::", {1.0, 0.0, 1.0, 0.0}));
    send(handle(send(view, "animator")), "setAlphaValue:", {0.0});
    end();
    clock.advanceMilliseconds(500);
    EXPECT_GT(send(view, "alphaValue").toDouble(), 0.8); // slow start
}

TEST_F(AnimationContextTest, ANewAnimationOfAPropertyReplacesTheRunningOne)
{
    ShownWindow shown;
    const Handle view = makeView("NSView", QRectF(0, 0, 10, 10));
    send(shown.content, "addSubview:", {kx::ns::handleValue(view)});
    const Handle animator = handle(send(view, "animator"));
    int first = 0, second = 0;
    begin(1.0, linear(), [&] { ++first; });
    send(animator, "setAlphaValue:", {0.0});
    end();
    clock.advanceMilliseconds(500);
    const double midway = send(view, "alphaValue").toDouble();
    EXPECT_NEAR(midway, 0.5, 0.02);

    begin(1.0, linear(), [&] { ++second; });
    send(animator, "setAlphaValue:", {1.0});
    end();
    // The replaced animation's group is over: its completion runs, once.
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(AnimationContext::isAnimating(kx::ui::appkit::viewOfHandle(view), AnimationContext::Property::Alpha));
    clock.advanceMilliseconds(500);
    // The new one starts where the old one was.
    EXPECT_NEAR(send(view, "alphaValue").toDouble(), midway + (1.0 - midway) / 2, 0.03);
    clock.advanceMilliseconds(520);
    EXPECT_EQ(send(view, "alphaValue").toDouble(), 1.0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // Set directly, the property stops where it is set.
    begin(1.0, linear());
    send(animator, "setAlphaValue:", {0.0});
    end();
    clock.advanceMilliseconds(300);
    send(view, "setAlphaValue:", {0.8});
    clock.advanceSeconds(1);
    EXPECT_DOUBLE_EQ(send(view, "alphaValue").toDouble(), 0.8);
}

TEST_F(AnimationContextTest, NestedGroupsEndsWithoutAGroupAndRemovedAnimations)
{
    ShownWindow shown;
    const Handle a = makeView("NSView", QRectF(0, 0, 10, 10));
    const Handle b = makeView("NSView", QRectF(0, 0, 10, 10));
    send(shown.content, "addSubview:", {kx::ns::handleValue(a)});
    send(shown.content, "addSubview:", {kx::ns::handleValue(b)});
    QStringList done;

    begin(0.5, linear(), [&] { done << QStringLiteral("outer"); });
    send(handle(send(a, "animator")), "setFrameOrigin:", {QPointF(50, 0)});
    begin(1.0, linear(), [&] { done << QStringLiteral("inner"); });
    send(handle(send(b, "animator")), "setFrameOrigin:", {QPointF(80, 0)});
    end();
    const auto moving = [](Handle h) {
        return AnimationContext::isAnimating(kx::ui::appkit::viewOfHandle(h), AnimationContext::Property::Frame);
    };
    EXPECT_TRUE(moving(b)); // the inner group's change started
    EXPECT_FALSE(moving(a));
    EXPECT_EQ(AnimationContext::groupDepth(), 1);
    end();
    EXPECT_TRUE(moving(a));
    clock.advanceMilliseconds(520);
    // The outer group's own change is done; it waits for the inner one.
    EXPECT_EQ(send(a, "frame").toRectF().x(), 50);
    EXPECT_TRUE(done.isEmpty());
    clock.advanceMilliseconds(520);
    EXPECT_EQ(done, (QStringList{QStringLiteral("inner"), QStringLiteral("outer")}));

    // An end without a group does nothing; a group with no change completes as it ends.
    end();
    EXPECT_EQ(AnimationContext::groupDepth(), 0);
    begin(1.0, linear(), [&] { done << QStringLiteral("empty"); });
    end();
    EXPECT_EQ(done.last(), QStringLiteral("empty"));

    // removeAllAnimations: the view jumps to where its animation was going.
    send(a, "setWantsLayer:", {true});
    begin(1.0, linear(), [&] { done << QStringLiteral("removed"); });
    send(handle(send(a, "animator")), "setFrame:", {QRectF(5, 6, 70, 8)});
    end();
    clock.advanceMilliseconds(100);
    send(handle(send(a, "layer")), "removeAllAnimations");
    EXPECT_EQ(send(a, "frame").toRectF(), QRectF(5, 6, 70, 8));
    EXPECT_EQ(done.last(), QStringLiteral("removed"));
    EXPECT_FALSE(moving(a));
}

TEST_F(AnimationContextTest, AnimatorOutsideAGroupStartsAtOnceAndWindowsAnimateToo)
{
    ShownWindow shown;
    const Handle view = makeView("NSView", QRectF(0, 0, 10, 10));
    send(shown.content, "addSubview:", {kx::ns::handleValue(view)});
    send(handle(send(view, "animator")), "setFrameSize:", {QSizeF(110, 10)});
    EXPECT_TRUE(AnimationContext::isAnimating(kx::ui::appkit::viewOfHandle(view), AnimationContext::Property::Frame));
    clock.advanceMilliseconds(270);
    EXPECT_EQ(send(view, "frame").toRectF(), QRectF(0, 0, 110, 10));

    const QRectF frame = send(shown.window->handle(), "frame").toRectF();
    begin(1.0);
    send(handle(send(shown.window->handle(), "animator")), "setAlphaValue:", {0.5});
    end();
    clock.advanceMilliseconds(1020);
    EXPECT_NEAR(send(shown.window->handle(), "alphaValue").toDouble(), 0.5, 0.01); // Qt keeps it in 8 bits
    EXPECT_EQ(send(shown.window->handle(), "frame").toRectF(), frame);
}

// A completion that throws stops at the framework's event boundary when it
// runs from the frame timer, and reaches the application's handler.
TEST_F(AnimationContextTest, AThrowingCompletionStopsAtTheEventBoundary)
{
    kx::ui::Application application;
    QStringList unhandled;
    application.UnhandledException.attach([&](kx::ui::Application&, const kx::RuntimeException& error) {
        unhandled << error.message();
        return true;
    });
    ShownWindow shown;
    const Handle view = makeView("NSView", QRectF(0, 0, 10, 10));
    send(shown.content, "addSubview:", {kx::ns::handleValue(view)});
    begin(0.5, linear(), [] { throw kx::RuntimeException(QStringLiteral("from a completion")); });
    send(handle(send(view, "animator")), "setAlphaValue:", {0.2});
    end();
    EXPECT_NO_THROW(clock.advanceMilliseconds(600));
    EXPECT_EQ(unhandled, QStringList{QStringLiteral("from a completion")});
    EXPECT_DOUBLE_EQ(send(view, "alphaValue").toDouble(), 0.2);
}

} // namespace

namespace {

// The poof: a frameless window at the screen point for 0.3 s of the clock.
TEST_F(AnimationContextTest, ThePoofShowsForAboutAThirdOfASecond)
{
    kx::ui::appkit::install();
    kx::ui::appkit::NSShowAnimationEffect(10, QPointF(300, 500), QSizeF(64, 64));
    QWidget* puff = kx::ui::appkit::animationEffectWindow();
    ASSERT_NE(puff, nullptr);
    EXPECT_TRUE(puff->isVisible());
    const QRectF platform = kx::ui::Screens::toPlatformRect(QRectF(puff->geometry()));
    EXPECT_NEAR(platform.center().x(), 300, 1);
    EXPECT_NEAR(platform.center().y(), 500, 1);
    clock.advanceMilliseconds(150);
    const QImage midway = screenshot(puff, QStringLiteral("appkit-poof"));
    EXPECT_TRUE(hasContent(midway));
    clock.advanceMilliseconds(160);
    QApplication::processEvents();
    EXPECT_EQ(kx::ui::appkit::animationEffectWindow(), nullptr);
}

} // namespace
