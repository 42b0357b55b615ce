// Long texts in the log window, through the program's own wiring, offscreen:
//   OutsideLogAnswer  a log of N bytes on one line sent by another program
//                     (kx4://logID=…&log=…) over the program's delivery
//                     socket, then a bare request (a message without
//                     arguments) on the same socket: answer_ms is the time
//                     from the bare request's sending until the program
//                     acknowledged it, total_ms from the log's sending.
//                     Target at 4 MB: 10 s.
//   RunLogShown       the live log of a document window holding 10 MB in
//                     lines of about 80 bytes, opened in its log window as
//                     View > Current Wrapping Log opens it, until the whole
//                     text is in the view, scrolled to its end and painted.
//                     Target: 2 s.
//   LongLineFile      a log file of 4 MB on one line opened in a log window,
//                     until the whole text is in the view and painted (the
//                     text area's own cost, which no bound on outside text
//                     covers).
// Each reports the median of its runs (median_ms) and the longest the event
// loop went without a turn while the text went in (longest_turn_ms; a turn
// is a zero-delay timer's firing, so a request waits about this long).
//   [KX_BENCH_RUNS=n] long_text_bench <work folder> [benchmark options]
#include "app/controls/small/windowLog.h"
#include "app/shell/App.h"
#include "app/shell/ProgramWiring.h"
#include "app/tools/log/logWindow.h"

#include "shared/kit/KitStartup.h"

#include "platform/core/FileItem.h"
#include "platform/system/URLDelivery.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/windows/Window.h"

#include "GuiBenchMain.h"
#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using kxbench::flush;

// KX_BENCH_RUNS changes the number of runs of each case (1 for a slow build).
int runs()
{
    const int asked = qEnvironmentVariableIntValue("KX_BENCH_RUNS");
    return asked > 0 ? asked : kxbench::iterations(5);
}

QString gWork;
std::unique_ptr<App> gApp;

// The longest gap between two firings of a zero-delay timer while it runs:
// how long a request that came in meanwhile waited for the event loop.
class TurnWatch {
public:
    TurnWatch()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void closeLogWindows()
{
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack()) {
        if (auto* log = dynamic_cast<logWindow*>(window)) {
            log->Event_CancelClose(true);
            log->Close();
        }
    }
    flush();
}

// The view holds the whole text (and at most a line break for each piece
// of an over-long line it shows broken).
bool inView(logWindow& window)
{
    auto* view = qobject_cast<QPlainTextEdit*>(window.logViewer().widget());
    return view && view->document()->characterCount() - 1 >= window.logViewer().text().size();
}

// The whole text reached the view, which is at its end and painted.
bool shownWhole(logWindow& window, QElapsedTimer& timer, qint64 limitMs)
{
    while (!inView(window) && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    window.ScrollToBottom();
    flush();
    return inView(window);
}

// Runs of a log window opened on a long text, each from the opening until
// the whole text is in the view, at its end and painted; `right` checks
// what it shows.
template <typename Open, typename Right>
void timeShowing(benchmark::State& state, Open&& open, Right&& right)
{
    std::vector<double> times;
    double longest = 0;
    for (auto _ : state) {
        TurnWatch watch;
        QElapsedTimer timer;
        timer.start();
        logWindow* viewer = open();
        viewer->Show();
        const bool whole = shownWhole(*viewer, timer, 600000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        times.push_back(ms);
        longest = std::max(longest, watch.longestMs());
        if (!whole) {
            // Kept for the library, which holds the text until the report.
            static std::string why;
            auto* view = qobject_cast<QPlainTextEdit*>(viewer->logViewer().widget());
            why = "the view did not take the whole text: " + std::to_string(view ? view->document()->characterCount() - 1 : -1)
                  + " of " + std::to_string(viewer->logViewer().text().size()) + " characters";
            state.SkipWithError(why.c_str());
        }
        else if (!right(*viewer))
            state.SkipWithError("the text was not shown right");
        closeLogWindows();
    }
    state.counters["median_ms"] = median(times);
    state.counters["longest_turn_ms"] = longest;
}

// The sizes of the one-line texts: 100 kB, 400 kB and 4 MB.
void oneLineSizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(100 * 1000)->Arg(400 * 1000)->Arg(4 * 1000 * 1000);
}

void OutsideLogAnswer(benchmark::State& state)
{
    const qsizetype bytes = kxbench::sized<qsizetype>(state.range(0), 4096);
    const QString url = QStringLiteral("kx4://logID=Bench&log=") + QString(bytes, u'x');
    std::vector<double> answers;
    std::vector<double> totals;
    double longest = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::atomic<qint64> answerNs{0};
        std::atomic<qint64> totalNs{0};
        std::atomic<bool> delivered{true};
        TurnWatch watch;
        std::thread sender([&] {
            using kx::system::delivery::Delivery;
            QElapsedTimer total;
            total.start();
            // Each waits for its acknowledgement at most 10 minutes.
            delivered = kx::system::delivery::deliverOnce({url}, 600000) == Delivery::Delivered;
            QElapsedTimer answer;
            answer.start();
            delivered = kx::system::delivery::deliverOnce({}, 600000) == Delivery::Delivered && delivered;
            answerNs = answer.nsecsElapsed();
            totalNs = total.nsecsElapsed();
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        sender.join();
        flush();
        const double ms = double(answerNs) / 1e6;
        state.SetIterationTime(ms / 1e3);
        answers.push_back(ms);
        totals.push_back(double(totalNs) / 1e6);
        longest = std::max(longest, watch.longestMs());
        if (!delivered)
            state.SkipWithError("a request was not acknowledged");
        closeLogWindows();
    }
    state.counters["logBytes"] = double(bytes);
    state.counters["median_ms"] = median(answers);
    state.counters["total_median_ms"] = median(totals);
    state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(OutsideLogAnswer)
    ->Apply(oneLineSizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(runs());

// A document window as the log window sees one: a window with a log.
class DocWindow : public kx::ui::Window {
public:
    std::shared_ptr<windowLog> log = std::make_shared<windowLog>();
};

void RunLogShown(benchmark::State& state)
{
    const qsizetype bytes = kxbench::sized<qsizetype>(10 * 1000 * 1000, 8192);
    auto document = std::make_shared<DocWindow>();
    document->setTitle(QStringLiteral("Bench"));
    for (int i = 0, size = 0; size < bytes; ++i) {
        document->log->data << QStringLiteral("2026-12-19 12:%1:%2  Signing Contents/Frameworks/Engine%3.framework (%4)")
                                   .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                                   .arg(i % 97)
                                   .arg(i * 37);
        size += int(document->log->data.last().size()) + 1;
    }
    document->Show();
    logWindow::setLogOfWindow([document](kx::ui::Window& w) -> std::shared_ptr<windowLog> {
        return &w == document.get() ? document->log : nullptr;
    });
    flush();
    timeShowing(
        state,
        // As the document window's showLog opens it.
        [&] { return logWindow::makeFor(*document, QStringLiteral("\"Bench\" - Wrapping Log")); },
        [](logWindow& viewer) { return viewer.logViewer().verticalScrollFraction() == 1.0; });
    logWindow::setLogOfWindow(nullptr);
    document->Close();
    flush();
    state.counters["logBytes"] = double(bytes);
    state.counters["lines"] = double(document->log->data.size());
}
BENCHMARK(RunLogShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(runs());

void LongLineFile(benchmark::State& state)
{
    const qsizetype bytes = kxbench::sized<qsizetype>(state.range(0), 8192);
    const kx::FileItem file(QDir(gWork).filePath(QStringLiteral("one-line.log")));
    {
        QFile out(file.nativePath());
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(QByteArray(bytes, 'x'));
    }
    timeShowing(
        state, [&] { return logWindow::openFile(file); },
        [&](logWindow& viewer) { return viewer.logViewer().text().size() == bytes; });
    state.counters["fileBytes"] = double(bytes);
}
BENCHMARK(LongLineFile)->Apply(oneLineSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(runs());

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: long_text_bench <work folder> [benchmark options]\n");
        return 1;
    }
    gWork = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    argv[1] = argv[0];
    --argc;
    ++argv;
    QDir().mkpath(gWork);
    // The program's application object goes before Qt's, as the program's
    // start makes them; it listens on the socket of the sandbox's HOME.
    QTemporaryDir sandbox;
    kxbench::useBenchSandbox(sandbox);
    QApplication application(argc, argv);
    kx::ui::installLook(application);
    gApp = std::make_unique<App>();
    ProgramWiring::wire(*gApp);
    Tarnkit::initWithArguments();
    if (!gApp->listenForDeliveries({})) {
        std::fprintf(stderr, "long_text_bench: the delivery socket could not be listened at\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closeLogWindows();
    kxbench::letGoOfClosedWindows();
    gApp.reset();
    return 0;
}
