// The native-look list box at scale, offscreen:
//   ScrollSteps  a shown TWListboxForAqua of 10,000 rows in alternating
//                colours, inset rows and overlay scroll bars, with 50 row
//                controls spread over the first 500 rows, takes one
//                scrollPosition step down per iteration and is repainted
//                at once, the row boxes behind it included (target: median
//                8 ms). Counters: the cells painted by the last step and the
//                row controls shown after it.
// HOME and KX_ROOT are a temporary folder, so the light theme applies.
#include "app/controls/lists/TWListboxForAqua.h"
#include "app/core/appkit/RadoListBoxHacker.h"
#include "app/core/services/NotificationCenter.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>
#include <memory>

namespace {

void ScrollSteps(benchmark::State& state)
{
    auto window = std::make_shared<kx::ui::Window>();
    window->setBounds(0, 0, 520, 440);
    auto list = std::make_unique<TWListboxForAqua>();
    list->setFrame(10, 10, 500, 420);
    list->setColumnCount(2);
    list->setColumnWidths(QStringLiteral("*, 120"));
    list->setBackgroundStyle(1);
    list->setRowStyle(1);
    list->setScrollbarStyle(AppKit::NSScrollerStyleValue::overlay);
    for (int row = 0; row < 10000; ++row)
        list->AddRow(QStringLiteral("com.example.entitlement.%1").arg(row), QStringLiteral("YES"));
    auto* aqua = window->addControl(std::move(list));
    window->Show();
    QApplication::processEvents();
    for (int i = 0; i < 50; ++i) {
        auto field = std::make_unique<kx::ui::TextField>();
        field->setFrame(0, 0, 60, 19);
        aqua->rowControlAdd(i * 10, window->addControl(std::move(field)), i % 2);
    }
    QApplication::processEvents();

    QWidget* content = window->contentWidget();
    int position = 0;
    kxbench::timeStepsForMedian(state, [&] {
        aqua->setScrollPosition(++position);
        content->repaint();
    });
    state.counters["cells"] = aqua->view()->painter().cellsPainted();
    state.counters["controlsShown"] = aqua->visibleControls().size();
    window->Close();
    QApplication::processEvents();
}
BENCHMARK(ScrollSteps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(300));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [] {
        RadoListBoxHacker::hack();
        twNotificationCenter::installBus();
    });
}
