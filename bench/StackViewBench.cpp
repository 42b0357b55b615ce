// The stack view under load, offscreen, on the manual clock: a shown view of
// 1,000 rows of 36 to 80 points (fixed pseudo-random heights).
// - AppendAllAndPass: the rows made and appended in one event, then the one
//   coalesced layout pass at the content's next paint. Target: 100 ms.
// - PassAlone: one unanimated layout pass over the 1,000 rows. Target: 5 ms.
// - ScrollStep: one scrollPosition step and the repaint that follows;
//   median_ms is the figure to read. Target: median 8 ms.
// - CollapseAll: setCollapsedForAll, every row resizing itself in its
//   collapsedChanged handler (at once, as the view is updating), then the
//   pass. Target: 50 ms.
// The pointer rests over the window, as it usually does while a list fills:
// Qt then hit-tests every widget it shows (each row and its background box)
// against the pointer, which costs the first pass most of its time. With
// KX_BENCH_POINTER_OUTSIDE set the pointer is moved off the window first.
// Measured (release, offscreen, shared machine at load 12-20, same minutes,
// two runs each): before the per-widget changes append+pass 140 / 144 ms,
// pass alone 0.55 / 0.74 ms, scroll median 4.6 / 3.7 ms, collapse all
// 12.8 / 6.9 ms; after 169 / 172 ms (149-179 ms in a third pair of runs
// against 150-165 ms before: within the noise), 0.81 ms, 5.8 / 5.0 ms,
// 13.5 / 10.8 ms. Most of the append+pass time is still Qt's pointer check
// when each row's background box is added to a shown row in the pass: a walk
// over all 1,000 rows for every box. Controls placed in a row before it is
// shown now show with it in one check; the boxes come later and do not.
//   stack_view_bench [benchmark options]
#include "app/controls/views/TWStackView.h"
#include "app/controls/views/TWStackViewItem.h"
#include "app/controls/wrappers/TWControlAnimator.h"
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

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using kxbench::manualClock;
using kxbench::flush;

const int kRows = kxbench::sized(1000, 50);

int rowHeight(int index)
{
    return 36 + int((unsigned(index) * 2654435761u) % 45u);
}

TWStackViewItem* makeRow(int index)
{
    auto* row = new TWStackViewItem();
    row->setFrame(0, 0, 100, rowHeight(index));
    row->identifier = QStringLiteral("row%1").arg(index);
    row->collapsedChanged.attach([](TWStackViewItem& r, bool collapsed) { r.setHeight(collapsed ? 24 : 0, true); });
    return row;
}

struct Scene {
    explicit Scene(bool filled)
    {
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(0, 0, 600, 800);
        auto made = std::make_unique<TWStackView>();
        made->setFrame(0, 0, 600, 800);
        made->defaultRowHeight = 44;
        made->animationShouldUse = false;
        view = window->addControl(std::move(made));
        window->Show();
        flush();
        if (qEnvironmentVariableIsSet("KX_BENCH_POINTER_OUTSIDE"))
            QCursor::setPos(2000, 2000);
        flush();
        if (filled) {
            for (int i = 0; i < kRows; ++i)
                view->append(makeRow(i), false);
            flush();
        }
    }
    ~Scene()
    {
        window->Close();
        flush();
    }
    std::shared_ptr<kx::ui::Window> window;
    TWStackView* view = nullptr;
};

void AppendAllAndPass(benchmark::State& state)
{
    manualClock();
    Scene scene(false);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRows; ++i)
            scene.view->append(makeRow(i), false);
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (scene.view->awaitingLayoutUpdate() != 0 || scene.view->count != kRows)
            state.SkipWithError("the pass did not run");
        scene.view->deleteAllItems();
        flush();
    }
}
BENCHMARK(AppendAllAndPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(20));

void PassAlone(benchmark::State& state)
{
    manualClock();
    Scene scene(true);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        scene.view->updateLayoutInternal(false, nullptr, QStringLiteral("bench"));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    if (scene.view->contentHeight() < kRows * 36)
        state.SkipWithError("the rows were not laid out");
}
BENCHMARK(PassAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(200));

void ScrollStep(benchmark::State& state)
{
    manualClock();
    Scene scene(true);
    double position = 0;
    kxbench::timeStepsForMedian(state, [&] {
        position = position >= 30000 ? 0 : position + 37;
        scene.view->setScrollPosition(position);
        scene.view->content()->widget()->repaint();
    });
}
BENCHMARK(ScrollStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(300));

void CollapseAll(benchmark::State& state)
{
    manualClock();
    Scene scene(true);
    bool collapsed = false;
    for (auto _ : state) {
        collapsed = !collapsed;
        QElapsedTimer timer;
        timer.start();
        scene.view->setCollapsedForAll(collapsed, true);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (scene.view->items.front()->height() != (collapsed ? 24 : rowHeight(0)))
            state.SkipWithError("the rows did not change height");
    }
}
BENCHMARK(CollapseAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(20));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without);
}
