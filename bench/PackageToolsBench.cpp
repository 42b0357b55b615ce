// The package tools window and its query, offscreen:
// - Inspect: a 10,000-file package (made by the productbuild stand-in) set on
//   a new window: pkgutil twice and the root row. Target 1 s.
// - ExpandFolder: opening a folder of 5,000 entries in the outline. Target 100 ms.
// - FirstGathering: the query's walk over an emulated root of 50,000 items
//   (off the main thread in the window). Target 500 ms.
// - UpdateDiff: one live update of a running query over the same root. Target 100 ms.
// Recorded, not asserted.
//   packagetools_bench WORKDIR MACHO [benchmark options]
#include "app/controls/lists/TWListboxForAqua.h"
#include "app/tools/packagetools/packageTools.h"

#include "shared/kit/AppKit.h"

#include "platform/core/FileItem.h"
#include "platform/core/ToolResolver.h"
#include "platform/system/MetadataQuery.h"
#include "platform/system/StandardFolders.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {

// Empty until the setup callback in main has named the package; Inspect and ExpandFolder both open
// this path.
QString gPackage;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    // A file that cannot be opened is left out without a message. QFile makes no folders, so
    // callers create the parent first.
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
}

// Big.app: 5,000 files in Contents/Resources, 5,000 more in 50 folders.
void makeBundle(const QString& app, const QString& macho)
{
    QDir().mkpath(app + "/Contents/MacOS");
    QDir().mkpath(app + "/Contents/Resources");
    // QFile::copy refuses to overwrite, so this counts on the work folder having been emptied in
    // main.
    QFile::copy(macho, app + "/Contents/MacOS/Big");
    writeFile(app + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleExecutable</key><string>Big</string><key>CFBundleIdentifier</key><string>com.example.big</string>"
              "<key>CFBundleShortVersionString</key><string>1.0</string><key>CFBundleVersion</key><string>1</string>"
              "</dict></plist>\n");
    // In the smallest setting 50 files here and 2 * 100 below give the 250 that Inspect checks
    // for; at full size it is 5,000 + 50 * 100 = 10,000.
    for (int i = 0; i < kxbench::sized(5000, 50); ++i)
        writeFile(app + QStringLiteral("/Contents/Resources/r%1.txt").arg(i), "r");
    for (int f = 0; f < kxbench::sized(50, 2); ++f) {
        const QString folder = app + QStringLiteral("/Contents/Data/d%1").arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < 100; ++i)
            writeFile(folder + QStringLiteral("/f%1.dat").arg(i), "d");
    }
}

// 50,000 items under the emulated root, a few copies of Sample.app among them.
void makeRoot()
{
    const QString root = kx::system::folders::systemRoot() + "/Users/Shared/Bench";
    // Each folder counts as an item with its 99 files, so 500 * (1 + 99) = 50,000, or 500 items in
    // the smallest setting.
    for (int f = 0; f < kxbench::sized(500, 5); ++f) {
        const QString folder = root + QStringLiteral("/f%1").arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < 99; ++i)
            writeFile(folder + QStringLiteral("/i%1").arg(i), {});
        // Both settings make five copies: f = 0, 100, 200, 300 and 400 at full size, and every f
        // from 0 to 4 when the divisor is 1. FirstGathering depends on that number.
        if (f % kxbench::sized(100, 1) == 0)
            QDir().mkpath(folder + "/Sample.app/Contents");
    }
}

// The copies hold just an empty Contents folder, so the content type has to be found without an
// Info.plist.
const QString kQuery = QStringLiteral(R"(kMDItemFSName == "Sample.app" && kMDItemContentType == "com.apple.application-bundle")");

void Inspect(benchmark::State& state)
{
    for (auto _ : state) {
        packageTools* window = packageTools::make();
        window->setInstallerPackage(kx::FileItem(gPackage));
        state.PauseTiming();
        // A lower bound, because the bundle also holds its Info.plist and executable. The check
        // directly follows the call, so the listing must be complete when setInstallerPackage
        // returns.
        if (window->files().size() < kxbench::sized(10000, 250))
            state.SkipWithError("the listing is short");
        window->Close();
        kxbench::flush();
        state.ResumeTiming();
    }
}
BENCHMARK(Inspect)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

void ExpandFolder(benchmark::State& state)
{
    packageTools* window = packageTools::make();
    window->setInstallerPackage(kx::FileItem(gPackage));
    TWListboxForAqua& list = window->packageContents();
    // The order matters: row 1 is the root's first child only once row 0 is open, and the
    // Resources row shows only after both.
    list.setExpanded(0, true);
    list.setExpanded(1, true);
    int resources = -1;
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.cell(row, 0) == QLatin1String("Resources"))
            resources = row;
    for (auto _ : state) {
        // The row number stays valid through all iterations, since opening and closing the folder
        // only adds and removes rows below it.
        list.setExpanded(resources, true);
        state.PauseTiming();
        if (list.rowCount() < kxbench::sized(5000, 50))
            state.SkipWithError("the folder did not open");
        // Closed again outside the measured time, so that the next iteration has a folder to open.
        list.setExpanded(resources, false);
        state.ResumeTiming();
    }
    window->Close();
    kxbench::flush();
}
BENCHMARK(ExpandFolder)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(10));

void FirstGathering(benchmark::State& state)
{
    // Parsed once before the loop, so the figure holds the walk alone.
    const auto predicate = kx::system::MetadataQuery::parse(kQuery);
    for (auto _ : state) {
        const auto found = kx::system::MetadataQuery::gather(predicate);
        if (found.size() != 5)
            state.SkipWithError("the walk found other copies");
    }
}
BENCHMARK(FirstGathering)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(10));

void UpdateDiff(benchmark::State& state)
{
    kx::system::MetadataQuery query;
    query.setQueryText(kQuery);
    query.start();
    // The first gathering needs the event loop to finish, so events are pumped here, for at most
    // 60 seconds, before any update is timed.
    QDeadlineTimer deadline(60000);
    while (query.isGathering() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The loop changes no files itself, so the figure is the cost of comparing rather than of
    // reporting new items.
    for (auto _ : state)
        query.updateNow();
    query.stop();
}
BENCHMARK(UpdateDiff)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(10));

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: packagetools_bench WORKDIR MACHO [benchmark options]\n");
        return 2;
    }
    const QString work = QString::fromLocal8Bit(argv[1]);
    const QString macho = QString::fromLocal8Bit(argv[2]);
    // Takes the two own arguments out before the benchmark library reads the rest. With "bench W M
    // --x", argc goes from 4 to 2 and argv becomes "bench", "--x"; the program name overwrites the
    // slot of M, which has been copied by then.
    argc -= 2;
    argv += 2;
    argv[0] = argv[-2];
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [&] {
        AppKit::init();
        // Everything in WORKDIR is deleted at each start, so it must be a folder kept for this
        // benchmark alone.
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        makeBundle(work + "/Big.app", macho);
        gPackage = work + "/Big.pkg";
        const int made = QProcess::execute(kx::tools::resolve(QStringLiteral("productbuild")),
                                           {QStringLiteral("--component"), work + "/Big.app", QStringLiteral("/Applications"), gPackage});
        // A failure is printed and the run goes on; the size check in Inspect then marks its
        // figure as an error.
        if (made != 0)
            std::fprintf(stderr, "productbuild failed (%d)\n", made);
        makeRoot();
    });
}
