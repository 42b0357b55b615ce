// The value animator on the manual clock: delays, runs, repeats and bounces,
// the frame timer's life and rate, removals, and a target that raises.

#include "app/core/services/TWAnimator.h"

#include "platform/core/ManualClock.h"
#include "platform/core/SystemLog.h"
#include "platform/core/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/GuiFixture.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace kxtest {
namespace {

struct Call {
    bool completed = false;
    QString identifier;
    double value = 0;
    double start = 0;
    double end = 0;
    qint64 time = 0;   // microseconds on the clock
};

class RecordingTarget : public TWAnimatableObject {
public:
    void animationUpdate(const QString& identifier, double value, const kx::Variant& startValue,
                         const kx::Variant& endValue, TWAnimator& animator) override
    {
        calls.push_back({false, identifier, value, startValue.toDouble(), endValue.toDouble(), kx::Clock::current().microseconds()});
        if (onUpdate)
            onUpdate(animator);
    }
    void animationCompleted(const QString& identifier, TWAnimator& animator) override
    {
        calls.push_back({true, identifier, 0, 0, 0, kx::Clock::current().microseconds()});
        if (onCompleted)
            onCompleted(animator);
    }
    int count(bool completed) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [completed](const Call& call) { return call.completed == completed; }));
    }

    std::vector<Call> calls;
    std::function<void(TWAnimator&)> onUpdate;
    std::function<void(TWAnimator&)> onCompleted;
};

class Animator : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        TWAnimator::resetForTesting();
        kx::SystemLog::setSink([this](const QString& line) { log << line; });
    }
    void TearDown() override
    {
        kx::SystemLog::setSink(nullptr);
        TWAnimator::resetForTesting();
        GuiTest::TearDown();
    }
    std::shared_ptr<TWAnimator> animate(double duration, double delay = 0, const QString& identifier = "knob")
    {
        return TWAnimator::create(TWAnimator::TargetReference::to(target), identifier, duration, 1, 17, delay);
    }

    kx::ManualClock clock;
    std::shared_ptr<RecordingTarget> target = std::make_shared<RecordingTarget>();
    QStringList log;
};

TEST_F(Animator, RunsOnTheFrameTimerAndReleasesItWhenDone)
{
    animate(0.41);
    ASSERT_NE(TWAnimator::frameTimer(), nullptr);
    EXPECT_EQ(TWAnimator::frameTimer()->period(), 41);
    EXPECT_TRUE(target->calls.empty()) << "the first update comes with the first tick";

    clock.advanceMilliseconds(41);
    ASSERT_EQ(target->calls.size(), 1u);
    EXPECT_DOUBLE_EQ(target->calls[0].value, 0.1);
    EXPECT_EQ(target->calls[0].start, 1);
    EXPECT_EQ(target->calls[0].end, 17);

    clock.advanceMilliseconds(369);   // 410 ms: the tenth tick ends the run
    ASSERT_EQ(target->calls.size(), 11u);
    EXPECT_DOUBLE_EQ(target->calls[9].value, 1.0);
    EXPECT_TRUE(target->calls[10].completed);
    EXPECT_EQ(TWAnimator::frameTimer(), nullptr);
    EXPECT_EQ(TWAnimator::currentCount(), 0);

    // A later animation makes a new timer at the rate now in force.
    TWAnimator::globalFramesPerSecond(60);
    animate(0.1);
    ASSERT_NE(TWAnimator::frameTimer(), nullptr);
    EXPECT_EQ(TWAnimator::frameTimer()->period(), 16);
}

TEST_F(Animator, DelayShowsTheStartValueThenRunsFromZero)
{
    animate(1.0, 0.5);
    ASSERT_EQ(target->calls.size(), 1u) << "the start value at once";
    EXPECT_EQ(target->calls[0].value, 0.0);
    EXPECT_EQ(TWAnimator::delayedCount(), 1);

    clock.advanceMilliseconds(492);   // twelve ticks, all inside the delay
    EXPECT_EQ(target->calls.size(), 1u);

    clock.advanceMilliseconds(41);    // 533 ms: promoted and updated with 0 in the same tick
    ASSERT_EQ(target->calls.size(), 2u);
    EXPECT_EQ(target->calls[1].value, 0.0);
    EXPECT_EQ(TWAnimator::delayedCount(), 0);
    EXPECT_EQ(TWAnimator::currentCount(), 1);

    clock.advanceMilliseconds(41);
    ASSERT_EQ(target->calls.size(), 3u);
    EXPECT_DOUBLE_EQ(target->calls[2].value, 0.041);
}

TEST_F(Animator, RepeatCompletesOnceMoreThanItsCount)
{
    animate(0.041)->repeat = 2;
    clock.advanceMilliseconds(41 * 5);
    EXPECT_EQ(target->count(true), 3);
    EXPECT_EQ(target->count(false), 3);
    for (const Call& call : target->calls) {
        if (!call.completed) {
            EXPECT_EQ(call.value, 1.0);
        }
    }
    EXPECT_EQ(TWAnimator::frameTimer(), nullptr);
}

TEST_F(Animator, EndlessRepeatRunsUntilRemoved)
{
    animate(0.041)->repeat = -1;
    clock.advanceMilliseconds(41 * 20);
    EXPECT_EQ(target->count(true), 20);
    TWAnimator::removeAnimation(target.get(), "knob");
    clock.advanceMilliseconds(41 * 3);
    EXPECT_EQ(target->count(true), 20);
    EXPECT_EQ(TWAnimator::frameTimer(), nullptr);
}

TEST_F(Animator, BounceSwapsTheValuesAndMirrorsTheCurve)
{
    const auto animator = animate(0.41);
    animator->repeat = 1;
    animator->repeatBounce = true;
    animator->timing = TWAnimator::timingOptions::easeInQuad;

    clock.advanceMilliseconds(41);
    ASSERT_EQ(target->calls.size(), 1u);
    EXPECT_DOUBLE_EQ(target->calls[0].value, 0.01);   // 0.1 squared
    EXPECT_EQ(target->calls[0].start, 1);

    clock.advanceMilliseconds(369);   // the first run ends at 410 ms
    ASSERT_EQ(target->count(true), 1);
    EXPECT_EQ(animator->timing, TWAnimator::timingOptions::easeOutQuad);

    clock.advanceMilliseconds(41);
    const Call& back = target->calls.back();
    EXPECT_DOUBLE_EQ(back.value, 0.1 * (2 - 0.1));
    EXPECT_EQ(back.start, 17);
    EXPECT_EQ(back.end, 1);

    clock.advanceMilliseconds(369);
    EXPECT_EQ(target->count(true), 2);
    EXPECT_EQ(target->calls[target->calls.size() - 2].value, 1.0);
    EXPECT_EQ(TWAnimator::frameTimer(), nullptr);
}

TEST_F(Animator, FrameRateChangesTheRunningTimerAtOnce)
{
    animate(1.0);
    clock.advanceMilliseconds(20);
    TWAnimator::globalFramesPerSecond(60);
    EXPECT_EQ(TWAnimator::globalFramesPerSecond(), 60);
    EXPECT_EQ(TWAnimator::frameTimer()->period(), 16);
    clock.advanceMilliseconds(16);    // 36 ms: the new period counts from the change
    EXPECT_EQ(target->calls.size(), 1u);
    clock.advanceMilliseconds(16);
    EXPECT_EQ(target->calls.size(), 2u);

    // The same rate again changes nothing, not even the count.
    clock.advanceMilliseconds(8);
    TWAnimator::globalFramesPerSecond(60);
    clock.advanceMilliseconds(8);
    EXPECT_EQ(target->calls.size(), 3u);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(Animator, LockedRateIsRefusedWithALogLine)
{
    TWAnimator::lockFPS = true;
    TWAnimator::globalFramesPerSecond(60);
    EXPECT_EQ(TWAnimator::globalFramesPerSecond(), 24);
    EXPECT_EQ(log, QStringList{"TWAnimator.globalFramesPerSecond changing of FPS denied:60 keptAt:24"});
    TWAnimator::globalFramesPerSecond(24);   // equal: no line
    TWAnimator::globalFramesPerSecond(29.97);
    EXPECT_EQ(log.last(), "TWAnimator.globalFramesPerSecond changing of FPS denied:29.97 keptAt:24");
}

TEST_F(Animator, RemovalIgnoresLetterCaseAndMakesNoCall)
{
    animate(1.0, 0, "knob");
    animate(1.0, 0.5, "Knob");        // delayed
    animate(1.0, 0, "track");
    const std::size_t before = target->calls.size();

    TWAnimator::removeAnimation(target.get(), "KNOB");
    EXPECT_EQ(TWAnimator::delayedCount(), 0);
    EXPECT_EQ(TWAnimator::currentCount(), 1);
    EXPECT_EQ(target->calls.size(), before);

    clock.advanceMilliseconds(41);
    ASSERT_EQ(target->calls.size(), before + 1);
    EXPECT_EQ(target->calls.back().identifier, "track");

    TWAnimator::removeAllAnimations(target.get());
    EXPECT_EQ(TWAnimator::currentCount(), 0);
    EXPECT_NE(TWAnimator::frameTimer(), nullptr) << "the next tick releases it";
    clock.advanceMilliseconds(41);
    EXPECT_EQ(TWAnimator::frameTimer(), nullptr);
    EXPECT_EQ(target->calls.size(), before + 1);
}

TEST_F(Animator, RemovalFromACallbackSkipsTheRemovedOneInTheSameTick)
{
    auto second = std::make_shared<RecordingTarget>();
    target->onUpdate = [&second](TWAnimator&) { TWAnimator::removeAllAnimations(second.get()); };
    animate(1.0);
    TWAnimator::create(TWAnimator::TargetReference::to(second), "knob", 1.0, 0, 1, 0);
    animate(1.0, 0, "after");
    clock.advanceMilliseconds(41);
    EXPECT_TRUE(second->calls.empty());
    EXPECT_EQ(target->count(false), 2) << "the animation after the removed one still runs";
    EXPECT_EQ(TWAnimator::currentCount(), 2);
}

TEST_F(Animator, GoneTargetIsDroppedWithoutCompletion)
{
    animate(1.0);
    clock.advanceMilliseconds(41);
    std::weak_ptr<RecordingTarget> watch = target;
    target.reset();
    EXPECT_TRUE(watch.expired());
    clock.advanceMilliseconds(41);
    EXPECT_EQ(TWAnimator::currentCount(), 0);
    EXPECT_EQ(TWAnimator::frameTimer(), nullptr);

    // A nil target: nothing is listed, nothing started.
    const auto none = TWAnimator::create(TWAnimator::TargetReference(), "knob", 1.0, 0, 1, 0);
    EXPECT_EQ(none->target(), nullptr);
    EXPECT_EQ(TWAnimator::currentCount(), 0);
    EXPECT_EQ(TWAnimator::frameTimer(), nullptr);
}

TEST_F(Animator, DisabledAnimationsCompleteBeforeCreateReturns)
{
    TWAnimator::disableAnimations(true);
    EXPECT_TRUE(kx::ns::UserDefaults::standard().boolForKey("radoAnimator.disableAnimations"));
    animate(1.0, 0.5);
    ASSERT_EQ(target->calls.size(), 2u);
    EXPECT_EQ(target->calls[0].value, 1.0);
    EXPECT_TRUE(target->calls[1].completed);
    EXPECT_EQ(TWAnimator::frameTimer(), nullptr);
    EXPECT_EQ(TWAnimator::delayedCount() + TWAnimator::currentCount(), 0);
    TWAnimator::disableAnimations(false);
}

TEST_F(Animator, RaisingTargetIsDroppedAfterTheNotedRemovalsApply)
{
    // The first animation completes in the tick (noted for removal); the
    // second one's target raises.
    animate(0);
    RecordingTarget raising;
    raising.onUpdate = [](TWAnimator&) { throw std::runtime_error("broken target"); };
    const auto raisingTarget = std::shared_ptr<RecordingTarget>(target, &raising);
    TWAnimator::create(TWAnimator::TargetReference::to(std::static_pointer_cast<TWAnimatableObject>(raisingTarget)),
                       "knob", 1.0, 0, 1, 0);
    animate(1.0, 0, "third");

    EXPECT_THROW(TWAnimator::timerAction(), std::runtime_error);
    EXPECT_EQ(target->count(true), 1);
    EXPECT_EQ(TWAnimator::currentCount(), 1) << "only the animation the error never reached stays";

    TWAnimator::timerAction();
    EXPECT_EQ(target->count(true), 1) << "a completed animation does not complete again";
    EXPECT_EQ(raising.calls.size(), 1u) << "the raising target is not called again";
    EXPECT_EQ(target->calls.back().identifier, "third");
}

} // namespace
} // namespace kxtest
