// The layout cost of a large design: a container of 1,000 controls, each
// locked to some of its edges, built and opened in a window, then resized (the
// locks move or stretch every control).
//   ui_bench [benchmark options]
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/windows/Window.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kControls = 1000;

using kx::ui::Control;
using kx::ui::Window;

// A 40 × 25 grid of 20 × 16 controls with locks in turn.
kx::ui::ContainerControl* buildContainer(Window& window)
{
    auto* container = new kx::ui::ContainerControl;
    for (int i = 0; i < kControls; ++i) {
        auto control = std::make_unique<Control>();
        control->setFrame((i % 40) * 24, (i / 40) * 20, 20, 16);
        control->setLocks(true, true, i % 2 == 0, i % 3 == 0);
        container->addControl(std::move(control));
    }
    container->setLocks(true, true, true, true);
    container->EmbedWithin(window, 0, 0, 960, 500);
    return container;
}

void BuildAndOpen(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_shared<Window>();
        window->setBounds(50, 50, 960, 500);
        buildContainer(*window);
        window->Show();
        QApplication::processEvents();
        state.PauseTiming();
        window->Close();
        window.reset();
        QApplication::processEvents();
        // Widgets go by deferred deletion, which processEvents leaves to the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["controls"] = kControls;
}

void Resize(benchmark::State& state)
{
    auto window = std::make_shared<Window>();
    window->setBounds(50, 50, 960, 500);
    buildContainer(*window);
    window->Show();
    QApplication::processEvents();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        window->setBounds(50, 50, wide ? 1100 : 960, wide ? 600 : 500);
        QApplication::processEvents();
    }
    window->Close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.counters["controls"] = kControls;
}

BENCHMARK(BuildAndOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(Resize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    kx::ui::Application application;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
