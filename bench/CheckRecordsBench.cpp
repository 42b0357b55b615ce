// The pre-flight check's records on one result row, offscreen, on the manual
// clock: 2,000 findings (levels 1 to 6 and plain messages, as a check of a
// large bundle posts them) for one row of a shown check list, through the
// real display into the row and the window's log. Target: 2,000 records in
// at most 300 ms, recorded, not asserted.
// - Display: the records handed to the display in one delivery, then the
//   list's next layout and paint.
// - ThroughTheThread: a started run whose one check posts the 2,000 records
//   from the checking thread, measured from the start to the delivery of
//   "finished" and the paint after it.
// Release, 8 shared cores under load, medians of 5: 2,000 records 109 ms
// (delivery 98 ms, layout 5 ms, paint 5 ms), through the thread 130 ms; 500
// records 26 ms, 1,000 53 ms, 4,000 242 ms: linear. Before the row made its
// lines cheap it took 1.26 s and grew with the square of the lines: each new
// member of a control set looked for its index among thousands of siblings,
// each label was made with a selectable text and measured through it, and
// the native layer walked every sibling view for each line it showed. Now the
// row makes a line at its known index, a label's selection is armed when the
// pointer first reaches it, and lines after the first lie in groups of 64
// native views. On 19 December, 15 shared cores under heavier load (11 to
// 19): 2,000 records 249 to 389 ms (delivery 85 to 90 % of it; making the
// line controls about 40 % and measuring their texts about 30 % of the
// delivery), through the thread 244 to 410 ms; 500 records 98 ms, 1,000
// 148 ms, 4,000 554 ms in the same run: still about linear.
// Since a delivery shows the line groups it makes at its end, the deliveries
// of Display run 3,443 instead of 4,125 million instructions (callgrind);
// 6 cores, load 17 to 21, alternating: Display 285 to 371 ms before, 244 to
// 332 ms after; ThroughTheThread (many small deliveries) about the same,
// 345 to 425 ms. Of Display's time (perf): making and placing the line
// controls 25 %, measuring their texts (shaping, through the label's
// height for its width) 18 %, showing them 14 %, accessibility updates 4 %,
// allocation 12 %.
//   [KX_BENCH_RECORDS=n] check_records_bench [benchmark options]
#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/services/NotificationCenter.h"
#include "app/document/preflight/checkingRow.h"
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/document/kestrixDocument.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/windows/Window.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

namespace {

using kxbench::manualClock;
using kxbench::flush;

// KX_BENCH_RECORDS changes the number of records, to see how the cost grows.
const int kRecords =
    qEnvironmentVariableIsSet("KX_BENCH_RECORDS") ? qEnvironmentVariableIntValue("KX_BENCH_RECORDS") : kxbench::sized(2000, 50);

QString findingText(int i)
{
    return QStringLiteral("Contents/Frameworks/Library %1.framework/Versions/A/Library %1 has no valid signature "
                          "for the architecture x86_64")
        .arg(i);
}

// A thread whose only check posts the records, and a door to the display.
class BenchThread : public kx4CheckingThread {
public:
    void deliver(const QList<kx::Dictionary>& records) { Event_UserInterfaceUpdate(records); }

protected:
    void checkExecutables() override
    {
        for (int i = 0; i < kRecords; ++i) {
            if (i % 7 == 6)
                addUIMessage(findingText(i), QStringLiteral("kx4CheckingThread.checkExecutables"));
            else
                addError(findingText(i), QString(), FindingLevel(1 + i % 6),
                         QStringLiteral("kx4CheckingThread.checkExecutables"));
        }
    }
};

struct Scene {
    Scene()
    {
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(0, 0, 600, 800);
        auto made = std::make_unique<TWStackView>();
        made->setFrame(0, 0, 580, 800);
        made->animationShouldUse = false;
        view = window->addControl(std::move(made));
        busy = window->addControl(std::make_unique<taskProgress>());
        window->Show();
        flush();
        for (const char* identifier : {"Tools", "executables", "packin"}) {
            auto* checkRow = new checkingRow();
            view->append(checkRow, false);
            checkRow->configure(QString::fromLatin1(identifier), QString::fromLatin1(identifier), nullptr,
                                QStringLiteral("troubleshooting/issuesExecutables.html"));
            if (QLatin1String(identifier) == QLatin1String("executables"))
                row = checkRow;
        }
        thread = std::make_shared<BenchThread>();
        kx4CheckingWindow link;
        link.lifetime = std::static_pointer_cast<kx::ui::Window>(window->guard().lock());
        link.busyIndicator = busy;
        link.log = log;
        link.document = kestrixDocument::create();
        thread->scriptEditor(link);
        thread->UIElements.append(row);
        flush();
    }
    ~Scene()
    {
        window->Close();
        flush();
    }
    std::shared_ptr<kx::ui::Window> window;
    TWStackView* view = nullptr;
    taskProgress* busy = nullptr;
    checkingRow* row = nullptr;
    std::shared_ptr<windowLog> log = std::make_shared<windowLog>();
    std::shared_ptr<BenchThread> thread;
};

kx::Dictionary selectRecord(checkingRow* row)
{
    kx::Dictionary record;
    record.setValue(QStringLiteral("select"),
                    kx::Variant::fromGuardedObject(
                        std::weak_ptr<checkingRow>(std::static_pointer_cast<checkingRow>(row->guard().lock()))));
    return record;
}

void Display(benchmark::State& state)
{
    manualClock();
    for (auto _ : state) {
        Scene scene;
        QList<kx::Dictionary> records{selectRecord(scene.row)};
        for (int i = 0; i < kRecords; ++i) {
            kx::Dictionary record;
            record.setValue(QStringLiteral("error"), findingText(i));
            record.setValue(QStringLiteral("errorLevel"), qint64(1 + i % 6));
            record.setValue(QStringLiteral("function"), QStringLiteral("kx4CheckingThread.checkExecutables"));
            record.setValue(QStringLiteral("time"), double(i));
            records << record;
        }
        QElapsedTimer timer;
        timer.start();
        scene.thread->deliver(records);
        const qint64 delivered = timer.nsecsElapsed();
        flush();
        const qint64 laidOut = timer.nsecsElapsed();
        scene.view->content()->widget()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["deliver_ms"] = double(delivered) / 1e6;
        state.counters["layout_ms"] = double(laidOut - delivered) / 1e6;
        state.counters["paint_ms"] = double(timer.nsecsElapsed() - laidOut) / 1e6;
        state.counters["messages"] = double(scene.row->numberOfPoints + 1);
        state.counters["row_height"] = double(scene.row->height());
    }
}
BENCHMARK(Display)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(1))->Repetitions(kxbench::repetitions(5));

void ThroughTheThread(benchmark::State& state)
{
    manualClock();
    for (auto _ : state) {
        Scene scene;
        bool finished = false;
        QObject::connect(scene.thread.get(), &kx::Thread::finished, [&finished] { finished = true; });
        QElapsedTimer timer;
        timer.start();
        scene.thread->start();
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        flush();
        scene.view->content()->widget()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["messages"] = double(scene.row->numberOfPoints + 1);
        state.counters["log_lines"] = double(scene.log->data.size());
    }
}
BENCHMARK(ThroughTheThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(1))->Repetitions(kxbench::repetitions(5));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::with, [] {
        kx::Clock::install(&manualClock());
        twNotificationCenter::installBus();
    });
}
