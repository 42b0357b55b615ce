// Duplicate of a document package of 2,000 files and 50 MB (the settings
// file plus 1,999 files of 25 KB in 20 folders): the document window's
// command from the copy to the new window, against `cp -a` of the same tree.
// Target: at most 1.5 times `cp -a`. Recorded, not asserted. Measured
// (debug build, offscreen, shared machine under other builds): cp -a 140 ms,
// Duplicate 197 to 252 ms (1.4 to 1.8 times); ditto's copy alone is as fast
// as cp -a there, the rest is reading the copy, writing its settings and
// making the window.
//   KX_TOOLBOX=<build>/toolbox duplicate_bench <work folder> [benchmark options]
#include "app/document/window/documentFileCommands.h"
#include "app/document/window/documentMenus.h"
#include "app/document/window/scriptEditorV4RG2.h"
#include "tests/app/document/window/WindowParts.h"

#include "app/core/kit/DocumentShellServices.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/FileTypes1.h"

#include "shared/document/kestrixDocument.h"

#include "platform/core/ManualClock.h"

#include "BenchJobs.h"
#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {

using kxbench::flush;

QString g_work;
const int kFiles = kxbench::sized(2000, 20);
constexpr int kFileBytes = 25 * 1024;

QString package() { return g_work + QStringLiteral("/Source/Sample.kx4"); }

void makePackage()
{
    QDir(g_work).removeRecursively();
    auto document = kestrixDocument::create();
    QDir().mkpath(g_work + QStringLiteral("/Source"));
    document->setFile(kx::FileItem(package()));
    QString error;
    if (!document->save(error))
        std::fprintf(stderr, "the package cannot be written: %s\n", qPrintable(error));
    const QByteArray bytes(kFileBytes, 'k');
    const int existing = int(QDir(package()).entryList(QDir::Files | QDir::NoDotAndDotDot).size());
    for (int i = existing; i < kFiles; ++i) {
        const QString folder = package() + QStringLiteral("/Items %1").arg(i % 20);
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/item-%1.rtf").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
}

void CopyByCp(benchmark::State& state)
{
    makePackage();
    int round = 0;
    for (auto _ : state) {
        const QString destination = g_work + QStringLiteral("/cp-%1.kx4").arg(++round);
        QElapsedTimer timer;
        timer.start();
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), package(), destination});
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QDir(destination).removeRecursively();
    }
}
BENCHMARK(CopyByCp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

void WindowDuplicate(benchmark::State& state)
{
    makePackage();
    kx::ManualClock clock;
    kx::Clock::install(&clock);
    QString destination;
    DocumentShellServices::instance().documentForApplicationName = [&destination](const QString&) {
        return kx::FileItem(destination);
    };
    std::vector<std::shared_ptr<ShellDocumentWindow>> made;
    WindowRegistry::instance().document.make = [&made]() -> std::shared_ptr<ShellDocumentWindow> {
        made.push_back(std::make_shared<scriptEditorV4RG2>(kxbench::jobQueue()));
        return made.back();
    };
    QString error;
    auto document = kestrixDocument::createWithFile(kx::FileItem(package()), error);
    auto window = std::make_shared<documentPartsWindow>(kxbench::jobQueue());
    window->setDocument(document);
    window->Show();
    flush();

    int round = 0;
    for (auto _ : state) {
        destination = g_work + QStringLiteral("/dup-%1.kx4").arg(++round);
        QElapsedTimer timer;
        timer.start();
        window->menus().fileCommands().fileDuplicate();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!QFile::exists(destination + QStringLiteral("/mainData.plist")))
            state.SkipWithError("no copy was made");
        // The copy is transient: closing would ask whether to keep it.
        for (const auto& w : made) {
            if (const auto copy = w->document()) {
                copy->isTransient = false;
                copy->setNeedsSaving(0);
            }
            w->window().Close();
        }
        made.clear();
        flush();
        QDir(destination).removeRecursively();
    }
    window->Close();
    flush();
    DocumentShellServices::reset();
    WindowRegistry::reset();
    kx::Clock::install(nullptr);
}
BENCHMARK(WindowDuplicate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: duplicate_bench <work folder> [benchmark options]\n");
        return 2;
    }
    g_work = QString::fromLocal8Bit(argv[1]);
    // The work folder is not an option of the benchmark library.
    for (int i = 1; i + 1 < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] { FileTypes1::start(); });
}
