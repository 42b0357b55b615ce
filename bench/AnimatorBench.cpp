// One frame of the value animator with 1,000 running animations: every one
// updated with its eased progress (target: under 2 ms a tick).

#include "app/core/services/TWAnimator.h"

#include "platform/core/ManualClock.h"

#include <QTemporaryDir>

#include "BenchFolder.h"
#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class Knob : public TWAnimatableObject {
public:
    void animationUpdate(const QString&, double value, const kx::Variant& startValue, const kx::Variant& endValue,
                         TWAnimator&) override
    {
        position = endValue.toDouble() * value + startValue.toDouble() * (1 - value);
    }
    void animationCompleted(const QString&, TWAnimator&) override { ++completions; }
    double position = 0;
    int completions = 0;
};

void TickOfRunningAnimations(benchmark::State& state)
{
    // The animator reads its switch from the user defaults: a home of its own.
    QTemporaryDir home;
    setenv("HOME", kxbench::ownFolder(home).toLocal8Bit().constData(), 1);
    const int count = int(state.range(0));
    kx::ManualClock clock;
    TWAnimator::resetForTesting();
    std::vector<std::shared_ptr<Knob>> knobs;
    for (int i = 0; i < count; ++i) {
        knobs.push_back(std::make_shared<Knob>());
        auto animator = TWAnimator::create(TWAnimator::TargetReference::to(knobs.back()), QStringLiteral("knob"), 3600, 1, 17, 0);
        animator->timing = TWAnimator::timingOptions(i % 3);
    }
    // Ticks are called here; the frame timer would add ticks of its own.
    TWAnimator::pauseAllAnimations();
    for (auto _ : state) {
        clock.advance(1000);   // time moves, the frame timer itself is not what is measured
        TWAnimator::timerAction();
    }
    if (TWAnimator::currentCount() != count || knobs.front()->position <= 1)
        state.SkipWithError("the animations did not run");
    TWAnimator::resetForTesting();
}
BENCHMARK(TickOfRunningAnimations)->Arg(kxbench::sized(1000, 100))->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
