// The pre-flight check's bundle inventory on a synthetic bundle of 10,000
// items (the scan benchmark's tree): the bare listing (find, then file on
// find's list, ended on the event loop as the window's listing ends) against
// the whole inventory to completedRead (listing, rows in the database and the
// closing pass). Target, recorded and not asserted: the inventory within
// 1.25 times the bare listing.
//
//   preflight_bench <work folder> <Mach-O fixture>
//
// The file tool is the toolbox's (KX_TOOLBOX).
#include "bench/BenchTree.h"
#include "bench/GuiBenchMain.h"

#include "app/document/preflight/halvaneLight.h"
#include "shared/bundle/BundleListing.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>

#include <cstdio>

namespace {

QString gWork;
QString gMachO;
constexpr int kItems = 10000;

void BM_BareListing(benchmark::State& state)
{
    const QString root = kxbench::makeLinkedTree(gWork, gMachO, int(state.range(0)));
    for (auto _ : state) {
        BundleListing listing;
        listing.setMode(kx::Shell::Mode::Asynchronous);
        QEventLoop loop;
        QObject::connect(&listing, &BundleListing::completed, &loop, &QEventLoop::quit);
        listing.start(root);
        loop.exec();
        benchmark::DoNotOptimize(listing.output().size());
    }
    state.counters["per_item"] = benchmark::Counter(double(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}

void BM_InventoryToCompletedRead(benchmark::State& state)
{
    const QString root = kxbench::makeLinkedTree(gWork, gMachO, int(state.range(0)));
    qint64 rows = 0;
    for (auto _ : state) {
        halvaneLight hvl;
        QEventLoop loop;
        hvl.completedRead.attach([&loop](halvaneLight&) { loop.quit(); });
        hvl.read(kx::FileItem(root), QString());
        loop.exec();
        rows = hvl.itemCount();
    }
    state.counters["rows"] = double(rows);
    state.counters["per_item"] = benchmark::Counter(double(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}

BENCHMARK(BM_BareListing)->Arg(kItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_InventoryToCompletedRead)->Arg(kItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: preflight_bench <work folder> <Mach-O file>\n");
        return 1;
    }
    gWork = QString::fromLocal8Bit(argv[1]);
    gMachO = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(gWork);
    return kxbench::runGuiBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {});
}
