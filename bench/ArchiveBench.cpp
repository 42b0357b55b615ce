// Inspecting archives submitted by hand, each beside a floor of outside
// tools in the same run, on a 10,000-file bundle:
// - its zip, read in process (main application, Info.plist, icon), against
//   zipinfo -1 listing the same zip; target within 2 times;
// - its UDZO disk image through the whole chain (staple check, signature,
//   image facts, attach, volume search, detach) on the stand-in tools,
//   against dmg2img + bsdtar -xf + rm -rf of the same image; target within
//   1.5 times.
// Recorded, not asserted. Measured (Release, 10,000 files, 3 repetitions,
// the shared 15-core machine at a load of about 10): the zip 130 ms median
// against zipinfo's 74 ms (1.75 times); the image 1,625 ms against the
// floor's 1,779 ms (0.91 times).
//
//   archive_bench <work folder> <Sample.app> <Mach-O dylib> <build folder>
#include "bench/BenchTree.h"
#include "bench/KitBenchMain.h"
#include "bench/Smallest.h"

#include "app/core/services/FileTypes1.h"
#include "app/submission/manual/archiveInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

QString gWork;
QString gBuild;
QString gZip;
QString gImage;

void fatal(const QString& message)
{
    std::fprintf(stderr, "archive_bench: %s\n", qPrintable(message));
    std::exit(1);
}

// The record's chain run to its end; false when it failed or found no application.
bool inspect(const QString& path, QString& why)
{
    auto record = archiveInfo::make(kx::FileItem(path));
    int handed = 0;
    if (!record->readInformation([&handed](archiveInfo&) { ++handed; })) {
        why = record->errorMessage;
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while ((handed == 0 || record->callBackShell()) && timer.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    if (record->errorCode != 0 || record->applications.empty()) {
        why = QStringLiteral("error %1: %2").arg(record->errorCode).arg(record->errorMessage);
        return false;
    }
    return true;
}

void BM_InspectZip(benchmark::State& state)
{
    for (auto _ : state) {
        QString why;
        if (!inspect(gZip, why)) {
            state.SkipWithError(qPrintable(why));
            break;
        }
    }
}
BENCHMARK(BM_InspectZip)->Unit(benchmark::kMillisecond)->Repetitions(kxbench::repetitions(3))->ReportAggregatesOnly(true);

void BM_ZipinfoFloor(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray out;
        if (!kxbench::runProgram(QStringLiteral("zipinfo"), {QStringLiteral("-1"), gZip}, &out)) {
            state.SkipWithError("zipinfo failed");
            break;
        }
    }
}
BENCHMARK(BM_ZipinfoFloor)->Unit(benchmark::kMillisecond)->Repetitions(kxbench::repetitions(3))->ReportAggregatesOnly(true);

void BM_InspectImage(benchmark::State& state)
{
    for (auto _ : state) {
        QString why;
        if (!inspect(gImage, why)) {
            state.SkipWithError(qPrintable(why));
            break;
        }
    }
}
BENCHMARK(BM_InspectImage)->Unit(benchmark::kMillisecond)->Repetitions(kxbench::repetitions(3))->ReportAggregatesOnly(true);

void BM_ImageFloor(benchmark::State& state)
{
    const QString raw = gWork + QStringLiteral("/floor.img");
    const QString out = gWork + QStringLiteral("/floor");
    for (auto _ : state) {
        QDir().mkpath(out);
        const bool ok = kxbench::runProgram(QStringLiteral("dmg2img"), {QStringLiteral("-s"), gImage, raw})
                        && kxbench::runProgram(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), raw, QStringLiteral("-C"), out})
                        && kxbench::runProgram(QStringLiteral("rm"), {QStringLiteral("-rf"), out, raw});
        if (!ok) {
            state.SkipWithError("the floor's tools failed");
            break;
        }
    }
}
BENCHMARK(BM_ImageFloor)->Unit(benchmark::kMillisecond)->Repetitions(kxbench::repetitions(3))->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: archive_bench <work folder> <Sample.app> <Mach-O dylib> <build folder> [benchmark options]\n");
        return 64;
    }
    gWork = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString sample = QString::fromLocal8Bit(argv[2]);
    const QString dylib = QString::fromLocal8Bit(argv[3]);
    gBuild = QDir(QString::fromLocal8Bit(argv[4])).absolutePath();
    // The attached image's disk lives in a folder of the bench's own, never in
    // the machine's shared memory folder, where a run cut short would leave it.
    QTemporaryDir memory(gWork + QStringLiteral("/runtime-XXXXXX"));
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [&] {
        ::setenv("KX_TOOLBOX", QFile::encodeName(gBuild + QStringLiteral("/toolbox")).constData(), 1);
        if (memory.isValid())
            ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(memory.path()).constData(), 1);
        FileTypes1::start();
        const QString bundle = kxbench::makeBenchTree(gWork, sample, dylib);
        if (bundle.isEmpty())
            fatal(QStringLiteral("the bench bundle cannot be made"));
        const QString in = QFileInfo(bundle).absolutePath();
        std::printf("bundle: %d files\n", kxbench::countFiles(bundle));
        gZip = gWork + QStringLiteral("/Bench.zip");
        QFile::remove(gZip);
        if (!kxbench::runProgram(QStringLiteral("zip"), {QStringLiteral("-qry"), gZip, QFileInfo(bundle).fileName()}, nullptr, in))
            fatal(QStringLiteral("zip failed"));
        const QString iso = gWork + QStringLiteral("/Bench.iso");
        gImage = gWork + QStringLiteral("/Bench.dmg");
        QFile::remove(iso);
        QFile::remove(gImage);
        if (!kxbench::runProgram(QStringLiteral("xorriso"), {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                                                             QStringLiteral("-R"), QStringLiteral("-V"), QStringLiteral("Bench"),
                                                             QStringLiteral("-o"), iso, in}))
            fatal(QStringLiteral("xorriso failed"));
        if (!kxbench::runProgram(gBuild + QStringLiteral("/toolbox/usr/bin/hdiutil"),
                                 {QStringLiteral("convert"), iso, QStringLiteral("-format"), QStringLiteral("UDZO"),
                                  QStringLiteral("-o"), gImage}))
            fatal(QStringLiteral("hdiutil convert failed"));
        QFile::remove(iso);
        std::printf("zip %lld bytes, image %lld bytes\n", static_cast<long long>(QFileInfo(gZip).size()),
                    static_cast<long long>(QFileInfo(gImage).size()));
    });
}
