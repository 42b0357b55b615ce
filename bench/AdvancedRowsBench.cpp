// The advanced options' associations and the help folder row's suggestions,
// offscreen. Recorded, not asserted.
// - FillAssociations: a sheet's list filled from an "Aliases" folder of
//   5,000 aliases, 2,000 of them to the sheet's document. Target: under 500 ms.
// - LanguageSuggestions: a help folder row's updateComboBox over a bundle
//   inventory of 20,000 rows (200 language folders). Target: under 50 ms.
// Debug build (-g0), 6 of 15 shared cores: FillAssociations 834 ms (each
// entry's resolved path asks the workspace for its type and reads the alias
// twice), LanguageSuggestions 8.9 ms. Before the folder was listed once
// instead of once per entry, filling took minutes.
//   advanced_rows_bench [benchmark options]
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/services/FileTypes1.h"
#include "app/pages/advanced/advancedOptions.h"
#include "app/pages/rows/helpFolderRow.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/DocumentIndexAlias.h"
#include "shared/kit/FileLinks.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/system/PlatformHooks.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/windows/Window.h"

#include "tests/app/pages/PageHostWindow.h"

#include "KitBenchMain.h"

#include "BenchFolder.h"
#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

namespace {

using kxbench::flush;

const int kAliases = kxbench::sized(5000, 50);
const int kOwnAliases = kxbench::sized(2000, 20);
const int kInventoryRows = kxbench::sized(20000, 200);

struct AliasScene {
    AliasScene()
    {
        kxbench::ownFolder(folder);
        const QString aliases = folder.filePath(QStringLiteral("Aliases"));
        QDir().mkpath(aliases);
        const QString own = folder.filePath(QStringLiteral("This.kxproj"));
        const QString other = folder.filePath(QStringLiteral("Other.kxproj"));
        QDir().mkpath(own);
        QDir().mkpath(other);
        for (int i = 0; i < kAliases; ++i) {
            QString error;
            // Sealed, as the program's runs write them: only those lead anywhere.
            DocumentIndexAlias::write(kx::FileItem(aliases + QStringLiteral("/com.example.app%1").arg(i)),
                                      kx::FileItem(i < kOwnAliases ? own : other), error);
        }
        DocumentShellServices::instance().dataAliasesFolder = [aliases] { return kx::FileItem(aliases); };
        document = kestrixDocument::create();
        document->setFile(kx::FileItem(own));
    }
    QTemporaryDir folder;
    std::shared_ptr<kestrixDocument> document;
};

void FillAssociations(benchmark::State& state)
{
    static AliasScene scene;
    int rows = 0;
    for (auto _ : state) {
        auto sheet = std::make_shared<advancedOptions>();
        sheet->openWithoutShowing();
        QElapsedTimer timer;
        timer.start();
        sheet->setDocument(scene.document);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        rows = sheet->associationsList()->rowCount();
        sheet->Close();
        flush();
    }
    state.counters["rows"] = rows;
    if (rows != kOwnAliases)
        state.SkipWithError("the list does not hold the document's aliases");
}
BENCHMARK(FillAssociations)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(5));

// A window that is a document window to the row, with an inventory.
class InventoryWindow : public kxtest::PageHostWindow {
public:
    kx::SQLiteDatabase* inventoryDatabase() override { return &database; }
    kx::SQLiteDatabase database;
};

void LanguageSuggestions(benchmark::State& state)
{
    auto window = std::make_shared<InventoryWindow>();
    window->database.openInMemory();
    window->database.execute(QStringLiteral("CREATE TABLE files (id INTEGER PRIMARY KEY, actualPath TEXT, parentPath TEXT, "
                                            "name TEXT, itemType INTEGER, bundleID INTEGER, info TEXT, depth INTEGER, "
                                            "attribs INTEGER)"));
    window->database.begin();
    for (int i = 0; i < kInventoryRows; ++i) {
        const QString name = i % 100 == 0 ? QStringLiteral("l%1.lproj").arg(i / 100) : QStringLiteral("file%1.txt").arg(i);
        window->database.execute(QStringLiteral("INSERT INTO files (name, attribs) VALUES (?, 0)"), {kx::Variant(name)});
    }
    window->database.commit();
    window->setBounds(0, 0, 500, 200);
    auto* list = window->addControl(std::make_unique<TWStackView>());
    list->setFrame(0, 0, 500, 200);
    window->Show();
    auto* row = new helpFolderRow();
    list->append(row, false);
    flush();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        row->updateComboBox();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["suggestions"] = row->languageCode()->RowCount();
    if (row->languageCode()->RowCount() != kInventoryRows / 100)
        state.SkipWithError("the suggestions are not the inventory's language folders");
    window->Close();
}
BENCHMARK(LanguageSuggestions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kxbench::iterations(20));

} // namespace

int main(int argc, char** argv)
{
    return kxbench::runKitBenchmarks(argc, argv, kxbench::FrameworkApplication::without, [] {
        FileTypes1::start();
        kx::system::installPlatformHooks();
    });
}
