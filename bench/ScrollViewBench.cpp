// The scroll view under a wheel, offscreen:
//   WheelSteps  a shown TWScrollView (legacy bars) holding a document of
//               20,000 points (a canvas that draws a line of text per 26
//               points) takes 200 wheel steps of 30 points, each a Qt wheel
//               event with a precise delta given to the document, followed
//               by a synchronous repaint of the window's content. Each step
//               is timed; the median step is the counter median_ms (target
//               8 ms), with the slowest as max_ms.
// HOME and KX_ROOT are a temporary folder, so the light theme applies.
#include "app/controls/lists/TWScrollView.h"
#include "app/core/services/NotificationCenter.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kSteps = 200;
constexpr int kStep = 30;
constexpr int kRowHeight = 26;

void WheelSteps(benchmark::State& state)
{
    std::vector<double> steps;
    for (auto _ : state) {
        auto window = std::make_shared<kx::ui::Window>();
        window->setBounds(0, 0, 320, 500);
        auto* view = window->addControl(std::make_unique<TWScrollView>());
        view->setFrame(0, 0, 320, 500);
        auto canvas = std::make_unique<kx::ui::Canvas>();
        canvas->setFrame(0, 0, 320, 20000);
        canvas->setTransparent(true);
        // Draws only the rows the paint asks for, as a list does.
        canvas->Paint.attach([](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>& areas) {
            QRect dirty;
            for (const QRect& area : areas)
                dirty |= area;
            g.setDrawingColor(kx::Color{0, 0, 0, 0});
            for (int row = std::max(0, dirty.top() / kRowHeight); row <= dirty.bottom() / kRowHeight; ++row)
                g.DrawText(QStringLiteral("Row %1 of a tall document").arg(row), 12, row * kRowHeight + 18);
        });
        auto* doc = window->addControl(std::move(canvas));
        window->Show();
        view->setDocument(doc);
        QApplication::processEvents();
        QWidget* content = window->contentWidget();

        steps.clear();
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < kSteps; ++i) {
            QElapsedTimer step;
            step.start();
            const QPointF at(100, 100);
            QWheelEvent event(at, doc->widget()->mapToGlobal(at), QPoint(0, -kStep), QPoint(0, -kStep * 4), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(doc->widget(), &event);
            content->repaint();
            steps.push_back(double(step.nsecsElapsed()) / 1e6);
        }
        state.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(view->vScrollbar()->value());
        if (view->vScrollbar()->value() != kSteps * kStep)
            state.SkipWithError("the wheel steps did not all scroll");
        window->Close();
        QApplication::processEvents();
    }
    std::sort(steps.begin(), steps.end());
    state.counters["median_ms"] = steps.empty() ? 0 : steps[steps.size() / 2];
    state.counters["max_ms"] = steps.empty() ? 0 : steps.back();
}
BENCHMARK(WheelSteps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(1));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [] {
        twNotificationCenter::installBus();
    });
}
