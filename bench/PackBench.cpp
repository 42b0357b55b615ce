// Packing a 10,000-file bundle of about 100 MB (a third of its bytes random)
// into each archive format, each beside its floor on the same tree in the
// same run: the zip (ditto) against zip -qr -6; the installer package
// (productbuild) against an odc cpio through gzip -6; the zlib disk image
// (the DropDMG stand-in's default) against bsdtar's ISO 9660 through gzip -6.
// Target: each maker within 1.5 times its floor.
//
//   pack_bench <work folder> <Sample.app> <Mach-O dylib> <build folder>
#include "bench/BenchTree.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

// These stay empty until main fills them. The BENCHMARK lines below run before main and just
// register functions, so the bodies first read these once RunSpecifiedBenchmarks is called.
QString gWork;
QString gBuild;
QString gBundle;

// Joins without a separator, so macPath must begin with a slash: with gBuild at /b, /usr/bin/ditto
// becomes /b/toolbox/usr/bin/ditto. The floors name their programs bare and so take them from the
// search path.
QString tool(const QString& macPath) { return gBuild + QStringLiteral("/toolbox") + macPath; }

// One timed run per iteration; the output is removed outside the timing.
void timeRuns(benchmark::State& state, const QString& output, const QString& program, const QStringList& arguments,
              const QString& workingDirectory = {})
{
    for (auto _ : state) {
        state.PauseTiming();
        // A leftover archive would change the work: zip updates an existing file instead of
        // writing a new one. On the first run there may be nothing to remove, and the result is
        // ignored.
        QFile::remove(output);
        state.ResumeTiming();
        if (!kxbench::runProgram(program, arguments, nullptr, workingDirectory)) {
            state.SkipWithError(qPrintable(program + QStringLiteral(" failed")));
            // SkipWithError does not leave a range-for loop by itself, so the break has to.
            break;
        }
    }
    // The size of the last run's output, read after timing has ended; it is 0 if the program left
    // no file at this path.
    state.counters["bytes_out"] = double(QFileInfo(output).size());
}

void BM_ZipDitto(benchmark::State& state)
{
    const QString out = gWork + QStringLiteral("/Out/Bench.zip");
    timeRuns(state, out, tool(QStringLiteral("/usr/bin/ditto")),
             {QStringLiteral("-ck"), QStringLiteral("--sequesterRsrc"), QStringLiteral("--keepParent"), QStringLiteral("--noqtn"),
              gBundle, out});
}

void BM_ZipFloor(benchmark::State& state)
{
    const QString out = gWork + QStringLiteral("/Out/Floor.zip");
    // Run from In with a relative name, so the entries begin at Bench.app as --keepParent makes
    // them for ditto. This relies on the tree standing at In/Bench.app.
    timeRuns(state, out, QStringLiteral("zip"), {QStringLiteral("-qr"), QStringLiteral("-6"), out, QStringLiteral("Bench.app")},
             gWork + QStringLiteral("/In"));
}

void BM_PackageProductbuild(benchmark::State& state)
{
    const QString out = gWork + QStringLiteral("/Out/Bench.pkg");
    timeRuns(state, out, tool(QStringLiteral("/usr/bin/productbuild")),
             {QStringLiteral("--component"), gBundle, QStringLiteral("/Applications"), out});
}

void BM_PackageFloor(benchmark::State& state)
{
    const QString out = gWork + QStringLiteral("/Out/Floor.cpio.gz");
    // After the -c script, bash takes the next word as $0 and the one after as $1. So "floor" is
    // just a name, and the quoted $1 is the output path, which may hold spaces.
    timeRuns(state, out, QStringLiteral("bash"),
             {QStringLiteral("-c"), QStringLiteral("bsdtar --format odc -cf - Bench.app | gzip -6 > \"$1\""),
              QStringLiteral("floor"), out},
             gWork + QStringLiteral("/In"));
}

void BM_ImageUDZO(benchmark::State& state)
{
    const QString out = gWork + QStringLiteral("/Out/Bench.dmg");
    // No output path is passed here. The folder comes from the Destination in the configuration
    // main writes, and the name from --base-name, so both must agree with out, which timeRuns
    // removes and measures.
    timeRuns(state, out,
             tool(QStringLiteral("/Applications/DropDMG.app/Contents/Frameworks/DropDMGFramework.framework/Versions/A/dropdmg")),
             {QStringLiteral("--config-name"), QStringLiteral("Bench"), QStringLiteral("--base-name"), QStringLiteral("Bench"), gBundle});
}

void BM_ImageFloor(benchmark::State& state)
{
    const QString out = gWork + QStringLiteral("/Out/Floor.iso.gz");
    timeRuns(state, out, QStringLiteral("bash"),
             {QStringLiteral("-c"), QStringLiteral("bsdtar --format iso9660 -cf - Bench.app | gzip -6 > \"$1\""),
              QStringLiteral("floor"), out},
             gWork + QStringLiteral("/In"));
}

// The work happens in child processes, whose CPU time is not in this process's own, so these cases
// are measured by wall clock. Maker and floor are registered in pairs and run next to each other.
BENCHMARK(BM_ZipDitto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(3));
BENCHMARK(BM_ZipFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(3));
BENCHMARK(BM_PackageProductbuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(3));
BENCHMARK(BM_PackageFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(3));
BENCHMARK(BM_ImageUDZO)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(3));
BENCHMARK(BM_ImageFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(3));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Takes the library's own flags out of argv first, so that the positional arguments are left
    // for the next call.
    benchmark::Initialize(&argc, argv);
    const std::optional<kxbench::BundleBenchArguments> arguments = kxbench::takeBundleBenchArguments(argc, argv, "pack_bench");
    if (!arguments)
        return 1;
    gWork = arguments->work;
    gBuild = arguments->build;
    // Neither the shell's redirection into Out nor QFile's open creates missing folders, so they
    // are made before either is used.
    for (const char* folder : {"home/Library/Application Support/DropDMG/Configurations", "root/Applications", "tmp", "Out"})
        QDir().mkpath(gWork + u'/' + QLatin1String(folder));
    kxbench::useBundleBenchFolders(*arguments);
    // The image goes to Out/ as a zlib image.
    QFile configuration(gWork + QStringLiteral("/home/Library/Application Support/DropDMG/Configurations/Bench.plist"));
    if (!configuration.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "pack_bench: cannot write the DropDMG configuration\n");
        return 1;
    }
    // The work folder is escaped because it lands inside XML, where a plain ampersand in its name
    // would break the document.
    configuration.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>Format</key><string>UDZO</string><key>Destination</key><string>"
                        + QString(gWork).toHtmlEscaped().toUtf8() + "/Out</string></dict></plist>\n");
    // Closing writes out QFile's buffer. The object lives until main returns, so without this
    // dropdmg could find the file still empty.
    configuration.close();

    kxbench::BenchTreeOptions options;
    options.packing = true;
    // Built once and shared by all six cases, so each maker and its floor read the same files.
    gBundle = kxbench::makeBenchTree(gWork, arguments->sample, arguments->dylib, options);
    if (gBundle.isEmpty()) {
        std::fprintf(stderr, "pack_bench: cannot make the bundle\n");
        return 1;
    }
    QByteArray size;
    kxbench::runProgram(QStringLiteral("du"), {QStringLiteral("-sb"), gBundle}, &size);
    // du prints the size, a tab and the path, so the part before the tab is the byte count. If du
    // gave no output, split still returns one empty element and the count prints blank.
    std::printf("Bundle of %d files, %s bytes, at %s\n", kxbench::countFiles(gBundle), size.split('\t').first().constData(),
                qPrintable(gBundle));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
