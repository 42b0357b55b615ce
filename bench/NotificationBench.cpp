// The notification bus under a burst: N posts queued, then one delivery run
// hands each to 20 listeners. The time per post should stay flat from 1,000
// to 100,000 posts (a queue that copies or shifts on every take would not).

#include "app/core/services/NotificationCenter.h"

#include "platform/core/ManualClock.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class Counter : public twNotificationListener {
public:
    void notificationReceived(const QString&, const kx::Variant& value, const kx::Variant&) override
    {
        sum += value.toInt64();
    }
    qint64 sum = 0;
};

void PostsToTwentyListeners(benchmark::State& state)
{
    const int posts = int(state.range(0));
    kx::ManualClock clock;
    auto bus = twNotificationCenter::installBus();
    std::vector<std::shared_ptr<Counter>> listeners;
    for (int i = 0; i < 20; ++i) {
        listeners.push_back(std::make_shared<Counter>());
        twNotificationCenter::listen(listeners.back(), {QStringLiteral("com.tarnwell.windowLog.entry.added")});
    }
    const QString name = QStringLiteral("com.tarnwell.windowLog.entry.added");
    for (auto _ : state) {
        for (int i = 0; i < posts; ++i)
            twNotificationCenter::send(name, kx::Variant(i));
        // The 1 ms timer fires: one run drains the whole burst.
        clock.advanceMilliseconds(1);
    }
    if (bus->queuedCount() != 0 || listeners.front()->sum != qint64(state.iterations()) * posts * (posts - 1) / 2)
        state.SkipWithError("not every post was delivered");
    state.counters["per_post"] =
        benchmark::Counter(double(posts) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    twNotificationCenter::setBus(nullptr);
}
BENCHMARK(PostsToTwentyListeners)->Arg(kxbench::sized(1000, 100))->Arg(kxbench::sized(10000, 100))->Arg(kxbench::sized(100000, 1000))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
