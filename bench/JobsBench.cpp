// The job queue's readers and staging at the sizes a long run reaches:
// - the helper's output, N lines in 4 KiB reads, through line assembly,
//   unescaping and dispatch into a record without a window (a null log);
//   200,000 lines should take well under 0.5 s, and time per line stay flat;
// - the tools' output reader, N property lists inside 10 MB of log text,
//   time per byte flat (one case fold, no rescans);
// - the hard-linked copy of a 10,000-file bundle next to GNU "cp -al" on the
//   same tree (the staging should take at most twice as long).

#include "app/progress/jobs/ToolResults.h"
#include "app/progress/jobs/workplace.h"

#include "shared/kit/FileLinks.h"

#include "platform/system/HeldFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchFolder.h"
#include "Smallest.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray helperOutput(int lines)
{
    QByteArray out;
    out.reserve(qsizetype(lines) * 48);
    for (int i = 0; i < lines; ++i) {
        switch (i % 4) {
        case 0: out += "Scan\tFound item number " + QByteArray::number(i) + " in\\tContents\n"; break;
        case 1: out += "plain log line " + QByteArray::number(i) + " with \\\\ escapes\n"; break;
        case 2: out += "!p+f\tModify\tSign\tVerify\n"; break;
        default: out += "Sign\tcodesign --sign \\\"x\\\" file\\n" + QByteArray::number(i) + "\n"; break;
        }
    }
    return out;
}

void HelperLines(benchmark::State& state)
{
    const QByteArray output = helperOutput(int(state.range(0)));
    workplace::JobQueue queue;
    for (auto _ : state) {
        auto job = std::make_shared<kxdProgressItem>();
        job->setCurrentJob(kxdProgressItem::wrap);
        auto employee = workplace::employeeBase::make<workplace::wrappingEmployee>(queue);
        employee->item = job;
        for (qsizetype at = 0; at < output.size(); at += 4096)
            employee->consumeOutput(output.mid(at, 4096));
        employee->finishOutput();
        queue.removeEmployee(employee.get());
    }
    state.counters["per_line"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(HelperLines)->Arg(kxbench::sized(50000, 500))->Arg(kxbench::sized(100000, 1000))->Arg(kxbench::sized(200000, 2000))->Unit(benchmark::kMillisecond);

void ToolOutput(benchmark::State& state)
{
    const int lists = int(state.range(0));
    const QString plist = workplace::propertyListHeader()
                          + "\n<dict>\n\t<key>success-message</key>\n\t<string>No errors</string>\n</dict>\n</plist>\n";
    // 10 MB of text in all, whatever the number of lists (100 KB in the
    // smallest setting).
    const qsizetype filler = (kxbench::sized(10'000'000, 100'000) / lists) - plist.size();
    const QString line = QStringLiteral("2024-01-01 12:00:00 progress: Uploading Archive... (Plist Version 1.0)\n");
    QString between;
    while (between.size() < filler)
        between += line;
    QString output;
    for (int i = 0; i < lists; ++i)
        output += between + plist;
    for (auto _ : state) {
        QString error;
        const auto found = workplace::convertAltoolResultToDictionaries(output, error);
        if (found.size() != lists)
            state.SkipWithError("lists lost");
    }
    state.counters["bytes"] = double(output.size());
}
BENCHMARK(ToolOutput)->Arg(kxbench::sized(500, 50))->Arg(kxbench::sized(1000, 100))->Arg(kxbench::sized(2000, 200))->Unit(benchmark::kMillisecond);

QString makeBundle(const QString& root, int files)
{
    const QString app = root + "/Big.app";
    for (int i = 0; i < files; ++i) {
        const QString folder = app + QStringLiteral("/Contents/Resources/d%1/e%2").arg(i / 1000).arg((i / 50) % 20);
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/f%1.txt").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::number(i));
    }
    QFile::link("Resources", app + "/Contents/Link");
    return app;
}

void HardLinkStaging(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString app = makeBundle(kxbench::ownFolder(dir), int(state.range(0)));
    // Beneath the folder held, as the packing job stages its copies.
    const auto held = kx::system::HeldFolder::open(dir.path());
    if (!held) {
        state.SkipWithError(qPrintable(held.error()));
        return;
    }
    int round = 0;
    for (auto _ : state) {
        QString error;
        if (!Tarnkit::createHardLinkIn(*held, QStringLiteral("ours%1").arg(round++), kx::FileItem(app), error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(HardLinkStaging)->Arg(kxbench::sized(10000, 100))->Unit(benchmark::kMillisecond)->UseRealTime();

void CpAl(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString app = makeBundle(kxbench::ownFolder(dir), int(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        const QString target = dir.path() + QStringLiteral("/cp%1").arg(round++);
        if (QProcess::execute("cp", {"-al", app, target}) != 0)
            state.SkipWithError("cp -al failed");
    }
}
BENCHMARK(CpAl)->Arg(kxbench::sized(10000, 100))->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
