// The sidebar list at scale, offscreen:
//   FillSidebar  a shown TWSourceList hosted by a TWScrollView gets 10,000
//                rows (a header every 50, items with a record each) in one
//                pass of the event loop; timed until the one coalesced height
//                update has resized the list and the scroll bars (target
//                100 ms). Counters: the list's resizes and the scroll view's
//                scroll-bar updates in that run (both should be 1).
//   PaintSidebar the same sidebar scrolled to its middle, the scroll view
//                repainted (one screen of rows over the selection rectangle).
// HOME and KX_ROOT are a temporary folder, so the light theme applies.
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/lists/TWSourceList.h"
#include "app/core/services/NotificationCenter.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

namespace {

class CountingList : public TWSourceList {
public:
    int resizes = 0;

protected:
    void frameChanged() override
    {
        ++resizes;
        TWSourceList::frameChanged();
    }
};

class CountingScrollView : public TWScrollView {
public:
    int scrollBarUpdates = 0;
    void updateScrollBars() override
    {
        ++scrollBarUpdates;
        TWScrollView::updateScrollBars();
    }
};

void FillSidebar(benchmark::State& state)
{
    int resizes = 0, updates = 0;
    for (auto _ : state) {
        auto window = std::make_shared<kx::ui::Window>();
        window->setBounds(0, 0, 240, 700);
        auto* view = window->addControl(std::make_unique<CountingScrollView>());
        view->setFrame(0, 0, 240, 700);
        view->setSelectionStyle(TWScrollView::selectionStyleValue::roundedInset);
        auto* list = window->addControl(std::make_unique<CountingList>());
        list->setFrame(0, 0, 240, 10);
        window->Show();
        view->setDocument(list);
        QApplication::processEvents();
        list->resizes = 0;
        view->scrollBarUpdates = 0;

        QElapsedTimer timer;
        timer.start();
        for (int row = 0; row < 10000; ++row) {
            if (row % 50 == 0)
                list->addHeader(QStringLiteral("Section %1").arg(row / 50));
            else
                list->addItem(QStringLiteral("Page %1").arg(row), row);
        }
        while (list->heightUpdatePending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        resizes = list->resizes;
        updates = view->scrollBarUpdates;
        benchmark::DoNotOptimize(list->height());
        window->Close();
        QApplication::processEvents();
    }
    state.counters["resizes"] = resizes;
    state.counters["scrollBarUpdates"] = updates;
}
BENCHMARK(FillSidebar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

void PaintSidebar(benchmark::State& state)
{
    auto window = std::make_shared<kx::ui::Window>();
    window->setBounds(0, 0, 240, 700);
    auto* view = window->addControl(std::make_unique<TWScrollView>());
    view->setFrame(0, 0, 240, 700);
    view->setSelectionStyle(TWScrollView::selectionStyleValue::roundedInset);
    auto* list = window->addControl(std::make_unique<TWSourceList>());
    list->setFrame(0, 0, 240, 10);
    window->Show();
    view->setDocument(list);
    for (int row = 0; row < 10000; ++row) {
        if (row % 50 == 0)
            list->addHeader(QStringLiteral("Section %1").arg(row / 50));
        else
            list->addItem(QStringLiteral("Page %1").arg(row), row);
    }
    list->updateHeight(true);
    list->setListIndex(5003);
    list->scrollToRow(5003);
    QApplication::processEvents();
    QWidget* content = window->contentWidget();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        content->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    window->Close();
    QApplication::processEvents();
}
BENCHMARK(PaintSidebar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(20));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [] {
        twNotificationCenter::installBus();
    });
}
