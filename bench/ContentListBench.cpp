// The content list's removal at scale, offscreen:
//   RemoveSelectedRows  a shown TWListboxAquaContentList of 10,000 rows, all
//                       selected, removes them with removeSelectedRows (the
//                       owner's cancelRemove asked for each row, the debug
//                       line written for each); the rows are added again
//                       between iterations, outside the timing (target:
//                       under 1 s; a Release build measured 254 ms per
//                       removal, 5 iterations, on the shared 8-core machine
//                       at a load of about 24). Counters: the rows removed
//                       and the log lines written by the last iteration.
// HOME and KX_ROOT are a temporary folder, so the light theme applies.
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/core/appkit/RadoListBoxHacker.h"
#include "app/core/services/NotificationCenter.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/SystemLog.h"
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

constexpr int kRows = 10000;

void RemoveSelectedRows(benchmark::State& state)
{
    auto window = std::make_shared<kx::ui::Window>();
    window->setBounds(0, 0, 520, 440);
    auto list = std::make_unique<TWListboxAquaContentList>();
    list->setFrame(10, 10, 500, 420);
    list->setColumnCount(2);
    list->setColumnWidths(QStringLiteral("*, 24"));
    list->setSelectionType(kx::ui::ListBox::SelectionType::Multiple);
    auto* content = window->addControl(std::move(list));
    int asked = 0;
    content->cancelRemove.attach([&](TWListboxAquaContentList&, int) {
        ++asked;
        return false;
    });
    window->Show();
    int lines = 0;
    kx::SystemLog::setSink([&](const QString&) { ++lines; });

    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row)
            content->AddRow({QStringLiteral("com.example.scheme.%1").arg(row), QString()});
        for (int row = 0; row < kRows; ++row)
            content->setSelected(row, true);
        QApplication::processEvents();
        asked = 0;
        lines = 0;
        QElapsedTimer timer;
        timer.start();
        content->removeSelectedRows();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QApplication::processEvents();
    }
    state.counters["removed"] = asked;
    state.counters["logLines"] = lines;
    kx::SystemLog::setSink(nullptr);
    window->Close();
    QApplication::processEvents();
}
BENCHMARK(RemoveSelectedRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [] {
        RadoListBoxHacker::hack();
        twNotificationCenter::installBus();
    });
}
