// The data folder at the sizes a long-time user reaches:
// - the search by name among 10,000 documents in "Documents", for a name
//   that matches none (the whole folder is read; target under 50 ms);
// - the upgrade of a data folder of 1,000 old per-identifier folders, each
//   with its "document alias" (to a document in the data folder) and one
//   document.
// Runs on an emulated Mac of its own (HOME and KX_ROOT in a temporary folder).

#include "app/shell/AppDataFolder.h"
#include "platform/system/StateRoot.h"

#include "shared/kit/FileLinks.h"

#include "platform/system/HeldFolder.h"
#include "platform/system/PlatformHooks.h"
#include "platform/system/StandardFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "BenchFolder.h"
#include "Smallest.h"

#include <benchmark/benchmark.h>

namespace {

QString dataFolder()
{
    return kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::ApplicationSupport) + QStringLiteral("/com.tarnwell.kestrix4RG2/Kestrix 4 Data");
}

void NameSearch(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("HOME", kxbench::ownFolder(home).toUtf8());
    qputenv("KX_ROOT", home.path().toUtf8());
    const QString documents = dataFolder() + QStringLiteral("/Documents");
    QDir().mkpath(documents);
    for (int i = 0; i < state.range(0); ++i)
        QDir().mkdir(documents + QStringLiteral("/Application %1.debug.kx4").arg(i, 5, 10, QLatin1Char('0')));
    for (auto _ : state) {
        const kx::FileItem found = AppDataFolder::documentNamed(QStringLiteral("Nowhere.app"));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(NameSearch)->Arg(kxbench::sized(1000, 100))->Arg(kxbench::sized(10000, 100))->Unit(benchmark::kMillisecond);

void Upgrade(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        qputenv("HOME", kxbench::ownFolder(home).toUtf8());
        qputenv("KX_ROOT", home.path().toUtf8());
        const QString data = dataFolder();
        // Each alias leads to a document in the data folder itself, so every
        // entry is written again sealed (one leading elsewhere is moved as
        // it is); the folder holding them has no alias, so it stays.
        const QString targets = data + QStringLiteral("/Kept");
        QDir().mkpath(targets);
        for (int i = 0; i < state.range(0); ++i) {
            const QString identifier = QStringLiteral("com.example.app%1").arg(i);
            const QString folder = data + QLatin1Char('/') + identifier;
            QDir().mkpath(folder + QStringLiteral("/App %1.kx4").arg(i));
            const QString target = targets + QStringLiteral("/%1.kx4").arg(i);
            QDir().mkdir(target);
            QString error;
            if (const auto held = kx::system::HeldFolder::open(folder))
                Tarnkit::createAliasIn(*held, QStringLiteral("document alias"), kx::FileItem(target), 0, error);
        }
        state.ResumeTiming();
        QString error;
        if (!AppDataFolder::upgradeDocumentStructure(error))
            state.SkipWithError(error.toUtf8().constData());
        state.PauseTiming();
        home.remove();
        state.ResumeTiming();
    }
}
BENCHMARK(Upgrade)->Arg(kxbench::sized(1000, 100))->Iterations(kxbench::iterations(3))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    kx::system::installPlatformHooks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
