// The help folder row: its labels and icon, the language suggestions from a
// bundle inventory made by sqlite3, storing a typed code, revealing, and the
// confirmed removal from the manifest (the folder stays on disk).
#include "tests/support/PageFixture.h"
#include "tests/support/Program.h"
#include "tests/shared/kit/WorkspaceRecord.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/pages/helpbook/kxdAppleHelpManifest.h"
#include "app/pages/rows/helpFolderRow.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"

#include <QDir>
#include <QFileInfo>

namespace kxtest {
namespace {

// A document window whose inventory the test sets.
class InventoryWindow : public PageTestWindow {
public:
    // Hands out whatever the test has set; null, the default, means that there is no inventory
    // yet. The window does not own the database.
    kx::SQLiteDatabase* inventoryDatabase() override { return database; }
    bool inventoryScanning() override { return scanning; }
    kx::SQLiteDatabase* database = nullptr;
    bool scanning = false;
};

// Rows are placed in a document window of the fixture's own, since the suggestions and the marking
// of document and manifest depend on the kind of window a row sits in. Some tests therefore repeat
// a step in a plain window, where neither may happen.
class HelpFolderRowTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        RadoCanvasDelegates::init();
        record.emplace(m_sandbox);
        window = std::make_shared<InventoryWindow>();
        window->setBounds(80, 80, 500, 400);
        auto made = std::make_unique<TWStackView>();
        made->setFrame(0, 0, 500, 400);
        // The window takes over the stack view, and list is a plain pointer to it that is valid as
        // long as the window holds the control.
        list = window->addControl(std::move(made));
        manifest = std::make_shared<kxdAppleHelpManifest>();
        document->helpManifest = manifest;
        // Cleared after the manifest is attached, so that a later 1 comes from what the test does.
        document->setNeedsSaving(0);
        window->setDocument(document);
        window->Show();
        settle();
    }
    void TearDown() override
    {
        // A test may have closed the window already, and the pointer is still null if the set-up
        // stopped early.
        if (window && window->isOpen())
            window->Close();
        // Released before the base class tears down what the window refers to, such as the
        // document.
        window.reset();
        PageTest::TearDown();
    }
    // An entry of the manifest for that folder.
    std::shared_ptr<kxdAppleHelpManifestFolder> entry(const QString& path, const QString& code = {})
    {
        auto folder = std::make_shared<kxdAppleHelpManifestFolder>();
        folder->setPath(path);
        // Without a code the key is left out altogether instead of being stored empty.
        if (!code.isEmpty())
            folder->setLanguageCode(code);
        manifest->addFolder(folder);
        // Has to follow addFolder, so that a change seen later comes from the row and not from
        // this preparation.
        manifest->setChanged(false);
        return folder;
    }
    helpFolderRow* row(const std::shared_ptr<kxdAppleHelpManifestFolder>& folder, TWStackView* into = nullptr)
    {
        auto* made = new helpFolderRow();
        // The entry is set before the row is added, so the row is filled before it has a window
        // around it.
        made->item(folder);
        (into ? into : list)->append(made, false);
        settle();
        return made;
    }
    // The inventory: a sqlite3-made database of these names and attribs.
    std::unique_ptr<kx::SQLiteDatabase> inventory(const QList<QPair<QString, int>>& items)
    {
        const QString path = m_sandbox.path("inventory.sqlite");
        // A file left by an earlier call would make CREATE TABLE fail.
        QFile::remove(path);
        QString script = "CREATE TABLE files (id INTEGER PRIMARY KEY, actualPath TEXT, parentPath TEXT, name TEXT, "
                         "itemType INTEGER, bundleID INTEGER, info TEXT, depth INTEGER, attribs INTEGER);\n";
        int id = 0;
        // The running number only keeps the paths apart: the first item becomes /x/1/Base.lproj
        // with the parent Contents/1/. Names go into the SQL text as they are, so they must not
        // contain a single quote.
        for (const auto& [name, attribs] : items)
            script += QStringLiteral("INSERT INTO files (actualPath, parentPath, name, itemType, attribs) VALUES "
                                     "('/x/%1/%2', 'Contents/%1/', '%2', 2, %3);\n")
                          .arg(++id)
                          .arg(name)
                          .arg(attribs);
        RunOptions options;
        options.input = script.toUtf8();
        // The script is fed to the sqlite3 program on its standard input, so that program must be
        // installed where the tests run.
        const auto made = runProgram("sqlite3", {path}, options);
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        auto database = std::make_unique<kx::SQLiteDatabase>();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // The database is opened from the bytes of the file and not by its path.
        EXPECT_TRUE(database->openFromBytes(file.readAll()));
        return database;
    }
    // Returns the suggestions in list order with duplicates kept, so comparing the result also
    // checks sorting and repeated entries.
    static QStringList suggestions(const helpFolderRow& shown)
    {
        QStringList rows;
        for (int i = 0; i < shown.languageCode()->RowCount(); ++i)
            rows << shown.languageCode()->RowValueAt(i);
        return rows;
    }

    std::optional<WorkspaceRecord> record;
    std::shared_ptr<InventoryWindow> window;
    TWStackView* list = nullptr;
    std::shared_ptr<kxdAppleHelpManifest> manifest;
};

TEST_F(HelpFolderRowTest, TheRowShowsItsFolder)
{
    const QString english = m_sandbox.path("Help/English");
    QDir().mkpath(english);
    helpFolderRow* shown = row(entry(english, "en"));
    EXPECT_EQ(shown->fileName()->text(), "English");
    // The second label holds the parent folder with a closing slash, and the folder's own name
    // appears in the first label alone.
    EXPECT_EQ(shown->filePath()->text(), m_sandbox.path("Help") + "/");
    EXPECT_EQ(shown->languageCode()->text(), "en");
    EXPECT_EQ(shown->languageCode()->hint(), "Language Code");
    EXPECT_TRUE(shown->showInFinder()->visible());
    // Filling marked nothing.
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_FALSE(manifest->changed());

    // This folder does not exist on disk. Both labels still follow from the path text, while the
    // reveal button depends on the folder being there.
    helpFolderRow* elsewhere = row(entry("/Users/someone/Help/English"));
    EXPECT_EQ(elsewhere->fileName()->text(), "English");
    EXPECT_EQ(elsewhere->filePath()->text(), "/Users/someone/Help/");
    EXPECT_FALSE(elsewhere->showInFinder()->visible()) << "not reachable: the caution picture";

    // A hand-edited entry without a path.
    helpFolderRow* bare = row(entry(QString()));
    EXPECT_EQ(bare->fileName()->text(), "");
    EXPECT_EQ(bare->filePath()->text(), "");
    EXPECT_FALSE(bare->showInFinder()->visible());
    bare->showInFinder_Action();
    EXPECT_TRUE(record->actions().isEmpty());

    // Runs after the row without a path was tried, so the single recorded action belongs to this
    // row.
    shown->showInFinder_Action();
    ASSERT_EQ(record->actions().size(), 1);
    EXPECT_TRUE(record->actions().first().arguments.join("|").contains(english));
    screenshot(window->widget(), "rows-helpFolder");
}

TEST_F(HelpFolderRowTest, SuggestionsComeFromTheInventorysLanguageFolders)
{
    EXPECT_TRUE(helpFolderRow::languageFoldersQuery().contains("LIKE '%.LPROJ'"));
    // Eleven items give seven suggestions. The two EN.LPROJ entries become one, but pt-BR and
    // pt_BR both stay and read pt_BR, so duplicates are dropped by stored name, before hyphens
    // turn into underscores. The item with attribs 16 is left out, as are the two names without
    // the ending. Capitals sort before small letters.
    auto database = inventory({{"Base.lproj", 0}, {"de.lproj", 0}, {"en.lproj", 0}, {"zh-Hans.lproj", 0},
                               {"EN.LPROJ", 0}, {"EN.LPROJ", 0}, {"pt-BR.lproj", 0}, {"pt_BR.lproj", 0},
                               {"xx.lproj", 16}, {"Resources", 0}, {"notes.txt", 0}});
    // The code fr is not among the inventory's languages, so the later check shows that new
    // suggestions do not replace a code that is already there.
    helpFolderRow* shown = row(entry(m_sandbox.path("Help/English"), "fr"));

    // No database yet, then a running scan: nothing changes.
    shown->updateComboBox();
    EXPECT_TRUE(suggestions(*shown).isEmpty());
    window->database = database.get();
    // The database is now set, yet a running scan alone must be enough to keep the list empty.
    window->scanning = true;
    shown->updateComboBox();
    EXPECT_TRUE(suggestions(*shown).isEmpty());

    window->scanning = false;
    shown->updateComboBox();
    EXPECT_EQ(suggestions(*shown), (QStringList{"Base", "EN", "de", "en", "pt_BR", "pt_BR", "zh_Hans"}));
    EXPECT_EQ(shown->languageCode()->text(), "fr") << "the field keeps its code";
    EXPECT_EQ(document->needsSaving(), 0);

    // Outside a document window nothing is read.
    auto plainWindow = std::make_shared<kx::ui::Window>();
    auto plainList = plainWindow->addControl(std::make_unique<TWStackView>());
    plainList->setFrame(0, 0, 400, 200);
    helpFolderRow* outside = row(std::make_shared<kxdAppleHelpManifestFolder>(), plainList);
    outside->updateComboBox();
    EXPECT_TRUE(suggestions(*outside).isEmpty());
    plainWindow->Close();
}

TEST_F(HelpFolderRowTest, ATypedCodeIsStoredAndMarksTheDocumentAndManifest)
{
    auto folder = entry(m_sandbox.path("Help/German"));
    helpFolderRow* shown = row(folder);
    // Setting the text counts as typing: the half-finished code d is stored at once, without
    // waiting for the field to be left.
    shown->languageCode()->setText("d");
    EXPECT_EQ(folder->languageCode(), "d");
    EXPECT_EQ(document->needsSaving(), 1);
    EXPECT_TRUE(manifest->changed());
    shown->languageCode()->setText("de");
    EXPECT_EQ(folder->languageCode(), "de");
    // Blanks remove the key.
    shown->languageCode()->setText("   ");
    // Checks for the key itself, since an empty code would look the same whether the key was
    // missing or held an empty text.
    EXPECT_FALSE(folder->hasKey("languageCode"));

    // Outside a document window the entry keeps the code, nothing is marked.
    auto plainWindow = std::make_shared<kx::ui::Window>();
    auto plainList = plainWindow->addControl(std::make_unique<TWStackView>());
    plainList->setFrame(0, 0, 400, 200);
    // Never added to the manifest, so the row has just the entry to write to.
    auto loose = std::make_shared<kxdAppleHelpManifestFolder>();
    helpFolderRow* outside = row(loose, plainList);
    // The edits above left both marks set. They are cleared here, otherwise the two checks after
    // the edit would prove nothing.
    document->setNeedsSaving(0);
    manifest->setChanged(false);
    outside->languageCode()->setText("ja");
    EXPECT_EQ(loose->languageCode(), "ja");
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_FALSE(manifest->changed());
    plainWindow->Close();
}

TEST_F(HelpFolderRowTest, RemovalTakesTheEntryOutOfTheManifestOnly)
{
    const QString folderPath = m_sandbox.path("Help/English");
    QDir().mkpath(folderPath);
    auto folder = entry(folderPath, "en");
    // A second entry that must survive. It gets no row, so the list holds one row while the
    // manifest holds two folders.
    entry(m_sandbox.path("Help/German"), "de");
    ASSERT_EQ(manifest->foldercount(), 2);
    helpFolderRow* shown = row(folder);

    shown->confirmDelete();
    ASSERT_NE(shown->popover(), nullptr);
    EXPECT_EQ(shown->popover()->message(), "Are you sure you wish to remove the folder \"English\"?");
    EXPECT_TRUE(shown->highlighted());
    shown->popover()->cancelButton()->Push();
    settle();
    EXPECT_FALSE(shown->highlighted());
    // Cancelling must leave the manifest and the document's mark as they were.
    EXPECT_EQ(manifest->foldercount(), 2);
    EXPECT_EQ(document->needsSaving(), 0);

    shown->confirmDelete();
    shown->popover()->deleteButton()->Push();
    // Lets the removal started by the push run to its end before the results are read.
    run(10);
    settle();
    EXPECT_EQ(manifest->foldercount(), 1);
    // With one folder left, index 0 must be the German one, which proves that the row removed its
    // own entry and not merely one of the two.
    EXPECT_EQ(manifest->folder(0)->languageCode(), "de");
    EXPECT_EQ(document->needsSaving(), 1);
    EXPECT_TRUE(manifest->changed());
    // The English row was the only one in the list, so the count falls to zero although the
    // manifest still has an entry.
    EXPECT_EQ(list->count, 0);
    EXPECT_TRUE(QFileInfo(folderPath).isDir()) << "the folder stays on disk";
}

} // namespace
} // namespace kxtest
