// The list box on a screen of rows, offscreen:
//   AddRows      10,000 rows of four cells added one by one to a shown list,
//                laid out once afterwards (target 200 ms);
//   PaintScreen  one screen of rows (800 × 600, four columns) painted with
//                both cell hooks attached (target 16 ms);
//   ExpandFolder a folder whose ExpandRow handler adds 1,000 children,
//                expanded by code (target 50 ms).
// HOME and KX_ROOT are a temporary folder, so the light theme applies.
#include "platform/ui/art/Graphics.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/windows/Window.h"

#include "GuiBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

namespace {

using namespace kx::ui;

// The list pointer does not own: shownList moves the control into the window, so it is good only
// while the window lives.
struct Shown {
    std::shared_ptr<Window> window;
    ListBox* list = nullptr;
};

// The window is 20 points larger each way than the list, which leaves a margin of 10 all round: an
// 800 × 600 list sits at 10, 10 in an 820 × 620 window.
Shown shownList(int width, int height)
{
    Shown shown;
    shown.window = std::make_shared<Window>();
    shown.window->setBounds(0, 0, width + 20, height + 20);
    auto list = std::make_unique<ListBox>();
    list->setFrame(10, 10, width, height);
    list->setColumnCount(4);
    list->setHasHeading(true);
    list->setColumnWidths(QStringLiteral("*, 120, 120, 90"));
    shown.list = shown.window->addControl(std::move(list));
    shown.window->Show();
    // Handles the events of showing the window here, so they do not fall into a caller's timed
    // part.
    QApplication::processEvents();
    return shown;
}

// Each round gets a new window, so the rows never pile up from one round to the next; building and
// closing it stay outside the timer.
void AddRows(benchmark::State& state)
{
    for (auto _ : state) {
        Shown shown = shownList(800, 600);
        QElapsedTimer timer;
        timer.start();
        for (int row = 0; row < 10000; ++row)
            shown.list->AddRow(QStringLiteral("Contents/Frameworks/Item %1.framework").arg(row), QStringLiteral("signed"),
                               QStringLiteral("arm64, x86_64"), QStringLiteral("%1 KB").arg(row * 3));
        // Still timed: work that the 10,000 additions left to the event loop counts as part of
        // their cost.
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(shown.list->listCount());
        shown.window->Close();
        QApplication::processEvents();
    }
}
// With manual time only the value given to SetIterationTime counts. It is in seconds, hence the
// nanoseconds divided by 1e9.
BENCHMARK(AddRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

// One filled window serves all rounds, since painting leaves the rows as they are; filling it is
// not timed.
void PaintScreen(benchmark::State& state)
{
    Shown shown = shownList(800, 600);
    ListBox& list = *shown.list;
    for (int row = 0; row < 10000; ++row)
        list.AddRow(QStringLiteral("Item %1").arg(row), QStringLiteral("signed"), QStringLiteral("arm64"), QStringLiteral("12 KB"));
    list.setListIndex(3);
    // Fills odd rows only, so the painted screen mixes cells that cost an extra fill with cells
    // that do not.
    list.CellBackgroundPaint.attach([](ListBox&, Graphics& g, int row, int) {
        if (row % 2) {
            g.setDrawingColor({0xf4, 0xf5, 0xf5, 0});
            g.FillRectangle(0, 0, g.Width(), g.Height());
        }
        return false;
    });
    list.CellTextPaint.attach([](ListBox&, Graphics& g, int, int column, int, int) {
        if (column == 3)
            g.setDrawingColor({0x80, 0x80, 0x80, 0});
        return false;
    });
    QApplication::processEvents();
    QWidget* viewport = list.view()->viewport();
    int cells = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // repaint() paints before it returns, where update() would only queue the work and the
        // timer would miss it.
        viewport->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Overwritten each round, so the counter reports the value read after the last paint, not
        // a sum.
        cells = list.view()->painter().cellsPainted();
    }
    state.counters["cells"] = cells;
    shown.window->Close();
    QApplication::processEvents();
}
BENCHMARK(PaintScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(50));

void ExpandFolder(benchmark::State& state)
{
    Shown shown = shownList(800, 600);
    ListBox& list = *shown.list;
    list.setAllowExpandableRows(true);
    for (int row = 0; row < 100; ++row)
        list.AddRow(QStringLiteral("Before %1").arg(row));
    list.AddFolder(QStringLiteral("Folder"));
    // Taken before the rows below are added, as the last index would then be one of theirs.
    const int folder = list.lastIndex();
    for (int row = 0; row < 100; ++row)
        list.AddRow(QStringLiteral("After %1").arg(row));
    // The children are made inside the handler, so their 1,000 additions belong to the timed
    // expansion.
    list.ExpandRow.attach([](ListBox& sender, int) {
        for (int child = 0; child < 1000; ++child)
            sender.AddRow(QStringLiteral("Child %1").arg(child), QStringLiteral("signed"), QStringLiteral("arm64"), QString());
    });
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        list.setExpanded(folder, true);
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Collapsed after the time is taken, so the next round again starts from a closed folder.
        list.setExpanded(folder, false);
        QApplication::processEvents();
    }
    // The folder is closed by now, so its children are added to the count: 100 + 1 + 100 rows and
    // 1,000 children give 1,201.
    state.counters["rows"] = list.listCount() + 1000;
    shown.window->Close();
    QApplication::processEvents();
}
BENCHMARK(ExpandFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(20));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runGuiBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {});
}
