// A page switch of the document window with light settings pages (the pages
// that show only their title so far), offscreen, on the manual clock: a shown
// page area of the window's page side with a document, switching between
// General (6 pages) and Capabilities (11 pages), each switch the build and
// the layout pass at the stack's next paint. Target: 16 ms (one frame).
// Measured (debug build, offscreen, shared machine): 4.4 ms.
//   page_build_bench [benchmark options]
#include "tests/app/document/pagebuild/PageHostDouble.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/progress/jobs/NotaryToolStatus.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include "KitBenchMain.h"
#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

namespace {

using kxbench::flush;

void PageSwitch(benchmark::State& state)
{
    kx::ManualClock clock;
    kx::Clock::install(&clock);
    workplace::notaryToolStatus = 2;
    auto window = std::make_shared<kx::ui::Window>();
    kxtest::PageHostDouble host;
    host.placeIn(*window);
    host.stack->animationShouldUse = false;
    host.doc = kestrixDocument::create();
    documentPageBuilder builder(host);
    window->Show();
    flush();

    bool general = false;
    for (auto _ : state) {
        general = !general;
        QElapsedTimer timer;
        timer.start();
        builder.buildPage(general ? documentPageBuilder::General : documentPageBuilder::Capabilities);
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (host.stack->count != (general ? 6 : 11))
            state.SkipWithError("the page was not built");
        flush();
    }
    window->Close();
    flush();
    kx::Clock::install(nullptr);
}
BENCHMARK(PageSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(100));

} // namespace

int main(int argc, char** argv)
{
    // As the program does at start: the pages' confirmation popovers draw through it.
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without,
                                     [] { RadoCanvasDelegates::init(); });
}
