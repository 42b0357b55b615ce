// A window's log at the size a long session reaches:
//   Append   100,000 appends to a new log, every third one labelled with a
//            measured duration, each announced on the bus to one listener
//            (an open log window); the queued deliveries run after the
//            timing. The log has been running for a while, so the time
//            column holds a grouped number. Target: under 2 µs per append
//            (counter per_append).
//   AllData  the whole text of a log of 100,000 entries. Target: under
//            50 ms.
// Texts are made before the timing: building them is the caller's work.
// A Release build on the shared 8-core machine, 5 repetitions at a load of
// about 17: Append median 105 ms wall (96 ms CPU), 0.96 µs per append;
// AllData median 19.8 ms wall (18.3 ms CPU) for 9.9 million characters. At a
// load of about 36 the CPU figures stay (1.34 µs, 21 ms) while the wall
// times grow five-fold. Before the English locale of the grouped count was
// kept per thread and the time column padded in one step, an append took
// 1.62 µs of CPU.
#include "app/controls/small/windowLog.h"
#include "app/core/services/NotificationCenter.h"

#include "platform/core/Clock.h"
#include "platform/core/ManualClock.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <memory>

namespace {

constexpr int kEntries = 100000;

class LogWindow : public twNotificationListener {
public:
    void notificationReceived(const QString&, const kx::Variant&, const kx::Variant&) override { ++heard; }
    qint64 heard = 0;
};

const QStringList& texts()
{
    static const QStringList made = [] {
        QStringList list;
        list.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i)
            list << QStringLiteral("Signing Contents/Frameworks/Engine%1.framework/Versions/A/Engine%1 (%2 bytes)").arg(i % 97).arg(i * 37);
        return list;
    }();
    return made;
}

std::shared_ptr<windowLog> newLog()
{
    auto log = std::make_shared<windowLog>();
    log->created -= 1234567;
    return log;
}

void fill(windowLog& log)
{
    const QStringList& lines = texts();
    for (int i = 0; i < kEntries; ++i) {
        if (i % 3 == 2)
            log.append(QStringLiteral("scriptEditor"), lines[i], double(i % 600));
        else
            log.append(lines[i]);
    }
}

void Append(benchmark::State& state)
{
    kx::ManualClock clock;
    auto bus = twNotificationCenter::installBus();
    auto window = std::make_shared<LogWindow>();
    twNotificationCenter::listen(window, {windowLog::kEntryAddedNotification});
    texts();
    qsizetype stored = 0;
    for (auto _ : state) {
        // Made and dropped outside the timing: only the appends count.
        state.PauseTiming();
        std::shared_ptr<windowLog> log = newLog();
        state.ResumeTiming();
        fill(*log);
        state.PauseTiming();
        stored = log->data.size();
        clock.advanceMilliseconds(1);   // the listener hears the burst
        log.reset();
        state.ResumeTiming();
    }
    if (stored != kEntries + 1 || window->heard != qint64(state.iterations()) * kEntries)
        state.SkipWithError("an entry was lost");
    state.counters["per_append"] =
        benchmark::Counter(double(kEntries) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    twNotificationCenter::setBus(nullptr);
}
BENCHMARK(Append)->Unit(benchmark::kMillisecond);

void AllData(benchmark::State& state)
{
    kx::ManualClock clock;
    auto bus = twNotificationCenter::installBus();
    auto window = std::make_shared<LogWindow>();
    twNotificationCenter::listen(window, {windowLog::kEntryAddedNotification});
    const std::shared_ptr<windowLog> log = newLog();
    fill(*log);
    clock.advanceMilliseconds(1);
    qsizetype length = 0;
    for (auto _ : state) {
        const QString all = log->allData();
        length = all.size();
        benchmark::DoNotOptimize(all.constData());
    }
    state.counters["characters"] = double(length);
    twNotificationCenter::setBus(nullptr);
}
BENCHMARK(AllData)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
