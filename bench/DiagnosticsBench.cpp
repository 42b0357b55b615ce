// The run record and the crash reports:
//   Checkpoint        one checkpoint of a running tracker: the record read,
//                     copied, changed and written through to the defaults
//                     domain, which holds 50 keys. Target: 2 ms.
//   Throw/Plain       100,000 exceptions thrown and caught, each keeping its
//                     call stack (Throw), beside an exception of the same
//                     fields that keeps none (Plain); the difference per
//                     throw is the cost of the capture (counter per_throw).
//   FindCrashReports  the search over 1,000 reports of this program among
//                     500 of another, newest first. Target: 100 ms.
// Recorded, not asserted. A Release build on the shared 15-core machine at a
// load of 10 to 25: Checkpoint 1.9 to 2.4 ms of CPU, 5 to 13 ms wall, the
// difference being the defaults file's sync to disk; Throw 16 µs per throw
// against Plain 7 µs, so the capture costs about 9 µs an exception;
// FindCrashReports 41 ms (8.4 s in a Debug build before each folder was
// read once rather than once per entry).
//   diagnostics_bench [benchmark options]
#include "app/tools/diagnostics/TarnkitAppDiagnostics.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/StandardFolders.h"

#include "shared/kit/ApplicationInfo.h"

#include "KitBenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <exception>

namespace {

void Checkpoint(benchmark::State& state)
{
    kx::ns::UserDefaults& defaults = kx::ns::UserDefaults::standard();
    // The record and 49 other settings.
    for (int i = 0; i < 49; ++i)
        defaults.setObject(kx::ns::String::make(QStringLiteral("value %1 of a setting").arg(i)),
                           QStringLiteral("bench.setting.%1").arg(i));
    auto detector = TarnkitAppDiagnostics::make<NodwellCrashDetector>();
    auto tracker = detector->startWithMethodName(QStringLiteral("scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem"),
                                                 QStringLiteral("finding index for inItem"));
    qint64 step = 0;
    for (auto _ : state)
        tracker->setCheckpoint(QStringLiteral("checking item %1").arg(++step));
    if (!detector->checkPointWithMethodName().endsWith(QStringLiteral("checking item %1").arg(step)))
        state.SkipWithError("the checkpoint was not stored");
    state.counters["keys"] = double(defaults.dictionaryRepresentation()->count());
    tracker.reset();
    detector.reset();
}
BENCHMARK(Checkpoint)->Unit(benchmark::kMillisecond);

// An exception with the fields of ours, without the call stack.
class PlainException : public std::exception {
public:
    explicit PlainException(QString message, int errorNumber)
        : m_message(std::move(message)), m_errorNumber(errorNumber), m_what(m_message.toUtf8())
    {
    }
    const char* what() const noexcept override { return m_what.constData(); }
    int errorNumber() const { return m_errorNumber; }

private:
    QString m_message;
    int m_errorNumber;
    QByteArray m_what;
};

constexpr int kThrows = 100000;

// A few frames deep, as a failure inside a handler is.
template <class E>
[[gnu::noinline]] void raise(int depth, int i)
{
    if (depth == 0)
        throw E(QStringLiteral("disk gone"), i);
    raise<E>(depth - 1, i);
    benchmark::ClobberMemory();
}

template <class E>
void throwAndCatch(benchmark::State& state)
{
    qint64 caught = 0;
    for (auto _ : state) {
        for (int i = 0; i < kThrows; ++i) {
            try {
                raise<E>(8, i);
            } catch (const E& failure) {
                caught += failure.errorNumber() == i;
            }
        }
    }
    if (caught != qint64(state.iterations()) * kThrows)
        state.SkipWithError("an exception was lost");
    state.counters["per_throw"] = benchmark::Counter(double(kThrows) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Throw(benchmark::State& state)
{
    throwAndCatch<kx::IOException>(state);
}
BENCHMARK(Throw)->Unit(benchmark::kMillisecond);

void Plain(benchmark::State& state)
{
    throwAndCatch<PlainException>(state);
}
BENCHMARK(Plain)->Unit(benchmark::kMillisecond);

void FindCrashReports(benchmark::State& state)
{
    const QString executable = Tarnkit::application().executableFile.name();
    const QString folder = kx::system::folders::home() + QStringLiteral("/Library/Logs/DiagnosticReports");
    // The six folders exist, as on a Mac; the reports are in one of them.
    for (const QString& logs : {kx::system::folders::home(), kx::system::folders::systemPath(QStringLiteral("/"))}) {
        QDir().mkpath(logs + QStringLiteral("/Library/Logs/CrashReporter"));
        QDir().mkpath(logs + QStringLiteral("/Library/Logs/DiagnosticReports/Retired"));
    }
    for (int i = 0; i < 1500; ++i) {
        const QString owner = i < 1000 ? executable : QStringLiteral("OtherProgram");
        const QString name = owner + QStringLiteral("_2026-12-%1-%2_Mac.%3")
                                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                         .arg(i, 6, 10, QLatin1Char('0'))
                                         .arg(i % 3 == 0 ? QStringLiteral("crash") : QStringLiteral("ips"));
        QFile out(folder + QLatin1Char('/') + name);
        out.open(QIODevice::WriteOnly);
        out.write("Process: bench\n");
    }
    std::shared_ptr<NodwellCrashDetector> detector = TarnkitAppDiagnostics::make<NodwellCrashDetector>();
    qsizetype found = 0;
    for (auto _ : state)
        found = detector->findCrashReports(0).size();
    if (found != 1000)
        state.SkipWithError("not every report was found, or others too");
    state.counters["reports"] = double(found);
}
BENCHMARK(FindCrashReports)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {
        // The boot session the record keeps; the system's folders apart
        // from the home folder.
        ::setenv("KX_BOOT_SESSION", "BENCH-BOOT", 1);
        const QString root = QDir::home().filePath(QStringLiteral("root"));
        QDir().mkpath(root);
        ::setenv("KX_ROOT", QFile::encodeName(root).constData(), 1);
    });
}
