// The bundle scan on synthetic bundles of 1,000, 10,000 and 50,000 items:
// about 3 % Mach-O files, 20 nested bundles, folders five levels deep. Files
// are hard links to a few originals, so the trees cost directory entries only.
//
//   scan_bench <work folder> <Mach-O fixture>
//
// Five measures per size: the floor (one stat of every item and one 4 KiB read
// of every file), the bare listing (find | xargs file, as the scan runs it),
// the parser and record layer on that listing alone, and the whole analysis
// without and with the helper's structure checks.
// Then the listing of 10,000 items and the floor in 7 alternating pairs:
// listing_over_floor is the median of the pairs' ratios (target: at most 2).
// Release, 6 of the shared 15 cores (taskset), load 13.6, three runs: 1.73
// to 1.87 while xargs handed file its default 128 KiB of names a run (nine
// starts of the stand-in for 10,000 items, each about 10 ms of loading and
// start-up); 1.11 to 1.15 since one run takes them all.
// The file tool is the toolbox's (KX_TOOLBOX).
#include "bench/BenchTree.h"
#include "bench/Pairs.h"
#include "helper/checks/ScanChecks.h"
#include "helper/scan/halvaneProcessor.h"
#include "helper/scan/halvaneScanChecks.h"
#include "shared/bundle/BundleListing.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>

namespace {

QString gWork;
QString gMachO;
std::map<int, QString> gListings;

QString makeTree(int files)
{
    return kxbench::makeLinkedTree(gWork, gMachO, files);
}

QString listing(const QString& root)
{
    return BundleListing::list(root, {QStringLiteral("-0")});
}

// The listing of a tree of `files` items, made once for every case that reads it.
const QString& listingOf(int files)
{
    const QString root = makeTree(files);
    if (!gListings.count(files))
        gListings[files] = listing(root);
    return gListings[files];
}

void BM_BareListing(benchmark::State& state)
{
    const QString root = makeTree(int(state.range(0)));
    for (auto _ : state)
        gListings[int(state.range(0))] = listing(root);
    state.counters["per_item"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate
                                                                                   | benchmark::Counter::kInvert);
}

void BM_StatAndReadFloor(benchmark::State& state)
{
    const QString root = makeTree(int(state.range(0)));
    const QByteArray native = QFile::encodeName(root);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kxbench::listingFloorBytes(native));
    }
    state.counters["per_item"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate
                                                                                   | benchmark::Counter::kInvert);
}

// The listing against its floor in alternating pairs of one run, as the
// target reads: the bare listing within twice the floor.
void BM_ListingOverFloor(benchmark::State& state)
{
    const QString root = makeTree(int(state.range(0)));
    const QByteArray native = QFile::encodeName(root);
    for (auto _ : state) {
        kxbench::runPairs(
            state, 7, "listing",
            [&root] {
                QElapsedTimer timer;
                timer.start();
                benchmark::DoNotOptimize(listing(root).size());
                return double(timer.nsecsElapsed()) / 1e6;
            },
            "floor",
            [&native] { return kxbench::listingFloorMs(native); });
    }
}

void BM_ParseAndStore(benchmark::State& state)
{
    const QString& text = listingOf(int(state.range(0)));
    for (auto _ : state) {
        halvaneProcessor processor;
        processor.scan(QString(), true);
        processor.processListing(text);
        benchmark::DoNotOptimize(processor.itemCount);
    }
    state.counters["per_item"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate
                                                                                   | benchmark::Counter::kInvert);
}

// The listing as a scan's first: split, read and stored into a fresh database,
// whose indexes are made once its rows are in, as in a wrap.
void BM_FirstListingStored(benchmark::State& state)
{
    const QString& text = listingOf(int(state.range(0)));
    for (auto _ : state) {
        halvaneProcessor processor;
        processor.scan(text, true);
        benchmark::DoNotOptimize(processor.itemCount);
    }
    state.counters["per_item"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate
                                                                                   | benchmark::Counter::kInvert);
}

void BM_WholeScan(benchmark::State& state)
{
    const QString root = makeTree(int(state.range(0)));
    for (auto _ : state) {
        halvaneProcessor processor;
        processor.scan(kx::FileItem(root), false);
        benchmark::DoNotOptimize(processor.itemCount);
    }
    state.counters["per_item"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate
                                                                                   | benchmark::Counter::kInvert);
}

// The whole analysis with the structure checks the helper installs: every
// bundle and framework claims its nested code, so this is the case where the
// checks' lookups of the rows below a folder show.
void BM_WholeScanChecked(benchmark::State& state)
{
    const QString root = makeTree(int(state.range(0)));
    kxhelper::checks::installScanChecks();
    for (auto _ : state) {
        halvaneProcessor processor;
        processor.scan(kx::FileItem(root), false);
        benchmark::DoNotOptimize(processor.resultCode);
    }
    halvaneScanChecks::setFactory({});
    state.counters["per_item"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate
                                                                                   | benchmark::Counter::kInvert);
}

BENCHMARK(BM_StatAndReadFloor)->Arg(kxbench::sized(1000, 100))->Arg(kxbench::sized(10000, 100))->Arg(kxbench::sized(50000, 500))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(3));
BENCHMARK(BM_BareListing)->Arg(kxbench::sized(1000, 100))->Arg(kxbench::sized(10000, 100))->Arg(kxbench::sized(50000, 500))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(3));
BENCHMARK(BM_ListingOverFloor)->Arg(kxbench::sized(10000, 100))->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));
BENCHMARK(BM_ParseAndStore)->Arg(kxbench::sized(1000, 100))->Arg(kxbench::sized(10000, 100))->Arg(kxbench::sized(50000, 500))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(3));
BENCHMARK(BM_FirstListingStored)->Arg(kxbench::sized(1000, 100))->Arg(kxbench::sized(10000, 100))->Arg(kxbench::sized(50000, 500))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(5));
BENCHMARK(BM_WholeScan)->Arg(kxbench::sized(1000, 100))->Arg(kxbench::sized(10000, 100))->Arg(kxbench::sized(50000, 500))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(3));
BENCHMARK(BM_WholeScanChecked)->Arg(kxbench::sized(1000, 100))->Arg(kxbench::sized(10000, 100))->Arg(kxbench::sized(50000, 500))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kxbench::iterations(3));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: scan_bench <work folder> <Mach-O file>\n");
        return 1;
    }
    gWork = QString::fromLocal8Bit(argv[1]);
    gMachO = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(gWork);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
