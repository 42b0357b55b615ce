// The whole wrap run (kxhelper -deploy on the web channel with a Developer ID
// identity: copy, edits, scan, cleaning, inside-out signing, verification,
// move into place) of a bundle of 10,000 files, set against its floor:
// sha256sum of all the bundle's bytes, the least any signer must do with them.
//
//   wrap_bench <work folder> <Sample.app> <Mach-O dylib> <build folder>
//
// The machine is shared, so the figure is a ratio taken pair by pair: a wrap
// run and a floor run one after the other, on the same processors (the bench
// keeps itself and its children to the first six it may use), over several
// pairs after one of each to warm the caches; the median ratio is the figure
// to quote, with the load and the processors it was measured on.
//
// The bundle is the sample application with nine more copies of its
// framework, about 300 loose dylibs and text resources of 1 to 16 KiB in
// folders up to five levels deep; every file is a real copy, because signing
// rewrites the executables. The run happens on an emulated Mac made in the
// work folder (HOME, KX_ROOT, the build's stand-in tools).
//
// Processor time (the run's and its children's, user and system) is given
// beside each wall time: the machine is shared, and a change that buys wall
// time with more processors shows there. Then each phase of a re-wrap and of
// a first wrap on its own, timed from the run's own lines (copy, scan,
// cleaning, permission reset, signing, verification, move into place), and
// the listing the scan makes of this bundle (find | file -h, the toolbox's
// file) against its floor: one lstat of every item and one read of the first
// 4 KiB of every file. And the
// deploy copy of the bundle on its own against its floor: the files created
// and their bytes copied in the kernel, on every processor, nothing kept.
// Last, the main bundle's seal and the assessment's deep check of the signed
// result on their own, in this process, and the time-stamp authority's
// keychain read.
#include "bench/BenchTree.h"
#include "bench/Pairs.h"
#include "shared/bundle/BundleListing.h"
#include "tests/helper/WrapKit.h"

#include "shared/bridge/Foundation.h"

#include "platform/security/BundleLayout.h"
#include "platform/core/Workers.h"
#include "platform/security/BundleSealer.h"
#include "platform/security/StaticCode.h"
#include "platform/security/TimestampAuthority.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 10000;

QString gWork;
QString gBuild;
QString gBundle;

const int kPairs = kxbench::sized(7, 1);
constexpr int kMostProcessors = 6;

// Processor time, in milliseconds, of the children this process has waited
// for so far (every program a step runs, and what they start).
double childrenProcessorMs()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The same of this process itself, all its threads.
double ownProcessorMs()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

bool runFloor()
{
    return kxbench::runProgram(QStringLiteral("bash"), {QStringLiteral("-c"),
                                                      QStringLiteral("find \"$1\" -type f -print0 | xargs -0 sha256sum >/dev/null"),
                                                      QStringLiteral("sha"), gBundle});
}

// One wrap into an empty destination; the result of the run before is moved
// aside first (a rename: removing 10,000 files would load the disk while the
// next run is timed).
void moveResultAside(int run)
{
    const QString result = gWork + QStringLiteral("/Out/Bench.app");
    if (QFileInfo::exists(result)) {
        QDir().mkpath(gWork + QStringLiteral("/Done"));
        QFile::rename(result, gWork + QStringLiteral("/Done/%1.app").arg(run));
    }
}

bool runWrap(int run)
{
    const QString result = gWork + QStringLiteral("/Out/Bench.app");
    moveResultAside(run);
    QByteArray lines;
    const bool ok = kxbench::runProgram(gBuild + QStringLiteral("/bin/kxhelper"),
                                        {gBundle, QStringLiteral("-doc"), gWork + QStringLiteral("/Bench.kx4"),
                                         QStringLiteral("-deploy"), QStringLiteral("-IDE")},
                                        &lines);
    if (!ok || lines.contains("!KXEO") || !QFileInfo::exists(result + QStringLiteral("/Contents/_CodeSignature"))) {
        std::fwrite(lines.constData(), 1, size_t(lines.size()), stderr);
        return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_WrapOverHashingFloor(benchmark::State& state)
{
    double load = 0;
    ::getloadavg(&load, 1);
    int run = 0;
    for (auto _ : state) {
        if (!runWrap(run++) || !runFloor()) {
            state.SkipWithError("the wrap run or the floor failed");
            break;
        }
        std::vector<double> wraps;
        std::vector<double> floors;
        std::vector<double> ratios;
        std::vector<double> wrapProcessor;
        std::vector<double> floorProcessor;
        for (int pair = 0; pair < kPairs; ++pair) {
            QElapsedTimer timer;
            double processor = childrenProcessorMs();
            timer.start();
            const bool wrapped = runWrap(run++);
            const double wrap = double(timer.nsecsElapsed()) / 1e6;
            wrapProcessor.push_back(childrenProcessorMs() - processor);
            processor = childrenProcessorMs();
            timer.restart();
            const bool floored = runFloor();
            const double floor = double(timer.nsecsElapsed()) / 1e6;
            floorProcessor.push_back(childrenProcessorMs() - processor);
            if (!wrapped || !floored) {
                state.SkipWithError("the wrap run or the floor failed");
                return;
            }
            wraps.push_back(wrap);
            floors.push_back(floor);
            ratios.push_back(wrap / floor);
        }
        state.SetIterationTime(median(wraps) / 1e3);
        state.counters["wrap_ms"] = median(wraps);
        state.counters["floor_ms"] = median(floors);
        state.counters["over_floor"] = median(ratios);
        state.counters["over_floor_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["over_floor_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["wrap_cpu_ms"] = median(wrapProcessor);
        state.counters["floor_cpu_ms"] = median(floorProcessor);
    }
    cpu_set_t processors;
    CPU_ZERO(&processors);
    ::sched_getaffinity(0, sizeof processors, &processors);
    state.counters["pairs"] = kPairs;
    state.counters["cores"] = CPU_COUNT(&processors);
    state.counters["machine_cores"] = double(::sysconf(_SC_NPROCESSORS_ONLN));
    state.counters["load"] = load;
    state.counters["files"] = kFiles;
}

BENCHMARK(BM_WrapOverHashingFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));

// The move into place of a re-wrap: each run replaces the release the run
// before made, so the move holds what becomes of the replaced 10,000 files.
// Timed from the run's "move:" line (its output is flushed line by line)
// to its end; -1 when the run failed.
double timeRewrapMoveIn()
{
    QProcess process;
    process.setProgram(gBuild + QStringLiteral("/bin/kxhelper"));
    process.setArguments({gBundle, QStringLiteral("-doc"), gWork + QStringLiteral("/Bench.kx4"), QStringLiteral("-deploy"),
                          QStringLiteral("-IDE"), QStringLiteral("-v")});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted())
        return -1;
    QElapsedTimer timer;
    bool moving = false;
    QByteArray pending;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        if (!process.bytesAvailable())
            process.waitForReadyRead(50);
        pending += process.readAll();
        if (!moving && pending.contains("move:")) {
            timer.start();
            moving = true;
        }
        if (pending.contains("!KXEO"))
            moving = false;
    }
    process.waitForFinished(-1);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (!moving || process.exitCode() != 0 || pending.contains("!KXEO")) {
        std::fwrite(pending.constData(), 1, size_t(pending.size()), stderr);
        return -1;
    }
    return elapsed;
}

void BM_RewrapMoveIn(benchmark::State& state)
{
    for (auto _ : state) {
        // One run to warm the caches, and to put a release in place to replace.
        if (!runWrap(1000) || timeRewrapMoveIn() < 0) {
            state.SkipWithError("the wrap run failed");
            break;
        }
        std::vector<double> moves;
        for (int run = 0; run < kPairs; ++run) {
            const double move = timeRewrapMoveIn();
            if (move < 0) {
                state.SkipWithError("the wrap run failed");
                return;
            }
            moves.push_back(move);
        }
        state.SetIterationTime(median(moves) / 1e3);
        state.counters["move_in_ms"] = median(moves);
        state.counters["move_in_min"] = *std::min_element(moves.begin(), moves.end());
        state.counters["move_in_max"] = *std::max_element(moves.begin(), moves.end());
    }
    state.counters["files"] = kFiles;
}

BENCHMARK(BM_RewrapMoveIn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));

// The phases of a wrap, each from the line that starts it to the line
// that starts the next, as the run prints them (flushed line by line); the
// whole run's processor time beside them. Empty when the run failed.
struct Phase {
    const char* name;
    QByteArray start; // the start of the line that begins it
};
const Phase kPhases[] = {
    {"copy_ms", {}},   // from the start, through the deploy copy
    {"edits_ms", "Copy:"},
    {"scan_ms", "Halvane:"},
    {"cleaning_ms", "cleaning:"},
    {"permissions_ms", "permissionsReset:"},
    {"signing_ms", "!p:s\tBench.app\t1"},
    {"verification_ms", "!p:s\tBench.app\t2"},
    {"move_ms", "move:"},
};

std::vector<double> timePhases(double& processorMs)
{
    QProcess process;
    process.setProgram(gBuild + QStringLiteral("/bin/kxhelper"));
    process.setArguments({gBundle, QStringLiteral("-doc"), gWork + QStringLiteral("/Bench.kx4"), QStringLiteral("-deploy"),
                          QStringLiteral("-IDE"), QStringLiteral("-v")});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double processorBefore = childrenProcessorMs();
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForStarted())
        return {};
    std::vector<double> starts(std::size(kPhases), -1);
    starts[0] = 0;
    QByteArray output;
    QByteArray line;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        if (!process.canReadLine() && process.state() != QProcess::NotRunning)
            process.waitForReadyRead(20);
        while (process.canReadLine() || (process.state() == QProcess::NotRunning && process.bytesAvailable() > 0)) {
            line = process.readLine();
            output += line;
            const double now = double(timer.nsecsElapsed()) / 1e6;
            for (std::size_t i = 1; i < std::size(kPhases); ++i)
                if (starts[i] < 0 && line.startsWith(kPhases[i].start))
                    starts[i] = now;
        }
    }
    process.waitForFinished(-1);
    const double end = double(timer.nsecsElapsed()) / 1e6;
    processorMs = childrenProcessorMs() - processorBefore;
    if (process.exitCode() != 0 || output.contains("!KXEO")
        || std::any_of(starts.begin(), starts.end(), [](double start) { return start < 0; })) {
        std::fwrite(output.constData(), 1, size_t(output.size()), stderr);
        return {};
    }
    std::vector<double> lengths;
    for (std::size_t i = 0; i < starts.size(); ++i)
        lengths.push_back((i + 1 < starts.size() ? starts[i + 1] : end) - starts[i]);
    return lengths;
}

// Each run either replaces the release the run before made (a re-wrap) or
// wraps into an empty destination, the run before's result moved aside.
void timeWrapPhases(benchmark::State& state, bool firstWrap, const char* total, const char* totalProcessor)
{
    for (auto _ : state) {
        double processor = 0;
        // One run to warm the caches and put a release in place.
        if (!runWrap(2000) || timePhases(processor).empty()) {
            state.SkipWithError("the wrap run failed");
            break;
        }
        std::vector<std::vector<double>> phases(std::size(kPhases));
        std::vector<double> processors;
        std::vector<double> wholes;
        for (int run = 0; run < kPairs; ++run) {
            if (firstWrap)
                moveResultAside(3000 + run);
            const std::vector<double> lengths = timePhases(processor);
            if (lengths.empty()) {
                state.SkipWithError("the wrap run failed");
                return;
            }
            double whole = 0;
            for (std::size_t i = 0; i < lengths.size(); ++i) {
                phases[i].push_back(lengths[i]);
                whole += lengths[i];
            }
            wholes.push_back(whole);
            processors.push_back(processor);
        }
        state.SetIterationTime(median(wholes) / 1e3);
        for (std::size_t i = 0; i < std::size(kPhases); ++i)
            state.counters[kPhases[i].name] = median(phases[i]);
        state.counters[total] = median(wholes);
        state.counters[totalProcessor] = median(processors);
    }
    state.counters["files"] = kFiles;
}

void BM_RewrapPhases(benchmark::State& state)
{
    timeWrapPhases(state, false, "rewrap_ms", "rewrap_cpu_ms");
}

void BM_FirstWrapPhases(benchmark::State& state)
{
    timeWrapPhases(state, true, "wrap_ms", "wrap_cpu_ms");
}

BENCHMARK(BM_RewrapPhases)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));
BENCHMARK(BM_FirstWrapPhases)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));

// The main bundle's seal and its check on their own, in this process, over a
// wrap's signed result: the seal the signer makes last (its walk, the
// digests of 10,000 files, its text) and the assessment's deep check of the
// signed bundle (the walk against the seal, every nested item in depth).
// The files are in the page cache, as they are when a wrap reaches these
// steps.
void BM_MainBundleSealAndCheck(benchmark::State& state)
{
    using namespace kx::codesign;
    const QString result = gWork + QStringLiteral("/Out/Bench.app");
    std::vector<double> seals;
    std::vector<double> checks;
    std::vector<double> checkProcessors;
    for (auto _ : state) {
        moveResultAside(4000);
        if (!runWrap(4001)) {
            state.SkipWithError("the wrap run failed");
            return;
        }
        auto layout = BundleLayout::resolve(result);
        if (!layout) {
            state.SkipWithError("the signed bundle has no layout");
            return;
        }
        for (int run = 0; run < kxbench::sized(7, 1); ++run) {
            QElapsedTimer timer;
            timer.start();
            auto seal = BundleSealer::seal(*layout);
            if (!seal) {
                state.SkipWithError("the seal failed");
                return;
            }
            benchmark::DoNotOptimize(seal->serialize().size());
            seals.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            const double processor = ownProcessorMs();
            auto code = StaticCode::createWithPath(result);
            const bool valid = code && code->validate(csflags::kCheckAllArchitectures | csflags::kCheckNestedCode
                                                      | csflags::kStrictValidate | csflags::kRestrictSymlinks).ok();
            checks.push_back(double(timer.nsecsElapsed()) / 1e6);
            checkProcessors.push_back(ownProcessorMs() - processor);
            if (!valid) {
                state.SkipWithError("the signed bundle does not validate");
                return;
            }
        }
        state.SetIterationTime((median(seals) + median(checks)) / 1e3);
    }
    state.counters["seal_ms"] = median(seals);
    state.counters["check_ms"] = median(checks);
    state.counters["check_cpu_ms"] = median(checkProcessors);
    state.counters["files"] = kFiles;
}

BENCHMARK(BM_MainBundleSealAndCheck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));

// The time-stamp authority's keychain (the kit's forty certificates and
// keys) read from a fresh copy each round, so nothing kept from an earlier
// read serves it: what the first time stamp of a signing run waits for,
// while the other signing threads wait with it. Processor time beside it,
// and the same read with its files taken in turn by one thread.
void BM_AuthorityKeychainRead(benchmark::State& state)
{
    // workers 0: as many as the run may use; 1: the files read in turn.
    std::vector<double> walls[2];
    std::vector<double> processors[2];
    const QString kit = gBuild + QStringLiteral("/fixtures/certs");
    int round = 0;
    for (auto _ : state) {
        for (int run = 0; run < kxbench::sized(9, 1); ++run) {
            for (const int one : {0, 1}) {
                const QString copy = gWork + QStringLiteral("/tmp/authority-%1").arg(round++);
                QDir(copy).removeRecursively();
                QDir().mkpath(copy);
                for (const QString& name : QDir(kit).entryList(QDir::Files))
                    QFile::copy(kit + u'/' + name, copy + u'/' + name);
                std::optional<kx::WorkerCountForTests> workers;
                if (one)
                    workers.emplace(1);
                rusage before {};
                ::getrusage(RUSAGE_SELF, &before);
                QElapsedTimer timer;
                timer.start();
                const auto authority = kx::security::TimestampAuthority::fromKeychain(copy);
                walls[one].push_back(double(timer.nsecsElapsed()) / 1e6);
                rusage after {};
                ::getrusage(RUSAGE_SELF, &after);
                const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
                processors[one].push_back(ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime));
                QDir(copy).removeRecursively();
                if (!authority) {
                    state.SkipWithError("the kit's keychain has no time-stamp authority");
                    return;
                }
            }
        }
        state.SetIterationTime(median(walls[0]) / 1e3);
    }
    state.counters["keychain_ms"] = median(walls[0]);
    state.counters["keychain_cpu_ms"] = median(processors[0]);
    state.counters["one_worker_ms"] = median(walls[1]);
    state.counters["one_worker_cpu_ms"] = median(processors[1]);
}

BENCHMARK(BM_AuthorityKeychainRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));

// The scan's listing of this bundle (find, then the toolbox's file over
// every item in one run) against that floor, in alternating pairs, with the
// listing's processor time: its text resources are what a listing of a real
// bundle mostly reads.
void BM_ListingOverFloor(benchmark::State& state)
{
    const QByteArray native = QFile::encodeName(gBundle);
    std::vector<double> processors;
    for (auto _ : state) {
        kxbench::runPairs(
            state, 7, "listing",
            [&processors] {
                const double processor = childrenProcessorMs();
                QElapsedTimer timer;
                timer.start();
                benchmark::DoNotOptimize(BundleListing::list(gBundle, {QStringLiteral("-0")}).size());
                const double elapsed = double(timer.nsecsElapsed()) / 1e6;
                processors.push_back(childrenProcessorMs() - processor);
                return elapsed;
            },
            "floor",
            [&native] { return kxbench::listingFloorMs(native); });
    }
    state.counters["listing_cpu_ms"] = kxbench::median(processors);
    state.counters["files"] = kFiles;
}

BENCHMARK(BM_ListingOverFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));

// The floor of the deploy copy: the folders and links made in one walk,
// then each file created and its bytes copied in the kernel
// (copy_file_range), on as many threads as there are processors, each
// taking whole folders so that no two create files in one folder at once.
// No modes, times, owners or attributes: the least any copy must do.
void floorWalk(const QByteArray& source, const QByteArray& destination, std::vector<std::vector<QByteArray>>& folders)
{
    ::mkdir(destination.constData(), 0755);
    std::vector<QByteArray> files{destination};
    if (DIR* dir = ::opendir(source.constData())) {
        std::vector<std::pair<QByteArray, unsigned char>> entries;
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                entries.emplace_back(QByteArray(entry->d_name), entry->d_type);
        ::closedir(dir);
        for (const auto& [name, type] : entries) {
            const QByteArray from = source + '/' + name;
            const QByteArray to = destination + '/' + name;
            if (type == DT_DIR) {
                floorWalk(from, to, folders);
            } else if (type == DT_LNK) {
                char target[PATH_MAX];
                const ssize_t length = ::readlink(from.constData(), target, sizeof target - 1);
                target[std::max<ssize_t>(length, 0)] = '\0';
                ::symlink(target, to.constData());
            } else {
                files.push_back(from);
            }
        }
    }
    folders.push_back(std::move(files)); // the destination folder, then its files' sources
}

double copyFloor(const QString& destination)
{
    ::sync();
    QElapsedTimer timer;
    timer.start();
    std::vector<std::vector<QByteArray>> folders;
    floorWalk(QFile::encodeName(gBundle), QFile::encodeName(destination), folders);
    std::atomic<std::size_t> next{0};
    const auto copier = [&folders, &next] {
        for (std::size_t i; (i = next++) < folders.size();) {
            const std::vector<QByteArray>& folder = folders[i];
            for (std::size_t f = 1; f < folder.size(); ++f) {
                const QByteArray& from = folder[f];
                const QByteArray to = folder[0] + from.mid(from.lastIndexOf('/'));
                const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
                const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                while (in >= 0 && out >= 0 && ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0) > 0) {
                }
                ::close(in);
                ::close(out);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < std::max(1, kxbench::usableCores()); ++i)
        threads.emplace_back(copier);
    for (std::thread& thread : threads)
        thread.join();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The deploy copy alone (the toolbox's ditto, as the wrap runs it, into a
// new folder) against that floor, in alternating pairs, with ditto's
// processor time. Each copy starts with nothing waiting to be written (the
// copies before it written out first, untimed) and all are removed at the
// end, so neither writing nor removing them loads the disk while one is timed.
void BM_CopyOverFloor(benchmark::State& state)
{
    const QString copies = gWork + QStringLiteral("/tmp/copies");
    QDir(copies).removeRecursively();
    QDir().mkpath(copies);
    int serial = 0;
    std::vector<double> processors;
    for (auto _ : state) {
        kxbench::runPairs(
            state, 7, "copy",
            [&] {
                ::sync();
                const double processor = childrenProcessorMs();
                QElapsedTimer timer;
                timer.start();
                const bool ok = kxbench::runProgram(gBuild + QStringLiteral("/toolbox/usr/bin/ditto"),
                                                    {gBundle, copies + QStringLiteral("/%1.app").arg(serial++)});
                const double elapsed = double(timer.nsecsElapsed()) / 1e6;
                processors.push_back(childrenProcessorMs() - processor);
                if (!ok)
                    state.SkipWithError("ditto failed");
                return elapsed;
            },
            "floor", [&] { return copyFloor(copies + QStringLiteral("/%1.app").arg(serial++)); });
    }
    state.counters["copy_cpu_ms"] = kxbench::median(processors);
    state.counters["files"] = kFiles;
    QDir(copies).removeRecursively();
}

BENCHMARK(BM_CopyOverFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));

// The first kMostProcessors processors this process may use, for itself and
// every program it starts.
void keepToFirstProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    int count = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && count < kMostProcessors; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &kept);
            ++count;
        }
    }
    ::sched_setaffinity(0, sizeof kept, &kept);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::optional<kxbench::BundleBenchArguments> arguments = kxbench::takeBundleBenchArguments(argc, argv, "wrap_bench");
    if (!arguments)
        return 1;
    gWork = arguments->work;
    gBuild = arguments->build;
    for (const char* folder : {"home/Desktop", "home/Library", "root/Applications", "root/Library", "root/Users/Shared",
                               "tmp", "Out"})
        QDir().mkpath(gWork + u'/' + QLatin1String(folder));
    kxbench::useBundleBenchFolders(*arguments);
    kxbench::setEnvironment("KX_MACOS_VERSION", QStringLiteral("14.5"));
    kxbench::setEnvironment("KX_TIMESTAMP_AUTHORITY", gBuild + QStringLiteral("/fixtures/certs"));
    kxbench::setEnvironment("KX_WORKSPACE_RECORD", gWork + QStringLiteral("/opened.jsonl"));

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
        gBundle = kxbench::makeBenchTree(gWork, arguments->sample, arguments->dylib);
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
    keepToFirstProcessors();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
