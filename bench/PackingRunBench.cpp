// A packing run of the document window into a long progress list, offscreen,
// on the manual clock: 10,000 rows above the wrap job's row, which the run
// finds itself (insertion index -1); zip archives, installer packages and a
// disk image, the first two split for two architectures (five jobs, their
// rows and the chain). Each run's rows are taken out again between runs,
// outside the measured time. Target: 20 ms. Recorded, not asserted.
// Measured (debug build, offscreen, shared machine): 23.2 ms.
//   packing_run_bench [benchmark options]
#include "tests/app/document/runs/RunHostDouble.h"

#include "app/document/runs/documentRuns.h"
#include "app/core/services/FileTypes1.h"
#include "app/progress/rows/progressRow.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

namespace {

// The long list the run adds to: 10,000 rows (50 in the smallest setting).
const int kRows = kxbench::sized(10000, 50);

using kxbench::flush;

// The tokens of a wrapped universal application, without one on disk.
class UniversalReplacer : public dynamicTextReplacement {
public:
    QString replace(const QString& text, const QString& architectures) override
    {
        return architectures.isEmpty() ? text : text + QLatin1Char(' ') + architectures;
    }
    QString architectureValues() override { return QStringLiteral("x86_64 arm64"); }
};

std::shared_ptr<certificateProxy> valid(const QString& summary)
{
    auto proxy = certificateProxy::notInstalled(QStringLiteral("Role"));
    proxy->setStatus(certificateProxy::statusValid);
    proxy->subjectSummary = summary;
    return proxy;
}

void PackingRunIntoALongList(benchmark::State& state)
{
    kx::ManualClock clock;
    kx::Clock::install(&clock);
    auto window = std::make_shared<kx::ui::Window>();
    kxtest::RunHostDouble host(window);
    host.progressList->animationShouldUse = false;

    auto doc = kestrixDocument::create();
    doc->setChannel(1);
    doc->codesigning()->setHardenRuntime(1);
    doc->packing()->setDeveloperIDFormats(1 | 2 | 4);
    doc->packing()->setUniversalBinarySplittingFormats(1 | 2);
    doc->packing()->setPackageName(QStringLiteral("Sample"));
    doc->packing()->setDMGGenerator(kxdPacking::DropDMG);
    doc->packing()->setDropDMGConfiguration(QStringLiteral("Release"));
    auto team = codesigningTeam::create();
    team->developerIDApplication = valid(QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)"));
    team->developerIDInstaller = valid(QStringLiteral("Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)"));
    doc->codesigning()->setTeam(std::make_shared<Security::DocumentTeam>(team));
    host.doc = doc;
    auto replacer = std::make_shared<UniversalReplacer>();

    for (int i = 0; i < kRows; ++i) {
        auto* row = new TWStackViewItem();
        row->setFrame(0, 0, 578, 24);
        host.progressList->append(row, false);
    }
    auto source = std::make_shared<kxdProgressItem>();
    source->identifier = QStringLiteral("Sample.app");
    source->channel = 1;
    auto* sourceRow = new progressRow();
    host.progressList->append(sourceRow, false);
    sourceRow->item(source);
    window->Show();
    flush();

    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        host.runs->addPackingItemsToProgressWithProgressItem(source, false, replacer, -1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (host.progressList->count != kRows + 1 + 6)
            state.SkipWithError("the run did not make its rows");
        while (host.progressList->count > kRows + 1)
            host.progressList->remove(host.progressList->item(host.progressList->count - 1), true);
        source->nextJob.reset();
        flush();
    }
    window->Close();
    flush();
    kx::Clock::install(nullptr);
}
BENCHMARK(PackingRunIntoALongList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(30));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {
        FileTypes1::start();
    });
}
