// The Bundle Contents page, offscreen, on the manual clock, in a bare window
// that is a document window to it:
//   AddFilesDrop       1,000 files dropped at once on Add Files of a document
//                      already holding 1,000 items (each add walks the rows).
//                      Target: 1 s.
//   AddFilesRefill     the Add Files tab filled anew with 1,000 items.
//                      Target: 500 ms.
//   TranslationsList   the translations list over an inventory of about
//                      20,000 rows holding 300 language folders. Target: 100 ms.
//   bundle_mods_bench <work folder> [benchmark options]
#include "app/pages/bundlemods/cGroupBundleMods2.h"

#include "shared/bundle/gui/halvaneLight.h"
#include "app/core/kit/ShellDocumentWindow.h"

#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"

#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/windows/Window.h"

#include "app/controls/small/TWQLPreviewController.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/pages/items/bundleItemIcons.h"

#include "KitBenchMain.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

// Set in main before the benchmarks run; the document package, the dropped paths and the language
// tree are all placed below it.
QString g_work;

using kxbench::flush;

// A bare window that is a document window to the page.
class BenchWindow : public kx::ui::Window, public ShellDocumentWindow {
public:
    // The window takes ownership of the controls through their unique_ptrs. The raw pointers kept
    // here are for access only and are valid no longer than the window.
    BenchWindow()
    {
        setBounds(0, 0, 600, 560);
        list = addControl(std::make_unique<TWStackView>());
        busy = addControl(std::make_unique<taskProgress>());
        inventory = addControl(std::make_unique<halvaneLight>());
        wheel = addControl(std::make_unique<kx::ui::Canvas>());
    }
    kx::ui::Window& window() override { return *this; }
    std::shared_ptr<kestrixDocument> document() const override { return doc; }
    // The same member that Bench fills directly, so the page sees one document whichever way it
    // was set.
    void setDocument(std::shared_ptr<kestrixDocument> document) override { doc = std::move(document); }
    void updateWindowTitle() override {}
    void splashScreenShow() override {}
    void setSourceApp(std::shared_ptr<TWSourceApplication>, bool, bool) override {}
    void logAppend(const QString&, const QString&, double) override {}
    void logAppend(const QString&) override {}
    void logInsert(const QString&) override {}
    void buildPage(int) override {}
    // Constant, so the page is told of no running work, whatever the benchmark is doing.
    bool isBusy() const override { return false; }
    void deleteAllProgress() override {}
    void progressAddHeader(const QString&) override {}
    void insertProgressRow(int, std::shared_ptr<kxdProgressItem>) override {}
    void removeProgressRow(std::shared_ptr<kxdProgressItem>) override {}
    void addProgressMessage(const QString&) override {}
    int progressRowCount() const override { return 0; }
    void addPackingItemsToProgressWithProgressItem(std::shared_ptr<kxdProgressItem>, bool,
                                                   std::shared_ptr<TWSourceApplication>, int) override {}
    // Hands the page the reader that TranslationsList fills beforehand, so the inventory is not
    // built inside the timed part.
    halvaneLight* inventoryReader() override { return inventory; }

    std::shared_ptr<kestrixDocument> doc;
    std::shared_ptr<windowLog> log = std::make_shared<windowLog>();
    TWStackView* list = nullptr;
    taskProgress* busy = nullptr;
    halvaneLight* inventory = nullptr;
    kx::ui::Canvas* wheel = nullptr;
};

// A shown window with one page and a document of `items` held entries, ready to be timed. Bench(0)
// gives an empty document. The page belongs to the window, so `page` must not be used once the
// window is gone.
struct Bench {
    std::shared_ptr<BenchWindow> window = std::make_shared<BenchWindow>();
    cGroupBundleMods2* page = nullptr;

    explicit Bench(int items)
    {
        const QString package = g_work + QStringLiteral("/Doc.kx4");
        QDir().mkpath(package);
        window->doc = kestrixDocument::create();
        // The document gets its file and items before the page sees it, so the displayData call
        // below fills the page from the complete document.
        window->doc->setFile(kx::FileItem(package));
        for (int index = 0; index < items; ++index) {
            auto item = std::make_shared<kxdBundleItem>(nullptr, window->doc->bundleContents());
            item->setPath(QStringLiteral("/elsewhere/held-%1.txt").arg(index));
            window->doc->bundleContents()->append(item);
        }
        auto made = std::make_unique<cGroupBundleMods2>();
        page = window->addControl(std::move(made));
        window->Show();
        flush();
        page->displayData(window->doc);
        flush();
    }
    ~Bench()
    {
        // Closed and flushed while this object still holds the window, page and document, so
        // whatever closing sets off finds them alive.
        window->Close();
        flush();
    }
};

// The files dropped and listed: 1,000 (50 in the smallest setting).
const int kFiles = kxbench::sized(1000, 50);

// A drop changes the document, so each iteration builds a new Bench; reusing one would start the
// second drop from 2,000 items instead of 1,000. Building it and filling the drag stay outside the
// timer.
void AddFilesDrop(benchmark::State& state)
{
    QStringList paths;
    for (int index = 0; index < kFiles; ++index)
        paths << g_work + QStringLiteral("/drop/file-%1.txt").arg(index);
    for (auto _ : state) {
        Bench bench(kFiles);
        bench.page->thePanel()->setValue(cGroupBundleMods2::AddFiles);
        flush();
        kx::ui::DragItem drag;
        for (int index = 0; index < paths.size(); ++index) {
            // The drag starts with one item to fill, so AddItem is called from the second path on:
            // 1,000 paths take 999 calls. Calling it for the first as well would leave an empty
            // item in front.
            if (index > 0)
                drag.AddItem({});
            drag.setFolderItem(kx::FileItem(paths[index]));
        }
        QElapsedTimer timer;
        timer.start();
        bench.page->bundleAdditions_dropObject(drag, kx::ui::DragItem::ActionCopy);
        // Flushed inside the timed part, so work the drop leaves pending counts towards the
        // result.
        flush();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Checked after the time is taken. The held and dropped items must both be there: 1,000
        // and 1,000 make 2,000, or 100 in the smallest setting.
        if (bench.window->doc->bundleContents()->count() != std::uint64_t(2 * kFiles))
            state.SkipWithError("not every file was added");
    }
}
// Manual time makes the reported figure the one given to SetIterationTime, in seconds. Without it
// the making and closing of each window would be counted too.
BENCHMARK(AddFilesDrop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(3));

void AddFilesRefill(benchmark::State& state)
{
    // One Bench serves all iterations, since showing the document again adds nothing to it. The
    // page has already been filled once, so what is timed is a refill and not the first display.
    Bench bench(kFiles);
    // The tab is chosen and flushed before the loop, so switching to it is not part of the first
    // iteration.
    bench.page->thePanel()->setValue(cGroupBundleMods2::AddFiles);
    flush();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bench.page->displayData(bench.window->doc);
        flush();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // An exact comparison, so both a list cut short and one that kept its old rows beside the
        // new ones are reported as errors.
        if (bench.page->bundleAdditions()->count != kFiles)
            state.SkipWithError("the list is not full");
    }
}
BENCHMARK(AddFilesRefill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

// <work>/Lang.app: 300 language folders (100 in Resources, 200 in 20
// frameworks) and about 20,000 files.
QString makeLanguageTree()
{
    const QString app = g_work + QStringLiteral("/Lang.app");
    if (QFileInfo::exists(app + QStringLiteral("/Contents/Info.plist")))
        return app;
    // Creates the whole folder path first, because opening a QFile for writing does not make
    // missing folders.
    QDir().mkpath(app + QStringLiteral("/Contents/Resources"));
    QFile info(app + QStringLiteral("/Contents/Info.plist"));
    info.open(QIODevice::WriteOnly);
    info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleDevelopmentRegion</key><string>en</string>"
               "<key>CFBundleIdentifier</key><string>com.example.lang</string></dict></plist>\n");
    info.close();
    int files = 0;
    const auto fill = [&](const QString& folder, int count) {
        QDir().mkpath(folder);
        for (int index = 0; index < count; ++index, ++files) {
            QFile file(folder + QStringLiteral("/f%1.strings").arg(index));
            // Opening for writing is enough to create the file. It stays empty, and is closed when
            // `file` goes out of scope.
            file.open(QIODevice::WriteOnly);
        }
    };
    // At full size this gives 100 folders of 60 files and the frameworks 200 of 70: 6,000 and
    // 14,000, together 20,000.
    for (int code = 0; code < 100; ++code)
        fill(app + QStringLiteral("/Contents/Resources/l%1.lproj").arg(code), kxbench::sized(60, 2));
    // framework * 10 + code gives each folder a number of its own: framework 3 with code 7 makes
    // p37.lproj. With p0 to p199 here and l0 to l99 above, there are 300 different names, the
    // number the benchmark checks for.
    for (int framework = 0; framework < 20; ++framework)
        for (int code = 0; code < 10; ++code)
            fill(app + QStringLiteral("/Contents/Frameworks/F%1.framework/Resources/p%2.lproj").arg(framework).arg(framework * 10 + code), kxbench::sized(70, 2));
    return app;
}

void TranslationsList(benchmark::State& state)
{
    const QString path = makeLanguageTree();
    Bench bench(0);
    QString error;
    bench.window->doc->sourceApp = TWSourceApplication::createWithPath(path, error);
    // Set before the read, so that the inventory is complete when read returns; the row count and
    // the list below depend on it.
    bench.window->inventory->setMode(kx::Shell::Mode::Synchronous);
    bench.window->inventory->read(kx::FileItem(path), QString());
    const qint64 rows = bench.window->inventory->itemCount();
    state.counters["inventoryRows"] = double(rows);
    bench.page->thePanel()->setValue(cGroupBundleMods2::Translations);
    flush();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Called directly and without a flush, so only the building of the list is timed, not what
        // it leaves for later.
        bench.page->updateLanguageList();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // A lower bound: the tree has 300 language folders, and rows beyond those are accepted.
        if (bench.page->translationsList()->rowCount() < 300)
            state.SkipWithError("the list misses languages");
    }
}
BENCHMARK(TranslationsList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(10));

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bundle_mods_bench <work folder> [benchmark options]\n");
        return 2;
    }
    // Taken from the first argument before the command line is passed on, so the work folder has
    // to come ahead of any benchmark options.
    g_work = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_work);
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {
        AppKit::installImageHelpers();
        RadoCanvasDelegates::init();
        TWQLPreviewController::hack();
        bundleItemIcons::install();
    });
}
