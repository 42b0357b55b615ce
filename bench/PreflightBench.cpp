// The pre-flight check's bundle inventory on a synthetic bundle of 10,000
// items (the scan benchmark's tree): the bare listing (find, then file on
// find's list, ended on the event loop as the window's listing ends) against
// the whole inventory to completedRead (listing, rows in the database and the
// closing pass). Target, recorded and not asserted: the inventory within
// 1.25 times the bare listing.
//
// Then a check run of two rows, the Tools row and a row that only gathers the
// inventory of the same bundle, from its start to the delivery of "finished"
// to a shown check list (real rows, window log and busy counter), beside the
// developer-tools probe alone (with its licence question, as the row asks it)
// and the inventory alone. A 1 ms timer on the main thread records the
// longest gap between its ticks during the run. Targets, recorded and not
// asserted: the run within the inventory plus the probe plus 10 %; no
// main-thread stall over 100 ms.
//
// Release, 8 shared cores under heavy load (load average 13), medians: bare
// listing 1.28 s, inventory 1.44 s (1.12 times); the run 4.13 s against the
// probe 2.69 s plus the inventory 1.46 s (1.02 times; the Tools row 2.69 s,
// the gathering row 1.41 s), so the run adds nothing of note. But the main
// thread stalls 7 to 8 times over 100 ms per run, the longest 0.33 to 0.46 s
// (0.12 to 0.24 s at load 6), all in the Tools row: the probe asks each tool
// it finds for its source version with "otool -l" synchronously on the main
// thread, and the stand-in otool takes 0.1 to 0.4 s here.
//
// Since the probe reads the versions without holding the main thread, on 15
// shared cores (load 13 to 18), medians: bare listing 274 ms, inventory
// 419 ms (1.53 times); the run 917 ms against the probe 388 ms plus the
// inventory 414 ms (1.19 times); one stall over 100 ms per run, the longest
// 172 ms: the processing of the listing on the main thread (rows, indexes,
// bundle membership). With the closing pass reading each bundle's rows
// through an index, the lookup indexes built by the checking thread and the
// architecture lines told apart without the disk (load 15 to 18): bare
// listing 245 to 254 ms, inventory 346 to 348 ms (1.37 to 1.41 times, still
// above the target); the run 796 to 818 ms against 797 to 811 ms (1.00 to
// 1.01 times); longest stall 94 to 106 ms, the processing of about 90 ms
// (storing the rows about 65 ms of it), 0 or 1 stall over 100 ms per run.
//
// Since the inventory and the listing are also set against each other in 7
// alternating pairs of one run (inventory_over_listing, the median of the
// pairs' ratios), Release, 6 of the shared 15 cores (taskset), load 31,
// three runs each: 1.51 to 1.66 with the listing in one run of file, the
// processing about 60 ms (storing the rows 60 %, the closing pass's index of
// folders and its updates 40 % of the instructions); 1.10 to 1.18 since each
// row gets its bundle as it is stored (the closing pass only mends the rows
// a bundle listed after them holds), the rows go in 64 to a statement with
// their texts bound once converted, and the names are worked out while file
// runs.
//
//   preflight_bench <work folder> <Mach-O fixture>
//
// The file tool and the developer tools are the toolbox's (KX_TOOLBOX), on
// an emulated Mac with Xcode 14.3.1.
#include "bench/BenchTree.h"
#include "bench/KitBenchMain.h"
#include "bench/Pairs.h"

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/services/NotificationCenter.h"
#include "app/document/preflight/XcodeToolsProbe.h"
#include "app/document/preflight/checkingRow.h"
#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/preflight/kx4CheckingThread.h"
#include "shared/bridge/Foundation.h"
#include "shared/bundle/BundleListing.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/AppKit.h"
#include "shared/signing/URLResourceValues.h"

#include "platform/foundation/Number.h"
#include "platform/ui/windows/Window.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

QString gWork;
QString gMachO;
const int kItems = kxbench::sized(10000, 200);

QString makeApplicationTree(int files);

void BM_BareListing(benchmark::State& state)
{
    const QString root = makeApplicationTree(int(state.range(0)));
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
    const QString root = makeApplicationTree(int(state.range(0)));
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

// The inventory against the bare listing in alternating pairs of one run, as
// the target reads: the inventory within 1.25 times the listing.
void BM_InventoryOverListing(benchmark::State& state)
{
    const QString root = makeApplicationTree(int(state.range(0)));
    for (auto _ : state) {
        kxbench::runPairs(
            state, 7, "inventory",
            [&root] {
                QElapsedTimer timer;
                timer.start();
                double ms = 0.0;
                halvaneLight hvl;
                QEventLoop loop;
                hvl.completedRead.attach([&](halvaneLight&) {
                    ms = double(timer.nsecsElapsed()) / 1e6;
                    loop.quit();
                });
                hvl.read(kx::FileItem(root), QString());
                loop.exec();
                return ms;
            },
            "listing",
            [&root] {
                QElapsedTimer timer;
                timer.start();
                double ms = 0.0;
                BundleListing listing;
                listing.setMode(kx::Shell::Mode::Asynchronous);
                QEventLoop loop;
                QObject::connect(&listing, &BundleListing::completed, &loop, [&] {
                    ms = double(timer.nsecsElapsed()) / 1e6;
                    loop.quit();
                });
                listing.start(root);
                loop.exec();
                return ms;
            });
    }
}

// The row that only gathers: the bundle-structure row's place in the run,
// with assembleHVL as its whole check. The display notes "finished".
// The display notes when each row is selected and when "finished" arrives.
class GatheringThread : public kx4CheckingThread {
public:
    bool finishedShown = false;
    QElapsedTimer clock;
    QList<double> selectedAt;

protected:
    void checkBundleStructure() override { assembleHVL(); }
    void Event_UserInterfaceUpdate(const QList<kx::Dictionary>& records) override
    {
        kx4CheckingThread::Event_UserInterfaceUpdate(records);
        for (const kx::Dictionary& record : records) {
            if (record && record.hasKey(QStringLiteral("select")))
                selectedAt << double(clock.nsecsElapsed()) / 1e6;
            if (record && record.hasKey(QStringLiteral("finished")))
                finishedShown = true;
        }
    }
};

// The document window as the display reaches it: the busy task it starts.
class WindowDouble : public twNotificationListener {
public:
    explicit WindowDouble(taskProgress* busy) : m_busy(busy) {}
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant&) override
    {
        if (name == kx4CheckingThread::kItemIsBusy)
            m_busy->userTaskAddWithCompletionNotification(value.toString());
    }

private:
    taskProgress* m_busy;
};

// The home folder is on the boot volume.
class OnBootVolume : public signingTools::URLResourceValues {
public:
    bool getResourceValue(const kx::ns::Url&, const QString&, kx::ns::Ref<kx::ns::Object>& value,
                          kx::ns::Ref<kx::ns::Error>&) override
    {
        value = kx::ns::Number::withBool(true);
        return true;
    }
};

// Xcode 14.3.1 in the emulated /Applications, its licence agreed.
void installXcode()
{
    const QString root = qEnvironmentVariable("KX_ROOT");
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    write(root + "/Applications/Xcode.app/Contents/Info.plist",
          "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.apple.dt.Xcode</string></dict></plist>");
    write(root + "/Applications/Xcode.app/Contents/version.plist",
          "<plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key><string>14.3.1</string>"
          "<key>ProductBuildVersion</key><string>14E300c</string></dict></plist>");
    QDir().mkpath(root + "/Applications/Xcode.app/Contents/Developer");
    write(root + "/Library/Preferences/com.apple.dt.Xcode.plist",
          "<plist><dict><key>IDEXcodeVersionForAgreedToGMLicense</key><string>14.3.1</string></dict></plist>");
}

// A 1 ms timer on the main thread and the gaps between its ticks. It runs
// beside the probe and the inventory alone too, so that the run is set
// against parts that share the main thread with it as well.
class Beat {
public:
    Beat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
        m_tick.start();
        m_timer.start();
    }
    // The gap up to now counts too.
    void stop()
    {
        m_timer.stop();
        note();
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    int over100ms() const { return m_long; }

private:
    void note()
    {
        const qint64 gap = m_tick.nsecsElapsed();
        m_longest = std::max(m_longest, gap);
        m_long += gap > 100000000;
        m_tick.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_tick;
    qint64 m_longest = 0;
    int m_long = 0;
};

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The probe by itself, as the Tools row uses it: its commands to completed,
// then the licence question.
double probeAlone()
{
    Beat beat;
    QElapsedTimer timer;
    timer.start();
    const std::shared_ptr<Xcodecheck::Probe> probe = Xcodecheck::makeProbe();
    probe->setShellMode(Xcodecheck::kShellAsynchronous);
    auto* tools = dynamic_cast<Xcodecheck::ToolsProbe*>(probe.get());
    if (tools) {
        QEventLoop loop;
        QObject::connect(tools, &Xcodecheck::ToolsProbe::completed, &loop, &QEventLoop::quit);
        tools->check();
        loop.exec();
    } else {
        probe->check();
    }
    QString licence;
    probe->XcodeLicenseActive(licence);
    return elapsedMs(timer);
}

double inventoryAlone(const QString& root)
{
    Beat beat;
    QElapsedTimer timer;
    timer.start();
    halvaneLight hvl;
    QEventLoop loop;
    hvl.completedRead.attach([&loop](halvaneLight&) { loop.quit(); });
    hvl.read(kx::FileItem(root), QString());
    loop.exec();
    return elapsedMs(timer);
}

struct RunScene {
    explicit RunScene(const QString& root)
    {
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(0, 0, 600, 400);
        auto made = std::make_unique<TWStackView>();
        made->setFrame(0, 0, 580, 400);
        made->animationShouldUse = false;
        view = window->addControl(std::move(made));
        busy = window->addControl(std::make_unique<taskProgress>());
        listener = std::make_shared<WindowDouble>(busy);
        window->Show();
        kxbench::flush();
        thread = std::make_shared<GatheringThread>();
        for (const char* identifier : {"Tools", "bundleStructure"}) {
            auto* row = new checkingRow();
            view->append(row, false);
            row->configure(QString::fromLatin1(identifier), QString::fromLatin1(identifier), nullptr,
                           QStringLiteral("troubleshooting/issuesTools.html"));
            thread->UIElements.append(row);
        }
        auto document = kestrixDocument::create();
        QString error;
        document->sourceApp = TWSourceApplication::createWithPath(root, error);
        if (!document->sourceApp)
            std::fprintf(stderr, "preflight_bench: %s\n", qPrintable(error));
        kx4CheckingWindow link;
        link.listener = twNotificationCenter::ListenerReference::to(listener);
        link.lifetime = std::static_pointer_cast<kx::ui::Window>(window->guard().lock());
        link.busyIndicator = busy;
        link.log = log;
        link.document = document;
        thread->scriptEditor(link);
        kxbench::flush();
    }
    ~RunScene()
    {
        thread.reset();
        window->Close();
        kxbench::flush();
    }
    std::shared_ptr<kx::ui::Window> window;
    TWStackView* view = nullptr;
    taskProgress* busy = nullptr;
    std::shared_ptr<WindowDouble> listener;
    std::shared_ptr<windowLog> log = std::make_shared<windowLog>();
    std::shared_ptr<GatheringThread> thread;
};

// The tree as an application the run can check: its Info.plist names the
// executable. Written into the shared tree once; the listings above count it.
QString makeApplicationTree(int files)
{
    const QString root = kxbench::makeLinkedTree(gWork, gMachO, files);
    QFile info(root + QStringLiteral("/Contents/Info.plist"));
    if (!info.exists() && info.open(QIODevice::WriteOnly))
        info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>CFBundleExecutable</key><string>Bench</string>"
                   "<key>CFBundleIdentifier</key><string>com.example.bench</string>"
                   "<key>CFBundlePackageType</key><string>APPL</string></dict></plist>\n");
    return root;
}

void BM_ToolsAndGatheringRun(benchmark::State& state)
{
    const QString root = makeApplicationTree(int(state.range(0)));
    for (auto _ : state) {
        const double probe = probeAlone();
        const double inventory = inventoryAlone(root);

        RunScene scene(root);
        QElapsedTimer timer;
        timer.start();
        scene.thread->clock.start();
        Beat beat;
        scene.thread->start();
        while (!scene.thread->finishedShown)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const double run = elapsedMs(timer);
        beat.stop();
        state.SetIterationTime(run / 1e3);
        // The rows' shares of the run, from one "select" to the next.
        if (scene.thread->selectedAt.size() == 2) {
            state.counters["tools_row_ms"] = scene.thread->selectedAt[1] - scene.thread->selectedAt[0];
            state.counters["gathering_row_ms"] = run - scene.thread->selectedAt[1];
        }
        state.counters["probe_ms"] = probe;
        state.counters["inventory_ms"] = inventory;
        state.counters["run_over_parts"] = run / (probe + inventory);
        state.counters["max_stall_ms"] = beat.longestMs();
        state.counters["stalls_over_100ms"] = double(beat.over100ms());
        state.counters["rows"] = double(scene.thread->hvl ? scene.thread->hvl->itemCount() : 0);
        state.counters["log_lines"] = double(scene.log->data.size());
    }
}

BENCHMARK(BM_BareListing)->Arg(kItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kxbench::repetitions(5))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_InventoryToCompletedRead)->Arg(kItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kxbench::repetitions(5))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_InventoryOverListing)->Arg(kItems)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1));
BENCHMARK(BM_ToolsAndGatheringRun)->Arg(kItems)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kxbench::iterations(1))
    ->Repetitions(kxbench::repetitions(3));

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
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [] {
        // The program's start-up: the Foundation class table the document's
        // values need, the workspace that tells the source's kind, the bus.
        Foundation::init();
        AppKit::consoleInit();
        twNotificationCenter::installBus();
        installXcode();
        signingTools::URLResourceValues::setCurrent(std::make_shared<OnBootVolume>());
        Xcodecheck::setProbeMaker([] { return std::make_shared<Xcodecheck::ToolsProbe>(); });
    });
}
