// The grid view under load, offscreen, on the manual clock: a shown grid of
// 5,000 tiles of 90 × 90 points, eight to a row.
// - Pass: one plain layout pass through the real path (a request, then the
//   content's paint that runs it), every tile moving sideways because the
//   padding alternates between 0 and 1. Target: 15 ms.
// - ItemMove: the first tile moved to the end and back, each move laying out
//   at once with every tile changing its slot. Target: 15 ms.
// - ScrollStep: one scrollPosition step and the repaint that follows;
//   median_ms is the figure to read. Target: median 16 ms.
// - BareWidgets: the floor under the same load, 5,000 plain Qt widgets in a
//   parent of the same size: all moved sideways with a 3 × 3 repaint (the
//   pass's share of Qt), and all moved up with a full repaint (a scroll step).
// As in the stack view's benchmark the pointer rests over the window unless
// KX_BENCH_POINTER_OUTSIDE is set.
// Measured (release, offscreen, shared machine at load 12-20, two runs each,
// before and after taking per-widget filters off moves, in the same minutes):
//   before: pass 17.0 / 16.5 ms, itemMove 7.2 / 7.8 ms, scroll median
//           12.9 / 17.5 ms; bare Qt move 4.2 / 5.5 ms, scroll 4.4 / 5.6 ms
//   after:  pass 16.3 / 13.9 ms, itemMove 9.3 / 9.0 ms, scroll median
//           12.4 / 12.8 ms; bare Qt move 3.2 / 3.3 ms, scroll 3.3 / 3.4 ms
// Wall times swing by a third between runs here; instructions counted by
// callgrind for 300 scroll steps (position and repaint) are steadier: 22.8 M
// a step before, 21.3 M after. What is left is Qt's own: 5,000 setGeometry
// calls with their move events and the clipping of the repaint against 5,000
// children (getOpaqueChildren, moveRect), which the bare widgets pay too.
//   grid_view_bench [benchmark options]
#include "app/controls/views/TWGridView.h"
#include "app/controls/views/TWGridViewItem.h"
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
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using kxbench::manualClock;
using kxbench::flush;

const int kItems = kxbench::sized(5000, 100);
constexpr int kSide = 90;

struct Scene {
    Scene()
    {
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(0, 0, 760, 800);
        auto made = std::make_unique<TWGridView>();
        made->setFrame(0, 0, 760, 800);
        view = window->addControl(std::move(made));
        window->Show();
        flush();
        if (qEnvironmentVariableIsSet("KX_BENCH_POINTER_OUTSIDE"))
            QCursor::setPos(2000, 2000);
        for (int i = 0; i < kItems; ++i) {
            auto* item = new TWGridViewItem();
            item->setFrame(0, 0, kSide, kSide);
            view->append(item);
        }
        flush();
    }
    ~Scene()
    {
        window->Close();
        flush();
    }
    // Runs the pending pass the way the view does: at the content's paint.
    void paintPendingPass() const { view->content()->widget()->repaint(0, 0, 3, 3); }

    std::shared_ptr<kx::ui::Window> window;
    TWGridView* view = nullptr;
};

void Pass(benchmark::State& state)
{
    manualClock();
    Scene scene;
    bool shifted = false;
    for (auto _ : state) {
        shifted = !shifted;
        scene.view->hPadding = shifted ? 1 : 0;
        QElapsedTimer timer;
        timer.start();
        scene.view->updateLayout(false);
        scene.paintPendingPass();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (scene.view->awaitingLayoutUpdate() != 0 || scene.view->item(1)->left() != (shifted ? 1 + kSide + 1 : kSide))
            state.SkipWithError("the pass did not run");
    }
    state.counters["rows"] = double(scene.view->contentHeight()) / kSide;
}
BENCHMARK(Pass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(100));

void ItemMove(benchmark::State& state)
{
    manualClock();
    Scene scene;
    bool toEnd = false;
    for (auto _ : state) {
        toEnd = !toEnd;
        TWGridViewItem* moving = scene.view->item(toEnd ? 0 : kItems - 1);
        const std::int64_t target = toEnd ? kItems - 1 : 0;
        QElapsedTimer timer;
        timer.start();
        scene.view->itemMove(moving, target, false);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (scene.view->itemIndex(moving) != target)
            state.SkipWithError("the item did not move");
        flush();
    }
}
BENCHMARK(ItemMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(100));

void ScrollStep(benchmark::State& state)
{
    manualClock();
    Scene scene;
    double position = 0;
    kxbench::timeStepsForMedian(state, [&] {
        position = position >= 50000 ? 0 : position + 37;
        scene.view->setScrollPosition(position);
        scene.view->content()->widget()->repaint();
    });
}
BENCHMARK(ScrollStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(300));

void BareWidgets(benchmark::State& state)
{
    QWidget top;
    top.setGeometry(0, 0, 760, 800);
    auto* parent = new QWidget(&top);
    parent->setGeometry(1, 1, 743, 798);
    std::vector<QWidget*> children;
    for (int i = 0; i < kItems; ++i) {
        auto* child = new QWidget(parent);
        child->setGeometry((i % 8) * kSide, (i / 8) * kSide, kSide, kSide);
        children.push_back(child);
    }
    top.show();
    flush();
    std::vector<double> moves, scrolls;
    int step = 0;
    for (auto _ : state) {
        ++step;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kItems; ++i)
            children[std::size_t(i)]->move((i % 8) * (kSide + step % 2), (i / 8) * kSide);
        parent->repaint(0, 0, 3, 3);
        moves.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        const int offset = (step * 37) % 50000;
        for (int i = 0; i < kItems; ++i)
            children[std::size_t(i)]->move(children[std::size_t(i)]->x(), (i / 8) * kSide - offset);
        parent->repaint();
        scrolls.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime((moves.back() + scrolls.back()) / 1e3);
    }
    std::sort(moves.begin(), moves.end());
    std::sort(scrolls.begin(), scrolls.end());
    state.counters["move_median_ms"] = moves[moves.size() / 2];
    state.counters["scroll_median_ms"] = scrolls[scrolls.size() / 2];
}
BENCHMARK(BareWidgets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(100));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without);
}
