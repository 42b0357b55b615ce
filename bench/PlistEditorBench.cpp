// The property-list editor on a 10,000-key dictionary (nested dictionaries
// and arrays among them, and one array of 10,000 strings), offscreen:
// - SetDictionary: the top-level rows. Target 100 ms.
// - XmlView: setView(1), the dictionary serialised into the text. Target 200 ms.
// - ApplyTypedXml: typed XML parsed into the same object and the list rebuilt. Target 400 ms.
// - ExpandBigArray: opening the array of 10,000 elements. Target 150 ms.
// - PaintScreen: one screen of the list with both paint hooks. Target 16 ms.
// - PasteBigDictionary: the whole dictionary's XML pasted into it (merge and
//   rebuild). Target 200 ms.
// - CopyOneRow: one selected row copied to the clipboard. Target 5 ms.
// - AddIntoBigArray: one Add into the open array of 10,000. Target 10 ms.
// Recorded, not asserted. Release, 15 shared cores at a load of about 35:
// 64 ms, 95 ms, 196 ms, 13 ms, 4.7 ms. Before a level's rows went in together,
// opening the big array took about 46 s in a debug build (each row moved the
// 10,000 below it). Paste, copy and Add, Release at a load of about 7:
// 211-224 ms (of which parsing the XML about 120 ms and the rebuild about
// 75 ms), 0.07-0.09 ms, 6.2-6.8 ms.
//   plisteditor_bench WORKDIR [benchmark options]
#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/FileItem.h"
#include "shared/kit/FoundationConversions.h"

#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/windows/Window.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace {

QString gFixture;

struct Host {
    std::shared_ptr<kx::ui::Window> window;
    embedableDictionaryEditor* editor = nullptr;
    std::shared_ptr<Foundation::NSMutableDictionary> dictionary;

    Host()
    {
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(0, 0, 578, 600);
        editor = window->addControl(std::make_unique<embedableDictionaryEditor>());
        window->Show();
        kxbench::flush();
        dictionary = Foundation::NSMutableDictionary::createWithFile(kx::FileItem(gFixture));
    }
    ~Host() { window->Close(); kxbench::flush(); }
};

int bigRow(embedableDictionaryEditor& editor)
{
    for (int r = 0; r < editor.editor()->rowCount(); ++r)
        if (editor.editor()->cell(r, 0) == QLatin1String("Big"))
            return r;
    return -1;
}

void SetDictionary(benchmark::State& state)
{
    Host host;
    for (auto _ : state)
        host.editor->setDictionary(host.dictionary);
    state.counters["rows"] = host.editor->editor()->rowCount();
}

void XmlView(benchmark::State& state)
{
    Host host;
    host.editor->setDictionary(host.dictionary);
    for (auto _ : state) {
        host.editor->setView(1);
        state.PauseTiming();
        host.editor->setView(0);
        state.ResumeTiming();
    }
    state.counters["chars"] = double(host.editor->xmlEditor()->text().size());
}

void ApplyTypedXml(benchmark::State& state)
{
    Host host;
    host.editor->setDictionary(host.dictionary);
    for (auto _ : state) {
        state.PauseTiming();
        host.editor->setView(1);
        // As a typed change does: the text is the user's now.
        host.editor->cellEdited = true;
        state.ResumeTiming();
        host.editor->setView(0);
    }
    state.counters["rows"] = host.editor->editor()->rowCount();
}

void ExpandBigArray(benchmark::State& state)
{
    Host host;
    host.editor->setDictionary(host.dictionary);
    const int row = bigRow(*host.editor);
    for (auto _ : state) {
        host.editor->editor()->setExpanded(row, true);
        state.PauseTiming();
        host.editor->editor()->setExpanded(row, false);
        state.ResumeTiming();
    }
}

void PaintScreen(benchmark::State& state)
{
    Host host;
    host.editor->setDictionary(host.dictionary);
    host.editor->editor()->setExpanded(bigRow(*host.editor), true);
    host.editor->editor()->setScrollPosition(bigRow(*host.editor));
    QWidget* list = host.editor->editor()->widget();
    for (auto _ : state) {
        const QPixmap screen = list->grab();
        benchmark::DoNotOptimize(screen);
    }
}

void PasteBigDictionary(benchmark::State& state)
{
    Host host;
    host.editor->setDictionary(host.dictionary);
    kx::ns::Ref<kx::ns::Error> error;
    const kx::MemoryBlock xml =
        Foundation::NSDictionaryToString(host.dictionary->Handle(), Foundation::NSPropertyListXMLFormat_v1_0, error);
    {
        kx::ui::Clipboard clipboard;
        clipboard.setText(QString::fromUtf8(xml.toByteArray()));
        clipboard.close();
    }
    for (auto _ : state)
        host.editor->editor()->Paste();
    state.counters["rows"] = host.editor->editor()->rowCount();
}

void CopyOneRow(benchmark::State& state)
{
    Host host;
    host.editor->setDictionary(host.dictionary);
    host.editor->editor()->setListIndex(host.editor->editor()->rowCount() / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(host.editor->editor()->copy());
}

void AddIntoBigArray(benchmark::State& state)
{
    Host host;
    host.editor->setDictionary(host.dictionary);
    const int row = bigRow(*host.editor);
    host.editor->editor()->setExpanded(row, true);
    // The Add menu answered at once with its String item.
    kx::ui::ContextualMenu::setPopper([](QMenu* menu, const QPoint&, QAction*) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("String"))
                return action;
        return nullptr;
    });
    for (auto _ : state)
        host.editor->editor()->Event_CellClick(row, 1, 5, 5);
    kx::ui::ContextualMenu::setPopper({});
    state.counters["elements"] = double(host.editor->editor()->rowCount());
}

BENCHMARK(SetDictionary)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));
BENCHMARK(XmlView)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));
BENCHMARK(ApplyTypedXml)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(3));
BENCHMARK(ExpandBigArray)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));
BENCHMARK(PaintScreen)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(20));
BENCHMARK(PasteBigDictionary)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(3));
BENCHMARK(CopyOneRow)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(20));
BENCHMARK(AddIntoBigArray)->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(20));

} // namespace

int main(int argc, char** argv)
{
    const std::optional<QString> folder = kxbench::takeWorkFolder(argc, argv, "plisteditor_bench");
    if (!folder)
        return 2;
    const QString work = *folder;
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [&] {
        Foundation::init();
        AppKit::init();
        QDir().mkpath(work);
        gFixture = work + QStringLiteral("/editor-10000.plist");
        const int made = QProcess::execute(QStringLiteral("python3"),
            {QStringLiteral(KX_EDITOR_PLIST_SCRIPT), gFixture});
        if (made != 0)
            std::fprintf(stderr, "the fixture script failed (%d)\n", made);
    });
}
