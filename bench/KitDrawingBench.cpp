// Window backgrounds at full size: the honeycomb with its wash, and the
// pinstripes, over a 1440 × 900-point window at scale 2 (2880 × 1800
// pixels), light and dark. Each drawing should stay within a 60 Hz frame
// (16 ms); the honeycomb's tile path is built once for the whole run.
//   kit_drawing_bench [benchmark options]
#include "app/core/kit/BackgroundDrawing.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSColor.h"

#include "GuiBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>


namespace {

constexpr int kWidth = 1440;
constexpr int kHeight = 900;
constexpr double kScale = 2;

const char* appearanceOf(const benchmark::State& state)
{
    return state.range(0) ? kx::ui::Theme::kDarkAqua : kx::ui::Theme::kAqua;
}

// Times one drawing into a window-sized surface; the painter's work is
// finished (end) inside the measured time.
template <typename Draw>
void measure(benchmark::State& state, Draw draw)
{
    kx::ui::appkit::setCurrentDrawingAppearanceName(QString::fromLatin1(appearanceOf(state)));
    auto window = kx::ui::Picture::bitmapForScale(kWidth, kHeight, kScale);
    kx::ui::Graphics& g = window->Graphics();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        draw(g);
        g.end();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(appearanceOf(state));
}

void HoneycombWithWash(benchmark::State& state)
{
    measure(state, [](kx::ui::Graphics& g) { Tarnkit::fillRectangleWithHoneyCombTexture(g, 0, 0, 0, 0); });
    state.counters["tile path builds"] = Tarnkit::detail::honeyCombPatternBuilds();
}
BENCHMARK(HoneycombWithWash)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(30));

void Pinstripes(benchmark::State& state)
{
    measure(state, [](kx::ui::Graphics& g) { Tarnkit::pinstripesForContentDraw(g, 0); });
}
BENCHMARK(Pinstripes)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(30));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runGuiBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {
        AppKit::registerGuiServices();
        AppKit::init();
    });
}
