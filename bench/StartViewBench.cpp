// The start view's Managed Docs over 1,000 project documents: the grid
// rebuilt (the folder read, sorted, 1,000 tiles made and laid out), and one
// keystroke of the search field (every tile's caption matched, the layout
// redone). Targets (recorded, not asserted): a rebuild within 300 ms, a
// keystroke within 16 ms. Measured (Release, the shared 15-core machine at
// a load of about 10): a rebuild 430 ms, most of it the widget layer's
// embedding of 1,000 tiles and Qt's posted-event compression; a keystroke
// 30 ms on average over a cycle that hides or shows about 900 of the 1,000
// tiles at each step, nearly all of it Qt's showing, hiding and repainting
// of the tiles' widgets.
//
// Since the grid takes its tiles out of sight and shows them in one step,
// with their styling requests delivered first (Qt otherwise searched its
// whole queue of waiting events for each tile's layout request), the rebuild
// runs 35 % fewer instructions (729 to 472 million, callgrind); Release, 6 of
// the shared 15 cores, load 27, four alternating runs of 7: 415 to 850 ms
// before, 332 to 437 ms after (pair ratios 0.51 to 0.80, median 0.65); the
// window's pixels the same.
//
// Since the sort works out each name's collation key once: in an English
// locale (LANG=en_US.UTF-8) 307 to 318 ms before, 217 to 281 ms after (6
// cores, load 11 to 12); the C locale has no keys (its comparison folds case,
// its keys would not) and stays at 211 to 267 ms.
//
//   [KX_BENCH_GRAB=<png>] start_view_bench
#include "bench/KitBenchMain.h"

#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/NSSearchField.h"
#include "app/controls/wrappers/TWSegmentedControl.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/NotificationCenter.h"
#include "app/submission/start/splashScreen.h"

#include "platform/ui/windows/Window.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int kDocuments = 1000;
QString gDocuments;
std::shared_ptr<kx::ui::Window> gWindow;
splashScreen* gView = nullptr;

void BM_ManagedDocsRebuild(benchmark::State& state)
{
    gView->gridSearchField().stringValue(QString());
    for (auto _ : state) {
        gView->updateItems();
        kxbench::flush();
    }
    if (gView->iconGrid().count != kDocuments)
        state.SkipWithError(qPrintable(QStringLiteral("%1 tiles").arg(gView->iconGrid().count)));
}
BENCHMARK(BM_ManagedDocsRebuild)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state)
{
    gView->gridSearchField().stringValue(QString());
    gView->updateItems();
    kxbench::flush();
    // Typing on and deleting again: "Doc 1" shows 111 tiles, "Doc 12" 11.
    const QStringList texts{QStringLiteral("Doc 1"), QStringLiteral("Doc 12"), QStringLiteral("Doc 1"), QString()};
    int step = 0;
    for (auto _ : state) {
        gView->gridSearchField().stringValue(texts.at(step++ % texts.size()));
        gView->gridSearchField_performSearch(gView->gridSearchField());
        kxbench::flush();
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [] {
        FileTypes1::start();
        twNotificationCenter::installBus();
        gDocuments = QDir::homePath() + QStringLiteral("/Data/Documents");
        for (int i = 0; i < kDocuments; ++i)
            QDir().mkpath(gDocuments + QStringLiteral("/Doc %1.kx4").arg(i));
        DocumentShellServices::instance().dataDocumentsFolder = [] { return kx::FileItem(gDocuments); };
        gWindow = std::make_shared<kx::ui::Window>();
        gWindow->setBounds(100, 100, 800, 550);
        auto made = std::make_unique<splashScreen>();
        made->setLocks(true, true, true, true);
        gView = gWindow->addControl(std::move(made));
        gWindow->Show();
        kxbench::flush();
        gView->gridViewSelector().setSelectedSegmentIndex(2);
        gView->gridViewSelector_Action(gView->gridViewSelector());
        kxbench::flush();
        std::printf("Managed Docs: %lld tiles\n", static_cast<long long>(gView->iconGrid().count));
        // KX_BENCH_GRAB=<png>: the window after a rebuild, to hold one build's
        // pixels against another's.
        if (const QString grab = qEnvironmentVariable("KX_BENCH_GRAB"); !grab.isEmpty()) {
            gView->updateItems();
            kxbench::flush();
            gWindow->widget()->grab().save(grab);
        }
    });
}
