// The log viewer at the sizes a long session reaches:
//   OpenLargeFile   a log file of 100,000 lines (about 8 MB) opened in a
//                   viewer, shown and scrolled to its end. Target: 500 ms.
//   LiveEntries     10,000 entries written to a document window's log while
//                   its viewer is at the end, each delivered over the bus and
//                   the view following. Target: 1 s in all.
//   ActivationRead  1 MB appended to a shown file, read on the viewer's
//                   activation. Target: 50 ms.
// Recorded, not asserted. A Release build, offscreen, on the shared 15-core
// machine at a load of about 10: OpenLargeFile 493 ms (read_ms 436, of which
// nearly all is the text document taking 100,000 lines; show_ms 64),
// LiveEntries 1.14 s with every entry delivered on its own (the worst case),
// ActivationRead 49.6 ms; at a load of 25: 558 ms, 1.44 s, 81 ms. Before the
// plain layout and the held painting: 3.4 s, 12 s (2.3 s once the text area
// stopped reading its text back after its own changes) and 391 ms.
// The view now takes a long text in steps, one at each turn of the event
// loop; the times include every step (the manual clock turned here).
//   log_viewer_bench [benchmark options]
#include "app/tools/log/logWindow.h"

#include "app/controls/small/windowLog.h"
#include "app/core/services/NotificationCenter.h"

#include "platform/core/DateTime.h"
#include "platform/core/FileItem.h"
#include "platform/ui/controls/TextArea.h"

#include "KitBenchMain.h"

#include "Smallest.h"
#include "tests/support/ItemFlags.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <memory>

namespace {

using kxbench::flush;

// One line of a signing run as the log file holds it, about 80 bytes.
QByteArray line(int i)
{
    return QStringLiteral("2026-12-19 12:%1:%2  Signing Contents/Frameworks/Engine%3.framework (%4 bytes)\n")
        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 97)
        .arg(i * 37)
        .toUtf8();
}

QByteArray lines(int first, qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes + 128);
    for (int i = first; text.size() < bytes; ++i)
        text += line(i);
    return text;
}

kx::FileItem writeLog(const QString& name, const QByteArray& bytes)
{
    const kx::FileItem file(QDir::home().filePath(name));
    QFile out(file.nativePath());
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(bytes);
    return file;
}

// The view takes a long text in steps, one at each turn of the event loop
// (here: of the manual clock).
void takeWhole(logWindow* viewer)
{
    while (viewer->logViewer().feeding()) {
        kxbench::manualClock().advance(0);
        flush();
    }
}

void closeNow(logWindow* viewer)
{
    viewer->Event_CancelClose(true);
    viewer->Close();
    flush();
}

void OpenLargeFile(benchmark::State& state)
{
    QByteArray text;
    for (int i = 0; i < kxbench::sized(100000, 100); ++i)
        text += line(i);
    const kx::FileItem file = writeLog(QStringLiteral("large.log"), text);
    double fraction = 0;
    double readMs = 0;
    double showMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        logWindow* viewer = logWindow::openFile(file);
        readMs = double(timer.nsecsElapsed()) / 1e6;
        viewer->Show();
        showMs = double(timer.nsecsElapsed()) / 1e6 - readMs;
        viewer->ScrollToBottom();
        takeWhole(viewer);
        flush();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        fraction = viewer->logViewer().verticalScrollFraction();
        if (viewer->bytesRead() != text.size())
            state.SkipWithError("the file was not read whole");
        closeNow(viewer);
    }
    state.counters["fileBytes"] = double(text.size());
    // Of the last run: the file read into the text (and the view's first
    // step of it), the window shown.
    state.counters["read_ms"] = readMs;
    state.counters["show_ms"] = showMs;
    state.counters["scrollFraction"] = fraction;
}
BENCHMARK(OpenLargeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

// A document window as the viewer sees one: a window with a log.
class DocWindow : public kx::ui::Window {
public:
    std::shared_ptr<windowLog> log = std::make_shared<windowLog>();
};

void LiveEntries(benchmark::State& state)
{
    auto& clock = kxbench::manualClock();
    QStringList entries;
    for (int i = 0; i < kxbench::sized(10000, 100); ++i)
        entries << QString::fromUtf8(line(i)).trimmed();
    double fraction = 0;
    for (auto _ : state) {
        auto document = std::make_shared<DocWindow>();
        document->Show();
        logWindow::setLogOfWindow([document](kx::ui::Window& w) -> std::shared_ptr<windowLog> {
            return &w == document.get() ? document->log : nullptr;
        });
        logWindow* viewer = logWindow::makeFor(*document, QStringLiteral("\"Bench\" - Wrapping Log"));
        viewer->Show();
        flush();
        QElapsedTimer timer;
        timer.start();
        for (const QString& entry : entries) {
            document->log->append(entry);
            // Each entry reaches the viewer before the next one is written.
            clock.advanceMilliseconds(1);
        }
        flush();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        fraction = viewer->logViewer().verticalScrollFraction();
        if (!viewer->logViewer().text().endsWith(entries.last() + QLatin1Char('\n')))
            state.SkipWithError("an entry did not arrive");
        closeNow(viewer);
        document->Close();
        logWindow::setLogOfWindow(nullptr);
        flush();
    }
    state.counters["entries"] = double(entries.size());
    state.counters["scrollFraction"] = fraction;
}
BENCHMARK(LiveEntries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

void ActivationRead(benchmark::State& state)
{
    const QByteArray start = lines(0, 64 * 1024);
    const QByteArray gained = lines(1000000, 1024 * 1024);
    qint64 seconds = 1700000000;
    for (auto _ : state) {
        const kx::FileItem file = writeLog(QStringLiteral("growing.log"), start);
        kxtest::setModificationDate(kx::FileItem(file), kx::DateTime::fromMSecsSinceEpoch(seconds * 1000));
        logWindow* viewer = logWindow::openFile(file);
        viewer->Show();
        flush();
        {
            QFile out(file.nativePath());
            out.open(QIODevice::Append);
            out.write(gained);
        }
        seconds += 10;
        kxtest::setModificationDate(kx::FileItem(file), kx::DateTime::fromMSecsSinceEpoch(seconds * 1000));
        QElapsedTimer timer;
        timer.start();
        viewer->Event_Activate();
        takeWhole(viewer);
        flush();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (viewer->bytesRead() != start.size() + gained.size())
            state.SkipWithError("the gained bytes were not read");
        closeNow(viewer);
    }
    state.counters["gainedBytes"] = double(gained.size());
}
BENCHMARK(ActivationRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(10));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {
        kx::Clock::install(&kxbench::manualClock());
        twNotificationCenter::installBus();
    });
}
