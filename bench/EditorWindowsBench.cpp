// The editor windows on big files, offscreen:
// - OpenPropertyList: a 10,000-key property-list file read and shown in its
//   window (the open-document handling's read, then the window). Target 300 ms.
// - SavePropertyList: that window's Save, XML written atomically. Target 200 ms.
// - OpenCredits: a 1 MB Credits.rtf read into a credits window. Target 150 ms.
// Recorded, not asserted. Release, 15 shared cores at a load of about 27:
// 306 ms, 68 ms, 242 ms (CPU 205 ms, 41 ms, 184 ms).
//   editor_windows_bench WORKDIR [benchmark options]
#include "app/tools/editors/NSDictionaryEditorWindow.h"
#include "app/tools/editors/textEditor.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/FileItem.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {

QString gPlist;
QString gCredits;

void OpenPropertyList(benchmark::State& state)
{
    const kx::FileItem file(gPlist);
    for (auto _ : state) {
        NSDictionaryEditorWindow* window =
            NSDictionaryEditorWindow::open(Foundation::NSMutableDictionary::createWithFile(file), file);
        window->Show();
        kxbench::flush();
        state.PauseTiming();
        window->setContentsChanged(false);
        window->Event_CancelClose(true);
        window->Close();
        kxbench::flush();
        state.ResumeTiming();
    }
}

void SavePropertyList(benchmark::State& state)
{
    const kx::FileItem file(gPlist);
    NSDictionaryEditorWindow* window = NSDictionaryEditorWindow::open(Foundation::NSMutableDictionary::createWithFile(file), file);
    window->Show();
    kxbench::flush();
    for (auto _ : state) {
        if (!window->performSave(false))
            state.SkipWithError("the save failed");
    }
    window->Close();
    kxbench::flush();
}

void OpenCredits(benchmark::State& state)
{
    const kx::FileItem file(gCredits);
    for (auto _ : state) {
        auto window = std::make_shared<textEditor>();
        window->setFileOnDisk(file);
        state.PauseTiming();
        window->Close();
        kxbench::flush();
        state.ResumeTiming();
    }
}

BENCHMARK(OpenPropertyList)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));
BENCHMARK(SavePropertyList)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));
BENCHMARK(OpenCredits)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

// A 1 MB RTF file of plain paragraphs with some bold and colour.
bool writeCredits(const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red200\\green0\\blue0;}\n");
    const QByteArray paragraph =
        "\\f0\\fs24 Thanks to {\\b everyone} who tested the {\\cf1 release} and sent their reports.\\par\n";
    while (out.size() < kxbench::sized(1024 * 1024, 16 * 1024))
        out.write(paragraph);
    out.write("}\n");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<QString> folder = kxbench::takeWorkFolder(argc, argv, "editor_windows_bench");
    if (!folder)
        return 2;
    const QString work = *folder;
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [&] {
        Foundation::init();
        AppKit::init();
        QDir().mkpath(work);
        gPlist = work + QStringLiteral("/editor-10000.plist");
        gCredits = work + QStringLiteral("/Credits.rtf");
        const int made = QProcess::execute(QStringLiteral("python3"), {QStringLiteral(KX_EDITOR_PLIST_SCRIPT), gPlist});
        if (made != 0)
            std::fprintf(stderr, "the fixture script failed (%d)\n", made);
        if (!writeCredits(gCredits))
            std::fprintf(stderr, "the credits file could not be written\n");
    });
}
