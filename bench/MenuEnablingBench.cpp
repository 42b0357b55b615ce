// The document window's enabling of the program's menu bar, before a menu
// shows: a saved document in the editor with a source application, an
// account, both log files on disk and Option held, so every rule does its
// work, the two log-file existence probes included. Target: 0.5 ms per
// refresh. Recorded, not asserted. Measured (debug build, offscreen, shared
// machine): 0.10 ms. The rules' own probes are the two existence checks;
// forming the previous-session log's path (the document resolves aliases
// along it) adds about nine stat and readlink calls per refresh.
//   menu_enabling_bench [benchmark options]
#include "app/document/window/scriptEditorV4RG2.h"
#include "platform/system/StateRoot.h"

#include "app/core/services/MainMenuBar.h"

#include "shared/bridge/Bundle.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/String.h"
#include "platform/system/StandardFolders.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuBar.h"

#include "BenchJobs.h"
#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

using kxbench::flush;

class Source : public TWSourceApplication {
public:
    Source() { setFile(kx::FileItem(QStringLiteral("/Applications/Sample.app"))); }
};

void touch(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("a line\n");
}

void EnableMenuItems(benchmark::State& state)
{
    kx::ManualClock clock;
    kx::Clock::install(&clock);
    auto window = std::make_shared<scriptEditorV4RG2>(kxbench::jobQueue());
    auto document = kestrixDocument::create();
    const QString package = QDir::home().filePath(QStringLiteral("Bench.kxproj"));
    QDir().mkpath(package);
    document->setFile(kx::FileItem(package));
    document->sourceApp = std::make_shared<Source>();
    document->submission()->setAppleAccountID(QStringLiteral("ACCOUNT-1"));
    const QString debugLog = QDir::home().filePath(QStringLiteral("debug.log"));
    document->scriptGeneratorSettings = Foundation::NSMutableDictionary::createWithCapacity(1);
    document->scriptGeneratorSettings->value(QStringLiteral("debugLogPath"), kx::ns::String::make(debugLog).get());
    touch(debugLog);
    touch(document->logFilePreviousSession().nativePath());
    window->setDocument(document);
    window->setMode(scriptEditorV4RG2::documentEditor);
    window->Show();
    flush();
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    // Disabled as a refresh of the bar leaves them, so the counters below
    // show that the probes found the files.
    const scriptEditorV4RG2::barItems items = window->menuItems();
    items.ViewLastWrappingSessionLog()->setEnabled(false);
    items.ViewDebugLog()->setEnabled(false);

    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window->Event_EnableMenuItems();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["previous_log_enabled"] = items.ViewLastWrappingSessionLog()->Enabled() ? 1 : 0;
    state.counters["debug_log_enabled"] = items.ViewDebugLog()->Enabled() ? 1 : 0;
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    // Unchanged, so closing asks nothing.
    document->setNeedsSaving(0);
    window->Close();
    flush();
    kx::Clock::install(nullptr);
}
BENCHMARK(EnableMenuItems)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(2000));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {
        // The program as built is the main bundle, so the document's
        // previous-session log has its folder.
        const QString bundle = QDir::home().filePath(QStringLiteral("Kestrix.app"));
        QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
        QFile::copy(QStringLiteral(KX_PROGRAM_INFO_PLIST), bundle + QStringLiteral("/Contents/Info.plist"));
        Foundation::Bundle::setMainExecutablePath(bundle + QStringLiteral("/Contents/MacOS/Kestrix"));
        QDir().mkpath(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::ApplicationSupport));
    });
}
