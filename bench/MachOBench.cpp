// Reads the load commands of every Mach-O file in a folder (scripts/bench fills
// one with 1,000 copies of the fixture kit): open, check, list every slice's
// commands and make their display text. Only headers and commands are read.
//   macho_bench [benchmark options] <folder>
#include "shared/bundle/MachO2020.h"
#include "shared/bundle/machoSlice.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QStringList g_files;

void LoadCommandsOfAllFiles(benchmark::State& state)
{
    for (auto _ : state) {
        qint64 commands = 0;
        for (const QString& path : g_files) {
            QString error;
            auto file = MachO2020::createWithFile(kx::FileItem(path), error);
            if (!file) {
                state.SkipWithError(qPrintable(path + ": " + error));
                return;
            }
            for (const auto& slice : file->slices)
                for (const auto& command : slice->loadCommands()) {
                    benchmark::DoNotOptimize(slice->extractFormattedData(command));
                    ++commands;
                }
        }
        benchmark::DoNotOptimize(commands);
    }
    state.counters["files"] = double(g_files.size());
}

BENCHMARK(LoadCommandsOfAllFiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: macho_bench [benchmark options] <folder of Mach-O files>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        g_files << folder.filePath(name);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
