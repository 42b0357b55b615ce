// The whole wrap run (kxhelper -deploy on the web channel with a Developer ID
// identity: copy, edits, scan, cleaning, inside-out signing, verification,
// move into place) of a bundle of 10,000 files, set against sha256sum of all
// the bundle's bytes, the least any signer must do with them.
//
//   wrap_bench <work folder> <Sample.app> <Mach-O dylib> <build folder>
//
// The bundle is the sample application with nine more copies of its
// framework, about 300 loose dylibs and text resources of 1 to 16 KiB in
// folders up to five levels deep; every file is a real copy, because signing
// rewrites the executables. The run happens on an emulated Mac made in the
// work folder (HOME, KX_ROOT, the build's stand-in tools).
#include "bench/BenchTree.h"
#include "tests/helper/WrapKit.h"

#include "shared/bridge/Foundation.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int kFiles = 10000;

QString gWork;
QString gBuild;
QString gBundle;

void BM_Sha256sumOfAllBytes(benchmark::State& state)
{
    for (auto _ : state) {
        const bool ok = kxbench::runProgram(QStringLiteral("bash"), {QStringLiteral("-c"),
                                                     QStringLiteral("find \"$1\" -type f -print0 | xargs -0 sha256sum >/dev/null"),
                                                     QStringLiteral("sha"), gBundle});
        if (!ok)
            state.SkipWithError("sha256sum failed");
    }
    state.counters["files"] = kFiles;
}

void BM_WholeWrapDeploy(benchmark::State& state)
{
    const QString out = gWork + QStringLiteral("/Out");
    const QString document = gWork + QStringLiteral("/Bench.kx4");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        state.ResumeTiming();
        QByteArray lines;
        const bool ok = kxbench::runProgram(gBuild + QStringLiteral("/bin/kxhelper"),
                            {gBundle, QStringLiteral("-doc"), document, QStringLiteral("-deploy"), QStringLiteral("-IDE")},
                            &lines);
        if (!ok || lines.contains("!KXEO") || !QFileInfo::exists(out + QStringLiteral("/Bench.app/Contents/_CodeSignature"))) {
            std::fwrite(lines.constData(), 1, size_t(lines.size()), stderr);
            state.SkipWithError("the wrap run failed");
            break;
        }
    }
    state.counters["files"] = kFiles;
}

BENCHMARK(BM_Sha256sumOfAllBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WholeWrapDeploy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void setEnvironment(const char* name, const QString& value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: wrap_bench <work folder> <Sample.app> <Mach-O dylib> <build folder>\n");
        return 1;
    }
    gWork = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    gBuild = QDir(QString::fromLocal8Bit(argv[4])).absolutePath();
    QDir(gWork).removeRecursively();
    for (const char* folder : {"home/Desktop", "home/Library", "root/Applications", "root/Library", "root/Users/Shared",
                               "tmp", "Out"})
        QDir().mkpath(gWork + u'/' + QLatin1String(folder));
    setEnvironment("HOME", gWork + QStringLiteral("/home"));
    setEnvironment("KX_ROOT", gWork + QStringLiteral("/root"));
    setEnvironment("KX_TOOLBOX", gBuild + QStringLiteral("/toolbox"));
    setEnvironment("KX_MACOS_VERSION", QStringLiteral("14.5"));
    setEnvironment("KX_TIMESTAMP_AUTHORITY", gBuild + QStringLiteral("/fixtures/certs"));
    setEnvironment("KX_WORKSPACE_RECORD", gWork + QStringLiteral("/opened.jsonl"));
    setEnvironment("TMPDIR", gWork + QStringLiteral("/tmp"));

    Foundation::init();
    using namespace kxtest::wrapkit;
    using kxbench::countFiles;
    QString error = installSigningKeychain(gBuild + QStringLiteral("/fixtures/certs"), {QStringLiteral("developer-id-application")});
    if (error.isEmpty()) {
        WrapDocument spec;
        spec.channel = 1;
        spec.destination = gWork + QStringLiteral("/Out");
        error = saveWrapDocument(gWork + QStringLiteral("/Bench.kx4"), spec);
    }
    if (error.isEmpty()) {
        gBundle = kxbench::makeBenchTree(gWork, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (gBundle.isEmpty())
            error = QStringLiteral("cannot make the bundle");
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "wrap_bench: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("Bundle of %d files at %s\n", countFiles(gBundle), qPrintable(gBundle));
    // A bundle handed to a wrap is at rest on disk. The one just made here is
    // still in the page cache, waiting to be written; without this the wrap's
    // own flush before it moves its result into place would write this input
    // out as well, a cost of the bench's set-up, not of the wrap.
    ::sync();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
