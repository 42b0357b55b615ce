// The window on the program's menu bar: its item accessors against the bar,
// its bindings, and the enabling rules as one table over mode, file, source,
// account, busy work, Option, the inventory database, the two log files and
// the window log's entries; Command-B without and with a source.
#include "tests/app/document/window/WindowFixture.h"
#include "platform/system/StateRoot.h"

#include "app/core/services/MainMenuBar.h"
#include "app/controls/views/TWStackView.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/progress/rows/progressRow.h"
#include "shared/bundle/gui/halvaneLight.h"

#include "shared/bridge/Bundle.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/String.h"
#include "platform/system/StandardFolders.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuResponder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using kxtest::SampleApps;

using kxtest::DocumentWindowTest;

// Stands in for a chosen source application. It only points at a path, which is enough for the
// rules that ask whether the document has a source.
class SourceAt : public TWSourceApplication {
public:
    explicit SourceAt(const QString& path) { setFile(kx::FileItem(path)); }
    // Never read from disk, so never rebuilt since.
    bool hasChanged() override { return false; }
};

// Adds to the sample-application fixture what the menu rules depend on: a fresh program bar, a
// main bundle on disk and a responder chain. All three are state of the whole process, so TearDown
// puts each back, also after a test that stopped halfway.
class WindowMenuTest : public kxtest::SampleAppWindowTest {
protected:
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        MainMenuBar::resetForTesting();
        // The program as built is the main bundle, so the document's logs
        // have their folder.
        const QString bundle = QDir(m_sandbox.scratch()).filePath(QStringLiteral("Kestrix.app"));
        // Making the MacOS folder also makes Contents above it, which the copy below needs, since
        // QFile::copy creates no folders.
        QDir().mkpath(bundle + "/Contents/MacOS");
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs,
        // with no window open. That is why TearDown checks the editor before using it.
        ASSERT_TRUE(QFile::copy(kxtest::buildDir() + "/app/shell/program/Kestrix.Info.plist", bundle + "/Contents/Info.plist"));
        // Only the path is set; no executable is put there. The copied Info.plist is the one file
        // this bundle holds.
        Foundation::Bundle::setMainExecutablePath(bundle + "/Contents/MacOS/Kestrix");
        QDir().mkpath(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::ApplicationSupport));
        // The program's chain: the frontmost window, which here is the test's.
        kx::ui::MenuResponderChain::setProvider([this] {
            // The editor is looked up on each call and not when the provider is set, so windows
            // opened or closed later are followed. With no window the chain is empty.
            QList<kx::ui::MenuResponder*> chain;
            if (editor)
                chain << editor.get();
            return chain;
        });
    }
    void TearDown() override
    {
        // The scripted key outlives a test. The one that opens the Edit menu ends with Option
        // held, and the next test would start that way without this.
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
        // A test that stops at an assertion may leave tasks counted as busy, so they are counted
        // down to zero here.
        while (editor && editor->controls().busyIndicator().userTasks > 0)
            editor->controls().busyIndicator().userTaskRemove();
        // The provider set in SetUp captures this fixture, so it has to go before the fixture
        // does.
        kx::ui::MenuResponderChain::setProvider({});
        Foundation::Bundle::setMainExecutablePath({});
        DocumentWindowTest::TearDown();
        MainMenuBar::resetForTesting();
    }
    // Needs an open window, as the bar is taken from the editor. The comparison with the program's
    // instance is an EXPECT because a fatal assertion cannot be used in a function that returns a
    // value.
    kx::ui::MenuBar& bar()
    {
        kx::ui::MenuBar* shown = editor->menuBar();
        EXPECT_EQ(shown, MainMenuBar::instance().get()) << "the window shows the program's one bar";
        return *shown;
    }
    // Reads the sample application, so the reader holds a database.
    void readInventory()
    {
        halvaneLight& reader = editor->controls().halvaneLight1();
        reader.read(kx::FileItem(SampleApps::folder()->filePath(QStringLiteral("Sample.app"))), QString());
        finishInventory(reader);
        // The rows with a database count on both conditions: the read is over and its result is
        // held. A failure here leaves only this helper; the calling test goes on and reports its
        // own mismatches.
        ASSERT_FALSE(reader.isRunning());
        ASSERT_TRUE(reader.database());
    }
};


TEST_F(WindowMenuTest, AccessorsFindEveryItemOfTheBarByItsName)
{
    open();
    const kx::ui::MenuBar& shown = bar();
    // The table is flattened with each menu ahead of its rows, so a menu A with rows B and C gives
    // A, B, C. The lists are compared in order, so an accessor in the wrong place fails just as a
    // missing one does.
    QStringList table;
    for (const MainMenuBar::Menu& menu : MainMenuBar::table()) {
        table << menu.name;
        for (const MainMenuBar::Row& row : menu.rows)
            table << row.name;
    }
    QStringList accessors;
    for (const char* name : scriptEditorV4RG2::barItems::names())
        accessors << QString::fromLatin1(name);
    EXPECT_EQ(accessors, table) << "one accessor per item, in the bar's order";

    const scriptEditorV4RG2::barItems items = editor->menuItems();
    // The macro turns each name of the list into a pair of its text and its accessor's result;
    // FileSave becomes "FileSave" with items.FileSave(). An item added to the list is therefore
    // checked here without a change to the test.
    const QList<std::pair<QString, kx::ui::MenuItem*>> found = {
#define KX_FOUND(name) {QStringLiteral(#name), items.name()},
        KX_DOCUMENT_BAR_ITEMS(KX_FOUND)
#undef KX_FOUND
    };
    for (const auto& [name, item] : found) {
        // Fatal, because the next lines dereference the item.
        ASSERT_TRUE(item) << name.toStdString();
        EXPECT_EQ(item->Name(), name);
        // The name alone would also match an item of another bar; the root shows that it hangs in
        // this one.
        EXPECT_EQ(item->root(), &shown) << name.toStdString();
    }
    EXPECT_FALSE(scriptEditorV4RG2::barItems(nullptr).FileSave()) << "no bar, no item";
}

TEST_F(WindowMenuTest, TwentyHandlersAreBoundByNameWithoutRegardToCase)
{
    open();
    for (const char* name :
         {"FileClose", "FileSave", "FileSaveAs", "EditEditEntitlements", "EditEditInfoplist",
          "EditEditinheritedentitlements", "FileShowinFinder", "EditAdvancedOptions", "ViewWrappingLog",
          "EditDebuggingEntitlements", "ViewLastWrappingSessionLog", "ViewDebugLog",
          "HelpContactTarnwellforsupportorFeedback", "FileMovefileto", "FileRename", "FileDuplicate",
          "EditDumpHalvaneLightDatabase", "FileWrapApplication", "ViewClearResults", "ViewNotarizationHistory"}) {
        // Both halves matter: the window must answer the name, and the bar must have an item of
        // that name, or the handler could not be reached from the menus.
        EXPECT_TRUE(editor->handlesMenu(QString::fromLatin1(name))) << name;
        ASSERT_TRUE(bar().findByName(QString::fromLatin1(name))) << name << " is an item of the bar";
    }
    for (const char* other : {"FileNew", "FileExport", "EditPasteandMatchStyle", "ViewNextTab", "EditPreferences",
                              "ViewZoomIn", "ViewZoomOut", "ViewZoomto100", "viewIntheDock", "editcopyAsIcon",
                              "editPasteIcon", "FileShrinkIcon"})
        EXPECT_FALSE(editor->handlesMenu(QString::fromLatin1(other))) << other;
}

// ---- the rules, one table ----

struct RuleCase {
    const char* name;
    // When false, the window is made without the document that the loop prepares, so the row's
    // file, source and account would have no effect.
    bool document;
    // The rows use 0 for the start view, 1 for the editor and 2 for upload-only.
    std::int64_t mode;
    // The last two are independent: logFiles puts the previous-session and debug logs on disk,
    // logEntries puts one line in the window's own log.
    bool file, source, account, busy, option, database, logFiles, logEntries;
    const char* enabled;   // the checked items that end enabled, blank-separated
    const char* logCaption;
    // Equal to option in every row. Being visible does not need a database, but being enabled
    // does: "Option without a database" shows the dump greyed.
    bool dumpVisible;
};

// What rule 3 enables in the editor, besides the two logs, history and results.
#define EDITOR "FileSave FileSaveAs FileRename FileDuplicate FileMovefileto EditEditInfoplist EditEditEntitlements " \
               "EditEditinheritedentitlements EditDebuggingEntitlements EditAdvancedOptions "

// The rows differ so that each condition can be read off. Show in Finder follows the file even
// while busy. Wrap Application needs a source and no busy work: the saved editor has it, the same
// editor during a run loses it. Clear Results goes with busy work too, while the editing commands
// stay. The notarization history appears only in the editor row with an account, and the window
// log follows its entries in each mode.
const RuleCase kRuleCases[] = {
    {"start view with everything there", true, 0, true, true, true, false, true, true, true, true,
     "FileShowinFinder FileWrapApplication EditDumpHalvaneLightDatabase ViewWrappingLog", "Log", true},
    {"upload-only with nothing", true, 2, false, false, false, false, false, false, false, false, "", "Log", false},
    {"upload-only, Option without a database", true, 2, false, false, false, false, true, false, false, false, "",
     "Log", true},
    {"editor, saved, logs present, idle", true, 1, true, true, true, false, false, false, true, true,
     EDITOR "FileShowinFinder FileWrapApplication ViewLastWrappingSessionLog ViewDebugLog ViewClearResults "
            "ViewNotarizationHistory ViewWrappingLog",
     "Current Wrapping Log", false},
    {"editor, log paths known but files missing, busy, no account, no source", true, 1, true, false, false, true,
     false, false, false, false, EDITOR "FileShowinFinder", "Current Wrapping Log", false},
    {"editor with a source while a run is busy", true, 1, true, true, false, true, false, false, false, false,
     EDITOR "FileShowinFinder", "Current Wrapping Log", false},
    {"editor, never saved: no previous-session log, the debug log still counts", true, 1, false, false, false,
     false, false, false, true, true, EDITOR "ViewDebugLog ViewClearResults ViewWrappingLog", "Current Wrapping Log",
     false},
    {"editor, Option with a database", true, 1, true, true, false, false, true, true, false, false,
     EDITOR "FileShowinFinder FileWrapApplication ViewClearResults EditDumpHalvaneLightDatabase",
     "Current Wrapping Log", true},
    {"editor, Option without a database", true, 1, true, true, false, false, true, false, false, false,
     EDITOR "FileShowinFinder FileWrapApplication ViewClearResults", "Current Wrapping Log", true},
    {"no document: only the dump and the log", false, 1, false, false, false, false, true, true, false, true,
     "EditDumpHalvaneLightDatabase ViewWrappingLog", "Current Wrapping Log", true},
};

#undef EDITOR

// Each row gets a new document and window, is put into its state, and is then judged after a
// single enabling pass. What is on disk and the Option key carry over between rows, so both are
// set again each time.
TEST_F(WindowMenuTest, EnablingRules)
{
    // Names that no row expects, such as FileExport and FileImport, are listed on purpose: if one
    // became enabled, every comparison would show it as an extra entry.
    const QStringList checked = {
        "FileShowinFinder", "FileWrapApplication", "FileSave", "FileSaveAs", "FileRename", "FileDuplicate",
        "FileMovefileto", "EditEditInfoplist", "EditEditEntitlements", "EditEditinheritedentitlements",
        "EditDebuggingEntitlements", "EditAdvancedOptions", "ViewWrappingLog", "ViewLastWrappingSessionLog",
        "ViewDebugLog", "ViewClearResults", "ViewNotarizationHistory", "EditDumpHalvaneLightDatabase", "FileExport",
        "FileImport", "EditPasteandMatchStyle",
        // The icon editor's commands: this window answers none of them.
        "ViewZoomIn", "ViewZoomOut", "ViewZoomto100", "viewIntheDock", "editcopyAsIcon", "editPasteIcon",
        "FileShrinkIcon"};
    const QString package = QDir::home().filePath(QStringLiteral("Rules.kxproj"));
    const QString debugLog = QDir::home().filePath(QStringLiteral("debug.log"));
    QDir().mkpath(package);

    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.name);
        auto document = kestrixDocument::create();
        if (c.file)
            document->setFile(kx::FileItem(package));
        if (c.source)
            document->sourceApp = std::make_shared<SourceAt>(SampleApps::folder()->filePath(QStringLiteral("Sample.app")));
        if (c.account)
            document->submission()->setAppleAccountID(QStringLiteral("ACCOUNT-1"));
        // The debug log's path is written into the settings next, so a document without any gets a
        // dictionary first.
        if (!document->scriptGeneratorSettings)
            document->scriptGeneratorSettings = Foundation::NSMutableDictionary::createWithCapacity(1);
        // Written in every row, so a row without log files tests a path that is known while its
        // file is missing, not an unknown path.
        document->scriptGeneratorSettings->value(QStringLiteral("debugLogPath"), kx::ns::String::make(debugLog).get());
        // Both log files there, or both known and missing.
        const kx::FileItem previous = document->logFilePreviousSession();
        for (const QString& path : {previous.nativePath(), debugLog}) {
            // A document without a file may have no previous-session path. Then only the debug log
            // is written, as the never-saved row expects.
            if (path.isEmpty())
                continue;
            // The debug log has the same path in all rows. The saved editor's row creates it and
            // the row after it needs it gone, so it is removed before the row decides.
            QFile::remove(path);
            if (c.logFiles) {
                // The file closes at the end of this block, so its line is on disk before the
                // enabling pass looks for it.
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("a line\n");
            }
        }

        if (c.document)
            open(document);
        else
            make().Show();
        settle();
        // Set by hand after opening, so that a row can pair any mode with any document, for
        // example upload-only with no source at all.
        editor->setMode(c.mode);
        if (c.busy)
            editor->controls().busyIndicator().userTaskAdd();
        if (c.database)
            readInventory();
        // Opening the window or reading the application may have logged something. Emptying the
        // log makes logEntries the only thing that decides whether it has entries.
        editor->progressPane().log()->data.clear();
        if (c.logEntries)
            editor->progressPane().log()->append(QStringLiteral("a line"));
        // Scripted for false as well, which releases the key after a row that held it.
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, c.option);

        // Has to follow all of the set-up above; the checks below read what this pass leaves in
        // the items.
        bar().updateEnabling();

        const scriptEditorV4RG2::barItems items = editor->menuItems();
        QStringList enabled;
        // What the user can choose: a hidden item counts as not enabled.
        for (const QString& name : checked)
            if (bar().findByName(name)->Enabled() && bar().findByName(name)->Visible())
                enabled << name;
        // Empty parts must be skipped: the shared editor list ends in a blank, and a row that
        // enables nothing has to give an empty list, not a list with one empty name. Both sides
        // are sorted, so the order of names in a row does not matter.
        QStringList expected = QString::fromLatin1(c.enabled).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        expected.sort();
        enabled.sort();
        EXPECT_EQ(enabled, expected);
        EXPECT_EQ(items.ViewWrappingLog()->Text(), QString::fromLatin1(c.logCaption));
        EXPECT_EQ(items.FileShowinFinder()->Text(), QStringLiteral("Show In Finder"));
        EXPECT_EQ(items.EditDumpHalvaneLightDatabase()->Visible(), c.dumpVisible);
        // The window's own commands stand in its menus, greyed where they cannot act.
        for (const char* name : {"EditEditInfoplist", "EditEditEntitlements", "EditEditinheritedentitlements",
                                 "EditDebuggingEntitlements", "EditAdvancedOptions"})
            EXPECT_TRUE(bar().findByName(QString::fromLatin1(name))->Visible()) << name;
        // The icon editor's commands do not stand in this window's menus.
        for (const char* name : {"ViewZoomIn", "ViewZoomOut", "ViewZoomto100", "viewIntheDock", "editcopyAsIcon",
                                 "editPasteIcon", "FileShrinkIcon"})
            EXPECT_FALSE(bar().findByName(QString::fromLatin1(name))->Visible()) << name;

        if (c.busy)
            editor->controls().busyIndicator().userTaskRemove();
        // Closed within the loop, so that the next row builds its window from its own document.
        closeWindow();
    }
}

TEST_F(WindowMenuTest, OptionShowsTheDumpAndReleasingItHidesItAgain)
{
    open();
    // Fetched once and read after each pass: a pass changes this item and does not replace it.
    kx::ui::MenuItem* dump = editor->menuItems().EditDumpHalvaneLightDatabase();
    ASSERT_TRUE(dump);
    EXPECT_FALSE(dump->Visible()) << "hidden in the bar as built";
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    bar().updateEnabling();
    EXPECT_TRUE(dump->Visible());
    EXPECT_FALSE(dump->Enabled()) << "no database before the first read";
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    bar().updateEnabling();
    EXPECT_FALSE(dump->Visible());
}

TEST_F(WindowMenuTest, CommandBWrapsOnlyWithASource)
{
    open();
    // The fixture's record of started runs is emptied, so that what it holds below comes from the
    // key alone.
    editor->runs.clear();
    // A refused key returns false and leaves no run in the record. The three checks go together,
    // since a greyed item alone would not show that the key was ignored.
    EXPECT_FALSE(bar().performKeyEquivalent(QKeySequence(QStringLiteral("Ctrl+B"))));
    EXPECT_FALSE(editor->menuItems().FileWrapApplication()->Enabled());
    EXPECT_TRUE(editor->runs.isEmpty());

    doc->sourceApp = std::make_shared<SourceAt>(SampleApps::folder()->filePath(QStringLiteral("Sample.app")));
    // Not while a run is busy.
    editor->controls().busyIndicator().userTaskAdd();
    EXPECT_FALSE(bar().performKeyEquivalent(QKeySequence(QStringLiteral("Ctrl+B"))));
    EXPECT_FALSE(editor->menuItems().FileWrapApplication()->Enabled());
    EXPECT_TRUE(editor->runs.isEmpty());
    editor->controls().busyIndicator().userTaskRemove();

    // No enabling pass is asked for after the task is removed, and the item was greyed a moment
    // ago. The key press has to work out the item's state anew.
    EXPECT_TRUE(bar().performKeyEquivalent(QKeySequence(QStringLiteral("Ctrl+B"))));
    EXPECT_EQ(editor->runs, QStringList{QStringLiteral("wrap")});

    // Put out of sight by a pass over a window that does not answer it (a
    // side tool in front), it still takes its key once this window is.
    editor->runs.clear();
    // An empty chain means that nobody answers the commands, so the pass below hides the item.
    kx::ui::MenuResponderChain::setProvider([] { return QList<kx::ui::MenuResponder*>(); });
    bar().updateEnabling();
    EXPECT_FALSE(editor->menuItems().FileWrapApplication()->Visible());
    // The fixture's own provider is not put back, and no pass runs before the key, so the item is
    // still hidden when the key is pressed.
    kx::ui::MenuResponderChain::setProvider({});
    EXPECT_TRUE(bar().performKeyEquivalent(QKeySequence(QStringLiteral("Ctrl+B"))));
    EXPECT_EQ(editor->runs, QStringList{QStringLiteral("wrap")});
}

// Greyed, Wrap Application says in its tip what it waits for: the checks of
// archives resumed at start, or this window's run; enabled, it says nothing.
TEST_F(WindowMenuTest, AGreyedWrapApplicationSaysWhatItWaitsFor)
{
    open();
    doc->sourceApp = std::make_shared<SourceAt>(SampleApps::folder()->filePath(QStringLiteral("Sample.app")));
    kx::ui::MenuItem* wrap = editor->menuItems().FileWrapApplication();
    auto resumed = std::make_shared<kxdProgressArchive>();
    resumed->identifier = QStringLiteral("Sample.zip");
    // Together with the status check as its current job, this makes the archive one that was taken
    // up again at start. Whether it still holds up wrapping then depends on the task each case
    // sets.
    resumed->resumedFromRecord = true;
    resumed->setCurrentJob(kxdProgressItem::checkStatus);
    auto* row = new progressRow();
    editor->controls().myProgressList().append(row, false);
    row->item(resumed);
    struct Case {
        const char* name;
        bool busy;
        qint64 resumedTask;
        const char* tip;   // a part of it; empty: no tip, enabled
    };
    // The first two cases are equally busy and differ only in the archive's task, so the change of
    // tip can come only from the archive. The last keeps the completed archive and drops the busy
    // work.
    const Case cases[] = {
        {"resumed checks wait", true, kxdProgressItem::waiting, "archives sent before Kestrix last ended"},
        {"a run of this window", true, kxdProgressItem::completed, "this window's run is busy"},
        {"idle", false, kxdProgressItem::completed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row was given this same shared archive, so each case changes it in place and adds no
        // second row.
        resumed->setCurrentTask(c.resumedTask);
        if (c.busy)
            editor->controls().busyIndicator().userTaskAdd();
        bar().updateEnabling();
        // The source stays set throughout, which leaves the busy work as the only thing that can
        // grey the item.
        EXPECT_EQ(wrap->Enabled(), !c.busy);
        if (*c.tip)
            EXPECT_TRUE(wrap->toolTip().contains(QString::fromUtf8(c.tip))) << wrap->toolTip().toStdString();
        else
            EXPECT_TRUE(wrap->toolTip().isEmpty()) << wrap->toolTip().toStdString();
        if (c.busy)
            editor->controls().busyIndicator().userTaskRemove();
    }
}

// Unlike the tests above, this one never asks for an enabling pass: opening the menu has to bring
// its items up to date. It reads the Qt actions, which are what the user sees.
TEST_F(WindowMenuTest, EditMenuOpenedWithOptionShowsTheDump)
{
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(QDir::home().filePath(QStringLiteral("Shown.kxproj"))));
    document->sourceApp = std::make_shared<SourceAt>(SampleApps::folder()->filePath(QStringLiteral("Sample.app")));
    open(document);
    readInventory();
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);

    // The Edit menu opened from the window's own view of the bar, as a click
    // on its title opens it.
    auto* view = editor->widget()->findChild<QMenuBar*>();
    ASSERT_TRUE(view);
    kx::ui::MenuItem* edit = editor->menuItems().EditMenu();
    ASSERT_TRUE(edit && edit->hasMenu());
    QAction* title = nullptr;
    // The title is found by comparing menu pointers, so the test does not depend on its wording or
    // position.
    for (QAction* action : view->actions())
        if (action->menu() == edit->menu())
            title = action;
    ASSERT_TRUE(title);
    // Making the title active opens its menu as a popup; settle then lets the events run before
    // visibility is checked.
    view->setActiveAction(title);
    settle();
    QMenu* menu = edit->menu();
    ASSERT_TRUE(menu->isVisible());
    QAction* dump = editor->menuItems().EditDumpHalvaneLightDatabase()->action();
    EXPECT_TRUE(dump->isVisible() && dump->isEnabled()) << "shown and enabled: Option held, a database read";
    EXPECT_TRUE(editor->menuItems().EditEditInfoplist()->action()->isEnabled());
    EXPECT_FALSE(editor->menuItems().EditPasteandMatchStyle()->action()->isEnabled());

    // The window with the open menu where it drops from the bar.
    QImage picture = editor->widget()->grab().toImage();
    {
        // The inner block ends the painter before the picture is saved and examined.
        QPainter painter(&picture);
        // The title's geometry is in the bar's coordinates, and the picture is in the window's,
        // hence the mapping.
        const QPoint at = view->mapTo(editor->widget(), view->actionGeometry(title).bottomLeft());
        painter.drawImage(at, menu->grab().toImage());
    }
    // Unset, the variable reads as empty and no file is written; the content check below runs
    // either way.
    const QString folder = qEnvironmentVariable("KX_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        picture.save(QDir(folder).filePath(QStringLiteral("documentWindow-editMenu-option.png")));
    EXPECT_TRUE(hasContent(picture));
    // The popup is closed before TearDown takes the window down.
    menu->hide();
    settle();
}

} // namespace
