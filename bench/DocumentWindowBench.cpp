// A document window opened on an application, offscreen, the way the
// program opens one for an application dropped on it or chosen in the open
// panel: the program's own wiring, then its opening of Sample.app for a new
// user (no project document yet: one is made, registered and saved), the
// window made, given the document and the application, shown and painted
// once. Target: within 150 ms. Between runs the window is closed and the
// data folder emptied again, outside the time; first_ms is the first run of
// the process, median_ms the median of all.
//
// Release, 6 of the shared 15 cores (taskset), load 19 to 20, four runs:
// median_ms 73 to 141, first_ms 185 to 249. Of a first opening's 354
// million instructions (callgrind) about 100 million decode the 1024-pixel
// JPEG 2000 elements of two icon files (the application's icon in the
// header, the URL types frame's icon), 72 million draw the catalogue's
// vector art, 82 million paint the window and 75 million build the General
// page's six settings pages; the window also builds that page when it is
// given its document, before it opens, and builds it again at the opening.
//
// Since the page is built once, at the opening, and the icns reader keeps
// the pictures of the files it read (decoding JPEG 2000 on up to four
// cores), a first opening runs 302 million instructions (callgrind); six
// alternating runs, load 11 to 21: median_ms 98 to 164 before, 73 to 124
// after; first_ms 145 to 296 before, 134 to 247 after (noise of the shared
// machine). Of the 302 million: painting 84, the General page 85 (of it the
// Destination frame's disk icon, a large theme PNG decoded once a process,
// 45, the catalogue's vector art 27), the window's making 32, the menu bar
// 23, the two JPEG 2000 elements 18.
//
//   [KX_BENCH_GRAB=<png>] [KX_BENCH_OPENS=n] document_window_bench <work folder> <Sample.app> [benchmark options]
#include "tests/app/document/window/ProgramBundle.h"

#include "app/document/window/scriptEditorV4RG2.h"
#include "app/shell/App.h"
#include "app/shell/AppDataFolder.h"
#include "app/shell/AppOpening.h"
#include "app/shell/ProgramWiring.h"

#include "app/controls/chrome/RadoToolbarDelegate.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/NSWindowDelegates.h"
#include "app/core/appkit/RadoListBoxHacker.h"
#include "app/progress/jobs/NotaryToolStatus.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/DataFolderPlaces.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/ui/windows/Window.h"

#include "GuiBenchMain.h"
#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using kxbench::flush;

QString gSample;
std::unique_ptr<App> gApp;

void emptyFolder(const kx::FileItem& folder)
{
    QDir dir(folder.nativePath());
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        if (!QDir(path).removeRecursively())
            QFile::remove(path);
    }
}

void OpenOnApplication(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        emptyFolder(AppDataFolder::dataDocumentsFolder());
        emptyFolder(AppDataFolder::dataAliasesFolder());
        QElapsedTimer timer;
        timer.start();
        AppOpening::Event_OpenDocument(kx::FileItem(gSample));
        // The program shows a new window a millisecond later, once the
        // events of its making are through; then it paints.
        scriptEditorV4RG2* editor = nullptr;
        while (!editor && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack()) {
                auto* shown = dynamic_cast<scriptEditorV4RG2*>(window);
                if (shown && shown->widget() && shown->widget()->isVisible())
                    editor = shown;
            }
        }
        flush();
        flush();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        times.push_back(ms);
        if (!editor) {
            state.SkipWithError("no document window opened");
            break;
        }
        if (const QString grab = qEnvironmentVariable("KX_BENCH_GRAB"); !grab.isEmpty() && times.size() == 1)
            editor->widget()->grab().save(grab);
        if (const auto document = editor->document()) {
            document->setNeedsSaving(0);
            document->isTransient = false;
        }
        // The counter is found by its name, as the window places it.
        if (auto* busy = dynamic_cast<taskProgress*>(editor->findControl(QStringLiteral("busyIndicator"))))
            busy->reset();
        editor->Close();
        QElapsedTimer closing;
        closing.start();
        while (closing.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        flush();
    }
    if (times.empty())
        return;
    state.counters["first_ms"] = times.front();
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["median_over_target"] = times[times.size() / 2] / 150.0;
}
// KX_BENCH_OPENS changes the number of openings (1 for a profile of the first).
BENCHMARK(OpenOnApplication)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qEnvironmentVariableIsSet("KX_BENCH_OPENS") ? qEnvironmentVariableIntValue("KX_BENCH_OPENS") : kxbench::iterations(11));

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: document_window_bench <work folder> <Sample.app> [benchmark options]\n");
        return 1;
    }
    const QString work = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    gSample = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
    QDir().mkpath(work);
    // The program's application object goes before Qt's: the shape of
    // runGuiBenchmarks, with the object ended after the runs.
    QTemporaryDir sandbox;
    kxbench::useBenchSandbox(sandbox);
    QApplication application(argc, argv);
    kx::ui::installLook(application);
    kxtest::useProgramBundle(QDir::home().filePath(QStringLiteral("Program")));
    gApp = std::make_unique<App>();
    ProgramWiring::wire(*gApp);
    // What the program's start-up does before any window can open: the
    // interface patches and defaults, the data folders, notarytool found.
    Tarnkit::initWithArguments();
    RadoListBoxHacker::hack();
    RadoCanvasDelegates::init();
    NSWindowDelegates::init();
    RadoToolbarDelegate::hack();
    TWControlAnimator::defaultTimingFunction = QStringLiteral("TWAnimationTimingEaseOutBack");
    Tarnkit::menuitemIconSize = 16;
    // Made as the program makes them: beneath the held data folder.
    (void)DataFolderPlaces::hold(AppDataFolder::dataAliasesFolder(), true);
    (void)DataFolderPlaces::hold(AppDataFolder::dataDocumentsFolder(), true);
    workplace::notaryToolStatus = 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    flush();
    gApp.reset();
    return 0;
}
