// The control animator under load, on the manual clock, in a shown window of
// N canvases:
// - Transaction: register every canvas, change its width, let the animator
//   go (each view put back at its start) and start the group 1 ms later.
//   Target: under 5 ms for 1,000 views.
// - Frame: one 60 Hz frame while N views move. Target: under 16 ms for 500.
//   The window's repaint that follows is reported beside it (paint_ms).
// per_view should stay flat as N grows (a registry that searched itself, or
// a start that walked every running animation per view, would not).
//   control_animator_bench [benchmark options]
#include "app/controls/wrappers/TWControlAnimator.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AnimationContext.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include "GuiBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace {

// One clock for the whole run: the frame timer stays armed on it between
// benchmarks.
using kxbench::manualClock;

struct Scene {
    explicit Scene(int count)
    {
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(0, 0, 1400, 900);
        for (int i = 0; i < count; ++i) {
            auto canvas = std::make_unique<kx::ui::Canvas>();
            canvas->setFrame(10 + (i % 20) * 65, 10 + (i / 20) * 17, 60, 15);
            canvases.push_back(window->addControl(std::move(canvas)));
        }
        window->Show();
        QApplication::processEvents();
    }
    ~Scene()
    {
        window->Close();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::shared_ptr<kx::ui::Window> window;
    std::vector<kx::ui::Canvas*> canvases;
};

void perView(benchmark::State& state, int views)
{
    state.counters["per_view"] = benchmark::Counter(double(views) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Transaction(benchmark::State& state)
{
    const int views = int(state.range(0));
    kx::ManualClock& clock = manualClock();
    Scene scene(views);
    int width = 60;
    // Where the time goes, in milliseconds per transaction.
    double registering = 0, changing = 0, releasing = 0, starting = 0;
    for (auto _ : state) {
        width = width == 60 ? 40 : 60;
        QElapsedTimer timer;
        timer.start();
        qint64 registered = 0, changed = 0;
        {
            TWControlAnimator animator(QStringLiteral("ControlAnimatorBench.transaction"));
            for (kx::ui::Canvas* canvas : scene.canvases)
                animator.register_(canvas, 0);
            registered = timer.nsecsElapsed();
            for (kx::ui::Canvas* canvas : scene.canvases)
                canvas->setWidth(width);
            changed = timer.nsecsElapsed();
        }
        const qint64 released = timer.nsecsElapsed();
        clock.advanceMilliseconds(1);
        const qint64 started = timer.nsecsElapsed();
        state.SetIterationTime(double(started) / 1e9);
        registering += double(registered) / 1e6;
        changing += double(changed - registered) / 1e6;
        releasing += double(released - changed) / 1e6;
        starting += double(started - released) / 1e6;
        if (TWControlAnimator::runningCount() != 1)
            state.SkipWithError("the group did not start");
        if (scene.canvases.front()->widget()->width() == width)
            state.SkipWithError("the views did not start from their old width");
        // Let the animation play out and the window repaint before the next
        // transaction (not timed).
        clock.advanceMilliseconds(400);
        QApplication::processEvents();
    }
    const double n = double(state.iterations());
    state.counters["register_ms"] = registering / n;
    state.counters["change_ms"] = changing / n;
    state.counters["release_ms"] = releasing / n;
    state.counters["start_ms"] = starting / n;
    perView(state, views);
}
BENCHMARK(Transaction)->Arg(kxbench::sized(250, 25))->Arg(kxbench::sized(500, 50))->Arg(kxbench::sized(1000, 100))->Arg(kxbench::sized(2000, 200))->UseManualTime()->Unit(benchmark::kMillisecond);

void Frame(benchmark::State& state)
{
    const int views = int(state.range(0));
    kx::ManualClock& clock = manualClock();
    Scene scene(views);
    {
        TWControlAnimator animator(QStringLiteral("ControlAnimatorBench.frame"));
        animator.setTimingFunction(QStringLiteral("linear"));
        animator.setDuration(10); // longer than the run; every frame moves and resizes every view
        for (kx::ui::Canvas* canvas : scene.canvases) {
            animator.register_(canvas, 0);
            canvas->setLeft(canvas->left() + 1000);
            canvas->setWidth(canvas->width() + 300);
        }
    }
    clock.advanceMilliseconds(1);
    QApplication::processEvents();
    const int firstLeft = scene.canvases.front()->widget()->x();
    double painting = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        clock.advanceMilliseconds(kx::ui::appkit::AnimationContext::kFrameMilliseconds);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The window's repaint of the moved views, reported beside the frame.
        QElapsedTimer paint;
        paint.start();
        QApplication::processEvents();
        painting += double(paint.nsecsElapsed()) / 1e6;
    }
    if (kx::ui::appkit::AnimationContext::runningCount() != views)
        state.SkipWithError("not every view was animating");
    if (scene.canvases.front()->widget()->x() == firstLeft)
        state.SkipWithError("the frames moved nothing");
    state.counters["paint_ms"] = painting / double(state.iterations());
    perView(state, views);
}
BENCHMARK(Frame)->Arg(kxbench::sized(250, 25))->Arg(kxbench::sized(500, 50))->Arg(kxbench::sized(1000, 100))->Arg(kxbench::sized(2000, 200))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(300));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runGuiBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {
        kx::ui::appkit::install();
        TWControlAnimator::defaultTimingFunction = QStringLiteral("TWAnimationTimingEaseOutBack");
    });
}
