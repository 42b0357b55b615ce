// Judging a zipped 10,000-file bundle (3 % Mach-O) as the notary service does,
// beside its floor in the same run: unzip of the same archive plus the
// codesign stand-in's --verify --deep --strict of the unpacked bundle.
// Target: judging within 1.5 times the floor. Measured (Release, 10,012
// files, 5 repetitions of 3 runs, the shared 8-core machine at a load of
// about 27): judging 4,227 ms median (4,042 mean; 1,755 ms on its own
// thread), floor 3,243 ms median (3,286 mean): 1.30 times. The judging
// includes removing the unpacked tree, which the floor leaves out.
//
// The bundle is signed for distribution first (Developer ID, runtime, time
// stamp), nested code inside out, by the codesign stand-in with the
// certificate kit's identities.
//
//   notary_bench <work folder> <Sample.app> <Mach-O dylib> <build folder>
#include "bench/BenchTree.h"
#include "platform/tools/notary/ArchiveJudge.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

QString gWork;
QString gBuild;
QString gZip;

QString tool(const QString& macPath) { return gBuild + QStringLiteral("/toolbox") + macPath; }

bool isMachO(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray magic = file.read(4);
    return magic == QByteArray::fromHex("cffaedfe") || magic == QByteArray::fromHex("cafebabe");
}

// Nested code, deepest first, then the bundle.
QStringList signingOrder(const QString& bundle)
{
    QStringList items;
    QDirIterator walk(bundle, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo info(path);
        if (info.isDir() && (path.endsWith(QStringLiteral(".appex")) || (path.endsWith(QStringLiteral("/Versions/A"))
                                                                          && path.contains(QStringLiteral(".framework/")))))
            items.append(path);
        else if (info.isFile() && !path.contains(QStringLiteral(".framework/")) && !path.contains(QStringLiteral(".appex/"))
                 && path != bundle + QStringLiteral("/Contents/MacOS/Sample") && isMachO(path))
            items.append(path);
    }
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) { return a.count(u'/') > b.count(u'/'); });
    items.append(bundle);
    return items;
}

void BM_JudgeZippedBundle(benchmark::State& state)
{
    for (auto _ : state) {
        const kx::notary::Judgement judgement = kx::notary::judgeArchive(gZip, QStringLiteral("Bench.zip"));
        if (!judgement.accepted()) {
            state.SkipWithError(qPrintable(QStringLiteral("judged invalid: ") + judgement.issues.first().path + QStringLiteral(": ")
                                           + judgement.issues.first().message));
            break;
        }
    }
}

void BM_UnzipAndVerifyDeepStrict(benchmark::State& state)
{
    const QString out = gWork + QStringLiteral("/Unzipped");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
        if (!kxbench::runProgram(QStringLiteral("unzip"), {QStringLiteral("-q"), gZip, QStringLiteral("-d"), out})
            || !kxbench::runProgram(tool(QStringLiteral("/usr/bin/codesign")),
                                    {QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"),
                                     out + QStringLiteral("/Bench.app")})) {
            state.SkipWithError("unzip or codesign --verify failed");
            break;
        }
    }
}

BENCHMARK(BM_JudgeZippedBundle)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(3));
BENCHMARK(BM_UnzipAndVerifyDeepStrict)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(3));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::optional<kxbench::BundleBenchArguments> arguments = kxbench::takeBundleBenchArguments(argc, argv, "notary_bench");
    if (!arguments)
        return 1;
    gWork = arguments->work;
    gBuild = arguments->build;
    const QString keychain = gWork + QStringLiteral("/home/Library/Keychains/login.keychain-db");
    const QString keychains = gWork + QStringLiteral("/root/System/Library/Keychains");
    for (const QString& folder : {keychain, keychains + QStringLiteral("/SystemRootCertificates.keychain"),
                                  keychains + QStringLiteral("/TimestampAuthority.keychain"), gWork + QStringLiteral("/tmp")})
        QDir().mkpath(folder);
    const QString kit = gBuild + QStringLiteral("/fixtures/certs/");
    for (const char* name : {"developer-id-application.pem", "developer-id-application.key", "developer-id-ca.pem"})
        QFile::copy(kit + QLatin1String(name), keychain + u'/' + QLatin1String(name));
    QFile::copy(kit + QStringLiteral("root-ca.pem"), keychains + QStringLiteral("/SystemRootCertificates.keychain/root-ca.pem"));
    QFile::copy(kit + QStringLiteral("tsa.pem"), keychains + QStringLiteral("/TimestampAuthority.keychain/tsa.pem"));
    QFile::copy(kit + QStringLiteral("tsa.key"), keychains + QStringLiteral("/TimestampAuthority.keychain/tsa.key"));
    kxbench::useBundleBenchFolders(*arguments);

    const QString bundle = kxbench::makeBenchTree(gWork, arguments->sample, arguments->dylib);
    if (bundle.isEmpty()) {
        std::fprintf(stderr, "notary_bench: cannot make the bundle\n");
        return 1;
    }
    QByteArray out;
    if (!kxbench::runProgram(tool(QStringLiteral("/usr/bin/codesign")),
                             QStringList{QStringLiteral("-f"), QStringLiteral("-s"),
                                         QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)"),
                                         QStringLiteral("--timestamp"), QStringLiteral("--options"), QStringLiteral("runtime")}
                                 + signingOrder(bundle),
                             &out)) {
        std::fprintf(stderr, "notary_bench: signing failed: %s\n", out.constData());
        return 1;
    }
    gZip = gWork + QStringLiteral("/Bench.zip");
    if (!kxbench::runProgram(tool(QStringLiteral("/usr/bin/ditto")),
                             {QStringLiteral("-c"), QStringLiteral("-k"), QStringLiteral("--keepParent"), bundle, gZip})) {
        std::fprintf(stderr, "notary_bench: ditto failed\n");
        return 1;
    }
    std::printf("bundle: %d files\n", kxbench::countFiles(bundle));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(gWork).removeRecursively();
    return 0;
}
