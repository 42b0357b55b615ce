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

std::shared_ptr<windowLog> filledLog()
{
    auto log = std::make_shared<windowLog>();
    log->created -= 1234567;
    const QStringList& lines = texts();
    for (int i = 0; i < kEntries; ++i) {
        if (i % 3 == 2)
            log->append(QStringLiteral("scriptEditor"), lines[i], double(i % 600));
        else
            log->append(lines[i]);
    }
    return log;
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
        const std::shared_ptr<windowLog> log = filledLog();
        state.PauseTiming();
        stored = log->data.size();
        clock.advanceMilliseconds(1);   // the listener hears the burst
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
    const std::shared_ptr<windowLog> log = filledLog();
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
