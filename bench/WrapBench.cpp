// The whole wrap run (kxhelper -deploy on the web channel with a Developer ID
// identity: copy, edits, scan, cleaning, inside-out signing, verification,
// move into place) of a bundle of 10,000 files, set against its floor:
// sha256sum of all the bundle's bytes, the least any signer must do with them.
//
//   [KX_BENCH_BASELINE=<other build folder>]
//     wrap_bench <work folder> <Sample.app> <Mach-O dylib> <build folder>
//
// The machine is shared, so each figure is a ratio taken round by round: a
// wrap run and a floor run one after the other, on the same processors (the
// bench keeps itself and its children to the first six it may use), over
// several rounds in alternating order after one of each to warm the caches;
// the median ratio is the figure to quote, with its least and greatest, the
// load and the processors it was measured on. Wall time and processor time
// (the run's and its children's, user and system) each have their ratio.
//
// A first wrap goes into an empty destination and is set against the hashing
// floor (goal: at most 1.0 in wall time, at most 4 in processor time). A
// re-wrap replaces the release the run before made, and its wall time is set
// against the larger of the hashing floor and a plain copy of the bundle
// (cp -a) with the removal of an earlier copy (rm -rf), the two timed as one
// (goal: at most 1.0); its processor time against the hashing floor's (goal:
// at most 4). Before each timed step the disk writes out what the steps
// before it left. With KX_BENCH_BASELINE naming another build folder (its
// bin/kxhelper and toolbox/), each round runs that build's wrap as well, with
// its own stand-in tools on the same bundle, document and emulated Mac, and
// its ratios come beside this build's; a summary at the end sets them all
// against the goal.
//
// The bundle is the sample application with nine more copies of its
// framework, about 300 loose dylibs and text resources of 1 to 16 KiB in
// folders up to five levels deep; every file is a real copy, because signing
// rewrites the executables. The run happens on an emulated Mac made in the
// work folder (HOME, KX_ROOT, the build's stand-in tools).
//
// Each wrap's peak memory is the largest resident size of the run or of a
// program it waited for (the kernel's count as the run is reaped), in MiB,
// and its time per file beside it, so that a larger bundle shows how both
// grow: with KX_WRAP_BENCH_COPIES=<n> the bundle's Resources are copied n
// more times into it (five make about 58,000 files and 520 MB), a larger
// setting that scripts/bench runs for the two wraps against their floor.
//
// Then each phase of a re-wrap and of a first wrap on its own, timed from
// the run's own lines (copy, edits, scan, cleaning, permission reset,
// signing, verification, move into place), each with its processor time and
// the bytes the run asked to read and write, from the kernel's counts of the
// process at each line, and its largest resident size (<phase>_peak_mib,
// sampled every 10 ms and as each phase begins; the run's own, its
// children's apart); the listing the scan makes of this bundle (find |
// file -h, the toolbox's file) against its floor: one lstat of every item
// and one read of the first 4 KiB of every file. And the deploy copy of the
// bundle on its own against its floor: the files created and their bytes
// copied in the kernel, on every processor, nothing kept. Last, the main
// bundle's seal and the assessment's deep check of the signed result on their
// own, in this process, and the time-stamp authority's keychain read.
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
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The files of the bundle the wraps work on, counted once it is made.
int gFiles = 10000;
// KX_WRAP_BENCH_COPIES: how many more times the bundle holds its Resources.
int gCopies = 0;

QString gWork;
QString gBuild;
QString gBundle;
// KX_BENCH_BASELINE: another build folder (bin/kxhelper, toolbox/) whose
// wrap runs in the same rounds, beside this build's; empty when none.
QString gBaseline;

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
// next run is timed). A grown bundle's results are removed instead, untimed,
// before the next: the disk would not hold a dozen of them.
void moveResultAside(int run)
{
    const QString result = gWork + QStringLiteral("/Out/Bench.app");
    if (QFileInfo::exists(result)) {
        if (gCopies > 0) {
            QDir(result).removeRecursively();
            return;
        }
        QDir().mkpath(gWork + QStringLiteral("/Done"));
        QFile::rename(result, gWork + QStringLiteral("/Done/%1.app").arg(run));
    }
}

// A program's path and its arguments as posix_spawn takes them: `argv`
// points into `words`, which never move.
struct SpawnArguments {
    SpawnArguments(const QString& program, const QStringList& arguments)
    {
        words.reserve(size_t(arguments.size()) + 1);
        words.push_back(QFile::encodeName(program));
        for (const QString& argument : arguments)
            words.push_back(QFile::encodeName(argument));
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
    }
    SpawnArguments(const SpawnArguments&) = delete;
    SpawnArguments& operator=(const SpawnArguments&) = delete;
    const char* path() const { return words.front().constData(); }

    std::vector<QByteArray> words;
    std::vector<char*> argv;
};

// Runs a program with its standard output read into `out` (its errors
// dropped) and waits for it, as runProgram does, and gives the largest
// resident size in KiB of it or of any program it waited for: the kernel's
// count of the process as it is reaped. -1 when it could not be started.
int runMeasured(const QString& program, const QStringList& arguments, QByteArray& out, long& peakKib)
{
    peakKib = 0;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return -1;
    SpawnArguments spawn(program, arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, spawn.path(), &actions, nullptr, spawn.argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    char buffer[65536];
    for (ssize_t got; spawned == 0 && ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR));)
        if (got > 0)
            out.append(buffer, got);
    ::close(pipe[0]);
    if (spawned != 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    peakKib = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The releases re-wraps replaced, which go to the emulated Mac's Trash; a
// grown bundle's are removed before each re-wrap, untimed, the disk holding
// only a few of them.
void removeReplacedReleases()
{
    const QString trash = gWork + QStringLiteral("/home/.Trash");
    const auto items = QDir(trash).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        if (item.isDir() && !item.isSymLink())
            QDir(item.filePath()).removeRecursively();
        else
            QFile::remove(item.filePath());
    }
}

// The results moved aside so far and the replaced releases, removed and
// written out once a benchmark is done with them: the disk holds the bundle
// a few times, not sixty.
void removeResultsAside()
{
    QDir(gWork + QStringLiteral("/Done")).removeRecursively();
    removeReplacedReleases();
    ::sync();
}

QStringList wrapArguments(bool verbose)
{
    QStringList arguments{gBundle, QStringLiteral("-doc"), gWork + QStringLiteral("/Bench.kx4"), QStringLiteral("-deploy"),
                          QStringLiteral("-IDE")};
    if (verbose)
        arguments << QStringLiteral("-v");
    return arguments;
}

// The time-stamp authority's keychain made from `build`'s kit, as the
// emulated Mac has it: the authority's certificate and key alone. (The kit's
// own folder holds forty identities, whose keys a signing run would decode
// before its first time stamp, a cost no wrap on a set-up Mac pays.)
QString authorityOf(const QString& build)
{
    static QHash<QString, QString> made;
    if (const auto known = made.constFind(build); known != made.cend())
        return *known;
    const QString kit = build + QStringLiteral("/fixtures/certs/");
    const QString folder = gWork + QStringLiteral("/authorities/%1/TimestampAuthority.keychain").arg(made.size());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const char* name : {"tsa.pem", "tsa.key"})
        QFile::copy(kit + QLatin1String(name), folder + u'/' + QLatin1String(name));
    QFile::setPermissions(folder + QStringLiteral("/tsa.key"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return made.insert(build, folder).value();
}

// A build's own stand-in tools and its own kit's time-stamp authority, whose
// key is part of what a signing run costs; the rest of the emulated Mac (the
// bundle, the document, the signing keychain) is the same for every build.
void useToolsOf(const QString& build)
{
    kxbench::setEnvironment("KX_TOOLBOX", build + QStringLiteral("/toolbox"));
    kxbench::setEnvironment("KX_TIMESTAMP_AUTHORITY", authorityOf(build));
}

// The wrap run of `build`'s kxhelper with that build's own tools; its peak
// memory in MiB in `peakMib` when given.
bool runWrapOf(const QString& build, double* peakMib = nullptr)
{
    const QString result = gWork + QStringLiteral("/Out/Bench.app");
    QByteArray lines;
    useToolsOf(build);
    long peakKib = 0;
    const bool ok = runMeasured(build + QStringLiteral("/bin/kxhelper"), wrapArguments(false), lines, peakKib) == 0;
    if (peakMib)
        *peakMib = double(peakKib) / 1024.0;
    useToolsOf(gBuild);
    if (!ok || lines.contains("!KXEO") || !QFileInfo::exists(result + QStringLiteral("/Contents/_CodeSignature"))) {
        std::fprintf(stderr, "wrap_bench: the wrap run of %s failed:\n", qPrintable(build));
        std::fwrite(lines.constData(), 1, size_t(lines.size()), stderr);
        return false;
    }
    return true;
}

bool runWrap(int run)
{
    moveResultAside(run);
    return runWrapOf(gBuild);
}

double median(std::vector<double> values)
{
    return kxbench::median(std::move(values));
}

// One timed step of a round: its wall time (negative when it failed) and
// the processor time, user and system, of the programs it ran and of what
// they started.
struct Timed {
    double wall = -1;
    double processor = 0;
    double peakMib = 0; // a wrap's
};

// What the steps before it left to write is written out first, untimed, so
// that no step pays for another's writes (a wrap flushes what it made before
// it moves it into place, and would write those out too).
template <typename Step>
Timed timeStep(Step&& step)
{
    ::sync();
    const double processor = childrenProcessorMs();
    QElapsedTimer timer;
    timer.start();
    const bool ok = step();
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    Timed timed;
    timed.processor = childrenProcessorMs() - processor;
    if (ok)
        timed.wall = wall;
    return timed;
}

// The figures the summary after the benchmarks sets against the goal, by
// counter name.
std::map<std::string, kxbench::Spread> gReport;
double gLoad = -1;

void report(benchmark::State& state, const std::string& name, const std::vector<double>& values)
{
    gReport[name] = kxbench::setSpread(state, name, values);
}

// A wrap set against its floor in rounds of alternating order: this build's
// wrap, the floor, the baseline's wrap (KX_BENCH_BASELINE), then the other
// way round. A first wrap goes into an empty destination; a re-wrap replaces
// the release the step before made (of either build). The first wrap's floor
// is the hashing floor; the re-wrap's is the larger of it and a plain copy of
// the bundle (cp -a) with the removal of a copy made before (rm -rf), timed
// as one. The processor time is set against the hashing floor's in both.
// Each ratio is taken within its round; the counters carry their medians,
// least and greatest.
void wrapOverFloor(benchmark::State& state, bool firstWrap)
{
    const std::string name = firstWrap ? "first_wrap" : "rewrap";
    const QString copies = gWork + QStringLiteral("/tmp/floor-copies");
    double load = 0;
    ::getloadavg(&load, 1);
    if (gLoad < 0)
        gLoad = load;
    int run = 0;
    int copy = 0;
    const auto wrap = [&](const QString& build) {
        if (firstWrap)
            moveResultAside(run++);
        else if (gCopies > 0)
            removeReplacedReleases(); // untimed, as a grown bundle's results are
        double peak = 0;
        Timed timed = timeStep([&build, &peak] { return runWrapOf(build, &peak); });
        timed.peakMib = peak;
        return timed;
    };
    const auto hashFloor = [] { return timeStep(runFloor); };
    const auto copyFloor = [&] {
        const QString made = copies + QStringLiteral("/%1.app").arg(copy);
        const QString next = copies + QStringLiteral("/%1.app").arg(++copy);
        return timeStep([&] {
            return kxbench::runProgram(QStringLiteral("bash"),
                                       {QStringLiteral("-c"), QStringLiteral("cp -a \"$1\" \"$2\" && rm -rf \"$3\""),
                                        QStringLiteral("floor"), gBundle, next, made});
        });
    };
    for (auto _ : state) {
        // One of each first, untimed, to warm the caches (and put a release
        // in place, and the copy the first copy floor removes).
        QDir(copies).removeRecursively();
        QDir().mkpath(copies);
        if (wrap(gBuild).wall < 0 || (!gBaseline.isEmpty() && wrap(gBaseline).wall < 0) || hashFloor().wall < 0
            || (!firstWrap
                && !kxbench::runProgram(QStringLiteral("cp"), {QStringLiteral("-a"), gBundle, copies + QStringLiteral("/0.app")}))) {
            state.SkipWithError("the wrap run or the floor failed");
            break;
        }
        std::vector<double> walls, processors, floors, floorProcessors, copyFloors, copyProcessors, largerFloors;
        std::vector<double> overFloor, cpuOverFloor;
        std::vector<double> baseWalls, baseProcessors, baseOverFloor, baseCpuOverFloor, overBase, cpuOverBase;
        std::vector<double> peaks, perFile, basePeaks, basePerFile;
        for (int round = 0; round < kPairs; ++round) {
            Timed ours, theirs, hash, plain;
            std::vector<std::function<void()>> steps;
            steps.push_back([&] { ours = wrap(gBuild); });
            steps.push_back([&] { hash = hashFloor(); });
            if (!firstWrap)
                steps.push_back([&] { plain = copyFloor(); });
            if (!gBaseline.isEmpty())
                steps.push_back([&] { theirs = wrap(gBaseline); });
            // Which goes first alternates, so neither always meets a warmer cache.
            if (round % 2)
                std::reverse(steps.begin(), steps.end());
            for (const auto& step : steps)
                step();
            if (ours.wall < 0 || hash.wall < 0 || (!firstWrap && plain.wall < 0) || (!gBaseline.isEmpty() && theirs.wall < 0)) {
                state.SkipWithError("the wrap run or the floor failed");
                return;
            }
            const double floor = firstWrap ? hash.wall : std::max(hash.wall, plain.wall);
            walls.push_back(ours.wall);
            processors.push_back(ours.processor);
            peaks.push_back(ours.peakMib);
            perFile.push_back(ours.wall * 1e3 / gFiles);
            floors.push_back(hash.wall);
            floorProcessors.push_back(hash.processor);
            largerFloors.push_back(floor);
            overFloor.push_back(ours.wall / floor);
            cpuOverFloor.push_back(ours.processor / hash.processor);
            if (!firstWrap) {
                copyFloors.push_back(plain.wall);
                copyProcessors.push_back(plain.processor);
            }
            if (!gBaseline.isEmpty()) {
                baseWalls.push_back(theirs.wall);
                baseProcessors.push_back(theirs.processor);
                basePeaks.push_back(theirs.peakMib);
                basePerFile.push_back(theirs.wall * 1e3 / gFiles);
                baseOverFloor.push_back(theirs.wall / floor);
                baseCpuOverFloor.push_back(theirs.processor / hash.processor);
                overBase.push_back(ours.wall / theirs.wall);
                cpuOverBase.push_back(ours.processor / theirs.processor);
            }
        }
        state.SetIterationTime(median(walls) / 1e3);
        report(state, name + "_ms", walls);
        report(state, name + "_cpu_ms", processors);
        report(state, name + "_over_floor", overFloor);
        report(state, name + "_cpu_over_floor", cpuOverFloor);
        report(state, name + "_peak_mib", peaks);
        report(state, name + "_us_per_file", perFile);
        report(state, name + "_floor_ms", floors);
        report(state, name + "_floor_cpu_ms", floorProcessors);
        if (!firstWrap) {
            report(state, name + "_copy_floor_ms", copyFloors);
            report(state, name + "_copy_floor_cpu_ms", copyProcessors);
            report(state, name + "_larger_floor_ms", largerFloors);
        }
        if (!gBaseline.isEmpty()) {
            report(state, "baseline_" + name + "_ms", baseWalls);
            report(state, "baseline_" + name + "_cpu_ms", baseProcessors);
            report(state, "baseline_" + name + "_over_floor", baseOverFloor);
            report(state, "baseline_" + name + "_cpu_over_floor", baseCpuOverFloor);
            report(state, "baseline_" + name + "_peak_mib", basePeaks);
            report(state, "baseline_" + name + "_us_per_file", basePerFile);
            report(state, name + "_over_baseline", overBase);
            report(state, name + "_cpu_over_baseline", cpuOverBase);
        }
    }
    QDir(copies).removeRecursively();
    removeResultsAside();
    state.counters["pairs"] = kPairs;
    state.counters["cores"] = kxbench::usableCores();
    state.counters["machine_cores"] = double(::sysconf(_SC_NPROCESSORS_ONLN));
    state.counters["load"] = load;
    state.counters["files"] = gFiles;
}

void BM_FirstWrapOverFloor(benchmark::State& state)
{
    wrapOverFloor(state, true);
}

void BM_RewrapOverFloor(benchmark::State& state)
{
    wrapOverFloor(state, false);
}

BENCHMARK(BM_FirstWrapOverFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));
BENCHMARK(BM_RewrapOverFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));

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
    removeResultsAside();
    state.counters["files"] = gFiles;
}

BENCHMARK(BM_RewrapMoveIn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));

// The phases of a wrap, each from the line that starts it to the line
// that starts the next, as the run prints them (flushed line by line).
struct Phase {
    const char* name;
    QByteArray start; // the start of the line that begins it
};
const Phase kPhases[] = {
    {"copy", {}},   // from the start, through the deploy copy
    {"edits", "Copy:"},
    {"scan", "Halvane:"},
    {"cleaning", "cleaning:"},
    {"permissions", "permissionsReset:"},
    {"signing", "!p:s\tBench.app\t1"},
    {"verification", "!p:s\tBench.app\t2"},
    {"move", "move:"},
};

// What the kernel has counted for a process so far: its processor time with
// that of the children it has waited for (user and system, in ms), and the
// bytes it has asked to read and to write (rchar and wchar: through the page
// cache or not, its waited children's included).
struct ProcessCounts {
    double wall = 0;
    double processor = 0;
    double read = 0;
    double written = 0;
    // The largest resident size (MiB) sampled in the phase that starts here.
    double peakMib = 0;
};

// A process's resident size in KiB, 0 when it cannot be read.
long residentKib(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

std::optional<ProcessCounts> countsOf(pid_t pid, double wall)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!stat.open(QIODevice::ReadOnly) || !io.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The name in parentheses may hold spaces; the fields after it are
    // state, then ten others, then utime, stime, cutime and cstime.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 15)
        return std::nullopt;
    static const double tick = 1e3 / double(::sysconf(_SC_CLK_TCK));
    ProcessCounts counts;
    counts.wall = wall;
    for (int field = 11; field <= 14; ++field)
        counts.processor += fields[field].toDouble() * tick;
    for (const QByteArray& entry : io.readAll().split('\n')) {
        if (entry.startsWith("rchar: "))
            counts.read = entry.mid(7).toDouble();
        else if (entry.startsWith("wchar: "))
            counts.written = entry.mid(7).toDouble();
    }
    return counts;
}

// A wrap run by `build`'s kxhelper with its lines read as they come, and
// the kernel's counts of it taken at the line that starts each phase and
// once more after it ended, before it is reaped (a process that has exited
// keeps its counts until then). Its own pipes and its own wait, not
// QProcess's, for that last look. The counts at each phase's start, then at
// the end; empty when the run failed.
std::vector<ProcessCounts> countPhases(const QString& build)
{
    int out[2];
    int in[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    useToolsOf(build);
    SpawnArguments spawn(build + QStringLiteral("/bin/kxhelper"), wrapArguments(true));
    // Its input stays open and empty until it ends, as QProcess leaves it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    QElapsedTimer timer;
    timer.start();
    const int spawned = ::posix_spawn(&pid, spawn.path(), &actions, nullptr, spawn.argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    useToolsOf(gBuild);
    ::close(in[0]);
    ::close(out[1]);
    std::vector<std::optional<ProcessCounts>> starts(std::size(kPhases));
    starts[0] = ProcessCounts{}; // a new process starts with nothing counted
    // Each phase's largest resident size, sampled every 10 ms beside the
    // reading of its lines, and once more as each phase begins: a phase
    // shorter than the period would otherwise have no sample at all.
    std::atomic<std::size_t> phase{0};
    std::atomic<bool> sampling{spawned == 0};
    std::vector<std::atomic<long>> peaks(std::size(kPhases));
    const auto sample = [&](std::size_t into) {
        const long kib = residentKib(pid);
        std::atomic<long>& peak = peaks[into];
        for (long seen = peak.load(); kib > seen && !peak.compare_exchange_weak(seen, kib);) {
        }
    };
    std::thread sampler([&] {
        while (sampling.load()) {
            sample(phase.load());
            ::usleep(10000);
        }
    });
    QByteArray output;
    std::size_t scanned = 0;
    char buffer[65536];
    for (ssize_t got; spawned == 0 && ((got = ::read(out[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR));) {
        if (got < 0)
            continue;
        const double now = double(timer.nsecsElapsed()) / 1e6;
        output.append(buffer, got);
        for (qsizetype end; (end = output.indexOf('\n', qsizetype(scanned))) >= 0; scanned = std::size_t(end) + 1) {
            const QByteArrayView line = QByteArrayView(output).sliced(qsizetype(scanned), end - qsizetype(scanned));
            for (std::size_t i = 1; i < std::size(kPhases); ++i)
                if (!starts[i] && line.startsWith(kPhases[i].start)) {
                    starts[i] = countsOf(pid, now);
                    phase.store(std::max(phase.load(), i));
                    sample(i);
                }
        }
    }
    ::close(out[0]);
    sampling.store(false);
    sampler.join();
    std::optional<ProcessCounts> end;
    int status = -1;
    if (spawned == 0) {
        siginfo_t info {};
        while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        end = countsOf(pid, double(timer.nsecsElapsed()) / 1e6);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(in[1]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.contains("!KXEO") || !end
        || std::any_of(starts.begin(), starts.end(), [](const auto& start) { return !start; })) {
        std::fprintf(stderr, "wrap_bench: the wrap run of %s failed:\n", qPrintable(build));
        std::fwrite(output.constData(), 1, size_t(output.size()), stderr);
        return {};
    }
    std::vector<ProcessCounts> counts;
    for (const auto& start : starts) {
        counts.push_back(*start);
        counts.back().peakMib = double(peaks[counts.size() - 1].load()) / 1024.0;
    }
    counts.push_back(*end);
    return counts;
}

// Each run either replaces the release the run before made (a re-wrap) or
// wraps into an empty destination, the run before's result moved aside.
// Per phase: wall time, processor time (the run's and its waited children's:
// the deploy copy's ditto is waited before the edits begin) and bytes read
// and written, each the median of the runs; the whole run's the same.
void timeWrapPhases(benchmark::State& state, bool firstWrap)
{
    const std::string whole = firstWrap ? "first_wrap" : "rewrap";
    constexpr std::size_t kFigures = 4;
    const char* const suffixes[kFigures] = {"_ms", "_cpu_ms", "_read_mb", "_written_mb"};
    const auto figure = [](const ProcessCounts& counts, std::size_t which) {
        const double values[kFigures] = {counts.wall, counts.processor, counts.read / 1e6, counts.written / 1e6};
        return values[which];
    };
    for (auto _ : state) {
        // One run to warm the caches and put a release in place.
        if (!runWrap(2000) || countPhases(gBuild).empty()) {
            state.SkipWithError("the wrap run failed");
            break;
        }
        // [phase, the whole run last][figure] over the runs
        std::vector<std::array<std::vector<double>, kFigures>> values(std::size(kPhases) + 1);
        std::vector<std::vector<double>> peaks(std::size(kPhases));
        for (int run = 0; run < kPairs; ++run) {
            if (firstWrap)
                moveResultAside(3000 + run);
            ::sync();
            const std::vector<ProcessCounts> counts = countPhases(gBuild);
            if (counts.empty()) {
                state.SkipWithError("the wrap run failed");
                return;
            }
            for (std::size_t which = 0; which < kFigures; ++which) {
                for (std::size_t i = 0; i < std::size(kPhases); ++i)
                    values[i][which].push_back(figure(counts[i + 1], which) - figure(counts[i], which));
                values.back()[which].push_back(figure(counts.back(), which));
            }
            for (std::size_t i = 0; i < std::size(kPhases); ++i)
                peaks[i].push_back(counts[i].peakMib);
        }
        for (std::size_t i = 0; i < std::size(kPhases); ++i) {
            const std::string counter = kPhases[i].name + std::string("_peak_mib");
            state.counters[counter] = median(peaks[i]);
            gReport[whole + "_phase_" + counter] = kxbench::spread(peaks[i]);
            // The runs' least and greatest beside the median.
            state.counters[counter + "_least"] = kxbench::spread(peaks[i]).least;
            state.counters[counter + "_most"] = kxbench::spread(peaks[i]).most;
        }
        state.SetIterationTime(median(values.back()[0]) / 1e3);
        for (std::size_t which = 0; which < kFigures; ++which) {
            for (std::size_t i = 0; i < std::size(kPhases); ++i) {
                const std::string counter = kPhases[i].name + std::string(suffixes[which]);
                state.counters[counter] = median(values[i][which]);
                gReport[whole + "_phase_" + counter] = kxbench::spread(values[i][which]);
            }
            state.counters[whole + suffixes[which]] = median(values.back()[which]);
            gReport[whole + "_phase_whole" + suffixes[which]] = kxbench::spread(values.back()[which]);
        }
    }
    removeResultsAside();
    state.counters["files"] = gFiles;
}

void BM_RewrapPhases(benchmark::State& state)
{
    timeWrapPhases(state, false);
}

void BM_FirstWrapPhases(benchmark::State& state)
{
    timeWrapPhases(state, true);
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
            // As the signer makes it: its text straight from the sealed items.
            auto seal = BundleSealer::sealText(*layout);
            if (!seal) {
                state.SkipWithError("the seal failed");
                return;
            }
            benchmark::DoNotOptimize(seal->size());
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
    removeResultsAside();
    state.counters["files"] = gFiles;
}

BENCHMARK(BM_MainBundleSealAndCheck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));

// A keychain of many identities (the kit's forty certificates and keys)
// read as the time-stamp authority's, from a fresh copy each round, so
// nothing kept from an earlier read serves it: what the first time stamp of
// a signing run waits for where the authority is such a keychain, as in the
// tests, while the other signing threads wait with it. Processor time beside it,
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
    state.counters["files"] = gFiles;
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
    state.counters["files"] = gFiles;
    QDir(copies).removeRecursively();
}

BENCHMARK(BM_CopyOverFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));

// The wrap's ratios to its floor against the goal, and the phases of a
// first wrap, after the benchmarks' own lines: what they measured of the
// figures in gReport, the median of the rounds with the least and greatest.
void printSummary()
{
    const auto figure = [](const std::string& name) -> const kxbench::Spread* {
        const auto found = gReport.find(name);
        return found == gReport.end() ? nullptr : &found->second;
    };
    const auto cell = [](const kxbench::Spread* spread) {
        char text[64] = "-";
        if (spread)
            std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", spread->median, spread->least, spread->most);
        return std::string(text);
    };
    struct Row {
        const char* label;
        const char* counter;
        const char* overBaseline;
        const char* goal;
    };
    const Row rows[] = {
        {"first wrap, wall over the hashing floor", "first_wrap_over_floor", "first_wrap_over_baseline", "at most 1.0"},
        {"first wrap, processor over the floor's", "first_wrap_cpu_over_floor", "first_wrap_cpu_over_baseline", "at most 4"},
        {"re-wrap, wall over the larger floor", "rewrap_over_floor", "rewrap_over_baseline", "at most 1.0"},
        {"re-wrap, processor over the hashing floor's", "rewrap_cpu_over_floor", "rewrap_cpu_over_baseline", "at most 4"},
        {"first wrap, peak memory (MiB)", "first_wrap_peak_mib", nullptr, "at most 100"},
        {"first wrap, wall time per file (us)", "first_wrap_us_per_file", nullptr, "flat"},
        {"re-wrap, peak memory (MiB)", "rewrap_peak_mib", nullptr, "at most 100"},
        {"re-wrap, wall time per file (us)", "rewrap_us_per_file", nullptr, "flat"},
    };
    if (std::none_of(std::begin(rows), std::end(rows), [&](const Row& row) { return figure(row.counter); }))
        return;
    std::printf("\nThe wrap of %d files against its floor, %d rounds in alternating order, median (least-greatest); load %.2f, "
                "%d of %ld cores:\n",
                gFiles, kPairs, gLoad, kxbench::usableCores(), ::sysconf(_SC_NPROCESSORS_ONLN));
    const bool beside = !gBaseline.isEmpty();
    if (beside)
        std::printf("  %-44s %-12s %-20s %-20s %s\n", "", "goal", "this build", "baseline", "this over baseline");
    else
        std::printf("  %-44s %-12s %s\n", "", "goal", "this build");
    for (const Row& row : rows) {
        if (beside)
            std::printf("  %-44s %-12s %-20s %-20s %s\n", row.label, row.goal, cell(figure(row.counter)).c_str(),
                        cell(figure("baseline_" + std::string(row.counter))).c_str(),
                        row.overBaseline ? cell(figure(row.overBaseline)).c_str() : "");
        else
            std::printf("  %-44s %-12s %s\n", row.label, row.goal, cell(figure(row.counter)).c_str());
    }
    if (!gBaseline.isEmpty())
        std::printf("  (baseline: %s)\n", qPrintable(gBaseline));
    for (const char* run : {"first_wrap", "rewrap"}) {
        if (!figure(std::string(run) + "_phase_whole_ms"))
            continue;
        std::printf("\nPhases of a %s, median of %d runs: wall ms, processor ms (the run's and its waited children's), MB read, MB written:\n",
                    std::strcmp(run, "rewrap") == 0 ? "re-wrap" : "first wrap", kPairs);
        std::vector<std::string> names;
        for (const Phase& phase : kPhases)
            names.emplace_back(phase.name);
        names.emplace_back("whole");
        for (const std::string& name : names) {
            const std::string prefix = std::string(run) + "_phase_" + name;
            const auto value = [&](const char* suffix) {
                const kxbench::Spread* spread = figure(prefix + suffix);
                return spread ? spread->median : 0.0;
            };
            std::printf("  %-14s %8.0f %8.0f %8.1f %8.1f\n", name.c_str(), value("_ms"), value("_cpu_ms"), value("_read_mb"),
                        value("_written_mb"));
        }
    }
    std::fflush(stdout);
}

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
    if (const char* copies = std::getenv("KX_WRAP_BENCH_COPIES"); copies && *copies) {
        bool ok = false;
        gCopies = QByteArray(copies).toInt(&ok);
        if (!ok || gCopies < 0 || gCopies > 100) {
            std::fprintf(stderr, "wrap_bench: KX_WRAP_BENCH_COPIES (%s) is no number of copies from 0 to 100\n", copies);
            return 1;
        }
    }
    if (const char* baseline = std::getenv("KX_BENCH_BASELINE"); baseline && *baseline) {
        gBaseline = QDir(QString::fromLocal8Bit(baseline)).absolutePath();
        if (!QFileInfo(gBaseline + QStringLiteral("/bin/kxhelper")).isExecutable()
            || !QFileInfo(gBaseline + QStringLiteral("/toolbox")).isDir()) {
            std::fprintf(stderr, "wrap_bench: KX_BENCH_BASELINE (%s) is no build folder with bin/kxhelper and toolbox/\n",
                         qPrintable(gBaseline));
            return 1;
        }
    }
    for (const char* folder : {"home/Desktop", "home/Library", "root/Applications", "root/Library", "root/Users/Shared",
                               "tmp", "Out"})
        QDir().mkpath(gWork + u'/' + QLatin1String(folder));
    kxbench::useBundleBenchFolders(*arguments);
    kxbench::setEnvironment("KX_MACOS_VERSION", QStringLiteral("14.5"));
    kxbench::setEnvironment("KX_TIMESTAMP_AUTHORITY", authorityOf(gBuild));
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
        else if (gCopies > 0 && !kxbench::growBenchTree(gBundle, gCopies))
            error = QStringLiteral("cannot grow the bundle");
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "wrap_bench: %s\n", qPrintable(error));
        return 1;
    }
    gFiles = countFiles(gBundle);
    std::printf("Bundle of %d files at %s\n", gFiles, qPrintable(gBundle));
    if (!gBaseline.isEmpty())
        std::printf("Baseline build beside this one: %s\n", qPrintable(gBaseline));
    // A bundle handed to a wrap is at rest on disk. The one just made here is
    // still in the page cache, waiting to be written; without this the wrap's
    // own flush before it moves its result into place would write this input
    // out as well, a cost of the bench's set-up, not of the wrap.
    ::sync();
    keepToFirstProcessors();
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
