// A press on the document window's Process pull-down with a signed source
// application and 10,000 rows in the progress list (records only, no files
// on disk): the menu worked out and put on the native items. Target: 2 ms.
// Recorded, not asserted. Measured (debug build, offscreen, shared machine):
// 0.26 ms (the walk over the rows is skipped for a signed source).
//   process_menu_bench [benchmark options]
#include "app/document/window/documentMenus.h"
#include "app/document/window/scriptEditorV4RG2.h"
#include "tests/app/document/window/WindowParts.h"

#include "app/controls/views/TWStackView.h"
#include "app/controls/views/TWStackViewItem.h"
#include "app/progress/jobs/NotaryToolStatus.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentCertificate.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include "BenchJobs.h"
#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

namespace {

using kxbench::flush;

class Leaf : public DocumentCertificate {
public:
    QString issuedBy() override { return QStringLiteral("Developer ID Certification Authority"); }
    QString subjectOrganization() override { return QStringLiteral("Kestrix Test"); }
    QString subjectOrganizationalUnit() override { return QStringLiteral("KXTEST0001"); }
    qint64 codesignStatus() override { return 3; }
};

class SignedSource : public TWSourceApplication {
public:
    SignedSource() { setFile(kx::FileItem(QStringLiteral("/Applications/Sample.app"))); }
    std::shared_ptr<DocumentCertificate> signingCertificate() override { return m_leaf; }

private:
    std::shared_ptr<DocumentCertificate> m_leaf = std::make_shared<Leaf>();
};

void PullDownPress(benchmark::State& state)
{
    kx::ManualClock clock;
    kx::Clock::install(&clock);
    workplace::notaryToolStatus = 2;
    auto window = std::make_shared<documentPartsWindow>(kxbench::jobQueue());
    auto document = kestrixDocument::create();
    document->sourceApp = std::make_shared<SignedSource>();
    window->setDocument(document);
    window->controls().myProgressList().animationShouldUse = false;
    for (int i = 0; i < 10000; ++i) {
        auto* row = new TWStackViewItem();
        row->setFrame(0, 0, 100, 80);
        window->controls().myProgressList().append(row, false);
    }
    window->Show();
    flush();

    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window->menus().processPressed();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    window->Close();
    flush();
    kx::Clock::install(nullptr);
}
BENCHMARK(PullDownPress)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(200));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without);
}
