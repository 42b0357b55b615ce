// Progress rows under a busy queue, offscreen, on the manual clock: 2,000
// bound rows in one shown stack view taken through 20,000 working-state
// changes (each wrap job stepping through its tasks, a warning now and then).
// - WorkingUpdates: one setCurrentTask and the row's state display;
//   per_update_us is the figure to read. Target: under 20 µs on average.
//   The measuring helpers must not run at all (measured counts 0), and the
//   list's layout waits for its next paint instead of running per update.
// - PaintAfterBurst: the paint that follows 2,000 updates, layout included.
//   stays flat with the number of updates.
// Release, 8 shared cores, load about 7: 15 µs per update, measured 0; the
// paint after a burst of 2,000 updated rows about 300 ms (the toolkit walks
// the rows above each dirty row). Before the bars drew at the next paint
// instead of at once, an update cost 127 µs and the burst's paint 45 ms.
//   [KX_BENCH_ROWS=n] rows_bench [benchmark options]
#include "app/controls/views/TWStackView.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/rows/labelMeasuring.h"
#include "app/progress/rows/progressRow.h"
#include "app/core/services/FileTypes1.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace {

using kxbench::manualClock;
using kxbench::flush;

// KX_BENCH_ROWS changes the number of rows, to see what depends on it.
const int kRows = qEnvironmentVariableIsSet("KX_BENCH_ROWS") ? qEnvironmentVariableIntValue("KX_BENCH_ROWS") : kxbench::sized(2000, 50);
const int kUpdates = kxbench::sized(20000, 200);

struct Scene {
    Scene()
    {
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(0, 0, 600, 800);
        auto made = std::make_unique<TWStackView>();
        made->setFrame(0, 0, 600, 800);
        made->animationShouldUse = false;
        view = window->addControl(std::move(made));
        window->Show();
        QCursor::setPos(2000, 2000);
        flush();
        for (int i = 0; i < kRows; ++i) {
            auto item = std::make_shared<kxdProgressItem>();
            item->identifier = QStringLiteral("Sample %1.app").arg(i);
            item->bundleVersion = QStringLiteral("1.0");
            item->setCurrentJob(kxdProgressItem::wrap);
            auto* row = new progressRow();
            view->append(row, false);
            row->item(item);
            items.push_back(item);
        }
        flush();
    }
    ~Scene()
    {
        window->Close();
        flush();
    }
    std::shared_ptr<kx::ui::Window> window;
    TWStackView* view = nullptr;
    std::vector<std::shared_ptr<kxdProgressItem>> items;
};

qint64 workingTask(int step)
{
    static const qint64 tasks[] = {kxdProgressItem::modify, kxdProgressItem::sign, kxdProgressItem::verify};
    return tasks[step % 3];
}

void WorkingUpdates(benchmark::State& state)
{
    manualClock();
    Scene scene;
    const auto measured = labelMeasuring::count.load();
    const int layouts = scene.view->awaitingLayoutUpdate();
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kUpdates; ++i) {
            auto& item = scene.items[size_t(i % kRows)];
            item->setCurrentTask(workingTask(i / kRows));
            if (i % 97 == 0)
                item->warningAdd(QStringLiteral("bench warning"));
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        flush();
    }
    state.counters["per_update_us"] = total * 1e6 / (double(kUpdates) * double(state.iterations()));
    state.counters["measured"] = double(labelMeasuring::count.load() - measured);
    if (labelMeasuring::count.load() != measured)
        state.SkipWithError("a working state measured text");
    if (scene.view->awaitingLayoutUpdate() > layouts + 1)
        state.SkipWithError("the list laid out more than once");
}
BENCHMARK(WorkingUpdates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

void PaintAfterBurst(benchmark::State& state)
{
    manualClock();
    Scene scene;
    int step = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRows; ++i)
            scene.items[size_t(i)]->setCurrentTask(workingTask(step));
        ++step;
        QElapsedTimer timer;
        timer.start();
        scene.view->content()->widget()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(PaintAfterBurst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(20));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {
        FileTypes1::start();
    });
}
