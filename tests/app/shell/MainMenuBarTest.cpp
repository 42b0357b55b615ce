// The menu bar's tree against its table, the rows that matter spelled out,
// what start-up changes in it, and the enabling rule with no window open.
#include "tests/app/shell/AppFixture.h"

#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuBar.h"
#include "shared/kit/Log.h"

#include <QAction>
#include <QMenu>

namespace kxtest {
namespace {

using MainMenuBarTest = AppShellTest;
using Kind = kx::ui::MenuItem::Kind;

// Checks the application's menu bar in two states. The first two tests build a bare MainMenuBar
// and compare it with its own table and with rows written out as literals. The others start the
// application, call updateEnabling() and read what start-up and the enabling rule have made of the
// same items. Enabled state, visibility and some captions are settled by that call and not as
// conditions change, so it has to follow each change of modifier keys or logging. The scripted
// modifiers and the log's capture file belong to neither bar nor application, so the tests that
// set them also put them back.
TEST_F(MainMenuBarTest, TreeFollowsTheTable)
{
    auto bar = std::make_shared<MainMenuBar>();
    const QList<MainMenuBar::Menu> menus = MainMenuBar::table();
    // Fatal because the loop uses the table's index on the bar too, and a count that differs would
    // reach past one of them. The row count below is checked the same way.
    ASSERT_EQ(bar->Count(), menus.size());
    QStringList names;
    for (int m = 0; m < menus.size(); ++m) {
        kx::ui::MenuItem* menu = bar->Item(m);
        EXPECT_EQ(menu->Name(), menus[m].name);
        EXPECT_EQ(menu->Text(), menus[m].caption);
        EXPECT_TRUE(menu->KeyboardShortcut().isEmpty());
        ASSERT_EQ(menu->Count(), menus[m].rows.size()) << menus[m].name.toStdString();
        for (int i = 0; i < menu->Count(); ++i) {
            const MainMenuBar::Row& row = menus[m].rows[i];
            kx::ui::MenuItem* item = menu->Item(i);
            SCOPED_TRACE(row.name.toStdString());
            EXPECT_EQ(item->Name(), row.name);
            EXPECT_EQ(item->Text(), row.caption);
            EXPECT_EQ(item->KeyboardShortcut(), row.key);
            EXPECT_EQ(item->AutoEnable(), row.autoEnable);
            EXPECT_EQ(item->Visible(), row.visible);
            EXPECT_EQ(item->kind(), row.kind);
            EXPECT_FALSE(item->hasMenu());
            // Lower-cased so that two names differing only in case count as one, since items are
            // looked up without regard to case.
            names << row.name.toLower();
        }
    }
    names.removeDuplicates();
    // The sum is 82. One repeated name would leave 81 after removeDuplicates(). Only row names are
    // gathered, not those of the menus, and the Window menu adds none because it starts empty.
    EXPECT_EQ(names.size(), 21 + 26 + 17 + 18) << "names are unique in the bar";
}

// The test above follows whatever the table says, so a wrong edit there would pass it. These
// literals are a second statement of the rows, and changing one of them in the table has to be
// matched here.
TEST_F(MainMenuBarTest, RowsThatOtherPartsRelyOn)
{
    auto bar = std::make_shared<MainMenuBar>();
    struct Expect {
        const char* name;
        const char* caption;
        const char* key;
        bool autoEnable;
        bool visible;
        Kind kind;
    };
    // Texts are compared exactly, including the "&" of a mnemonic and the trailing space in "Help
    // ". Separators are rows as well, with the caption "-" and a name of their own.
    const QList<Expect> rows = {
        {"FileMenu", "&File", "", true, true, Kind::Plain},
        {"HelpMenu", "Help ", "", true, true, Kind::Plain},
        {"FileClose", "Close", "Cmd+W", true, true, Kind::Plain},
        {"FileCloseAll", "Close All", "Cmd+Option+W", true, true, Kind::Plain},
        {"FileSaveAs", "Save As...", "Cmd+Shift+Option+S", false, true, Kind::Plain},
        {"FileShowinFinder", "Show In Finder", "", false, true, Kind::Plain},
        {"FileQuit", "&Quit", "Cmd+Q", true, true, Kind::Quit},
        {"EditPasteandMatchStyle", "Paste and Match Style", "Cmd+Shift+Option+V", false, true, Kind::Plain},
        {"UntitledSeparator4", "-", "", true, true, Kind::ApplicationMenu},
        {"EditPreferences", "Preferences", "Cmd+,", true, true, Kind::Preferences},
        {"EditDumpHalvaneLightDatabase", "Dump Halvane Light Database...", "", true, false, Kind::Plain},
        {"ViewNextTab", "Next Tab", "Cmd+]", true, true, Kind::Plain},
        {"UntitledSeparator9", "-", "", true, true, Kind::Plain},
        {"HelpAboutAppname", "About App name", "", true, true, Kind::ApplicationMenu},
        {"HelpContactTarnwellforsupportorFeedback", "Contact Tarnwell...", "", true, true, Kind::Plain},
        {"HelpTryaPrereleaseversionofKestrix", "Try a Pre-release version of Kestrix", "", true, false, Kind::Plain},
        {"HelpStartDetailedLogging", "Start Detailed Logging...", "", true, false, Kind::Plain},
        // The icon editor's commands: no keys, enabled by whoever answers them.
        {"FileShrinkIcon", "Shrink Icon", "", true, true, Kind::Plain},
        {"editcopyAsIcon", "Copy as Icon", "", true, true, Kind::Plain},
        {"editPasteIcon", "Paste Icon", "", true, true, Kind::Plain},
        {"ViewZoomIn", "Zoom In", "", true, true, Kind::Plain},
        {"ViewZoomOut", "Zoom Out", "", true, true, Kind::Plain},
        {"ViewZoomto100", "Actual Size", "", true, true, Kind::Plain},
        {"viewIntheDock", "Show in Dock", "", true, true, Kind::Plain},
    };
    for (const Expect& e : rows) {
        SCOPED_TRACE(e.name);
        // The names are lower-cased here and given in mixed case in the tests below; both
        // spellings have to find the same item.
        kx::ui::MenuItem* item = bar->findByName(QString::fromUtf8(e.name).toLower());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Text(), e.caption);
        EXPECT_EQ(item->KeyboardShortcut(), e.key);
        EXPECT_EQ(item->AutoEnable(), e.autoEnable);
        EXPECT_EQ(item->Visible(), e.visible);
        EXPECT_EQ(item->kind(), e.kind);
    }
    EXPECT_EQ(bar->Child("WindowMenu")->Count(), 0);
    EXPECT_EQ(MainMenuBar::instance(), MainMenuBar::instance());
}

// The order matters: start-up first, then updateEnabling(), then the checks, and the quit command
// last.
TEST_F(MainMenuBarTest, StartupTakesItemsOverAndEnablingWithNoWindow)
{
    makeApp();
    open();
    auto bar = app->menuBar();
    EXPECT_TRUE(bar->findByName("OpenRecentMenu"));
    // Close All has the key of Close with Option added, Cmd+Option+W against Cmd+W, which is the
    // pairing an alternate item needs.
    EXPECT_TRUE(bar->findByName("fileCloseAll")->isAlternate());
    EXPECT_TRUE(bar->findByName("WindowMinimize"));
    bar->updateEnabling();
    struct Case {
        const char* name;
        bool enabled;
    };
    // The icon editor's commands are out of sight with no window to answer them.
    for (const char* name : {"ViewZoomIn", "ViewZoomOut", "ViewZoomto100", "viewIntheDock", "editcopyAsIcon",
                             "editPasteIcon", "FileShrinkIcon"}) {
        // The table marks these rows visible, so finding them hidden shows that the started
        // application has changed them.
        SCOPED_TRACE(name);
        ASSERT_TRUE(bar->findByName(name));
        EXPECT_FALSE(bar->findByName(name)->Visible());
    }
    // The autoEnable flag alone does not decide the result: ViewNextTab and EditPreferences both
    // have it set in the table, yet with no window open the first is disabled and the second
    // enabled.
    for (const Case& c : {Case{"FileSave", false}, Case{"FileSaveAs", false}, Case{"FileWrapApplication", false},
                          Case{"EditEditInfoplist", false}, Case{"ViewWrappingLog", false},
                          Case{"ViewMergeAllWindows", false}, Case{"ViewNextTab", false},
                          Case{"EditPreferences", true}, Case{"EditFind", true}, Case{"EditFindNext", true},
                          Case{"HelpCodesigningDiagnostics", true}, Case{"HelpWriteareviewofKestrix", true},
                          Case{"HelpContactTarnwellforsupportorFeedback", true},
                          Case{"HelpSpreadthewordaboutKestrix", true},
                          // This build has no feed address: nothing to check.
                          Case{"HelpCheckforUpdates", false},
                          Case{"FileQuit", true}, Case{"FileNew", true}, Case{"FileOpen", true},
                          Case{"ViewZoomIn", false}, Case{"ViewZoomOut", false}, Case{"ViewZoomto100", false},
                          Case{"viewIntheDock", false}, Case{"editcopyAsIcon", false},
                          Case{"editPasteIcon", false}, Case{"FileShrinkIcon", false}}) {
        SCOPED_TRACE(c.name);
        kx::ui::MenuItem* item = bar->findByName(c.name);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Enabled(), c.enabled);
    }
    // A command disabled for want of a feed gives its reason in the tool tip.
    EXPECT_EQ(bar->findByName("HelpCheckforUpdates")->toolTip(),
              "No update feed is set in this build, so it cannot check for updates.");
    // Kept to the end because it really quits: when the dispatch returns, the application is
    // quitting and its diagnostics object is gone.
    EXPECT_TRUE(kx::ui::dispatchMenuCommand(*bar->findByName("FileQuit")));
    EXPECT_TRUE(app->isQuitting());
    EXPECT_FALSE(app->diagnostics) << "the quit sequence ran";
}

// The item is hidden in the table. Option alone shows it with the caption for starting, and a
// running capture alone shows it with the caption for stopping.
TEST_F(MainMenuBarTest, DetailedLoggingItemShowsWithOptionOrWhileLogging)
{
    makeApp();
    open();
    auto bar = app->menuBar();
    kx::ui::MenuItem* item = bar->findByName("HelpStartDetailedLogging");
    bar->updateEnabling();
    EXPECT_FALSE(item->Visible());
    kx::ui::InputState::scriptModifiers(Qt::AltModifier);
    bar->updateEnabling();
    EXPECT_TRUE(item->Visible());
    EXPECT_EQ(item->Text(), "Start detailed logging...");

    QString reason;
    ASSERT_TRUE(Tarnkit::log_setFile(kx::FileItem(m_sandbox.path("capture.log")), reason));
    // Option is released first, so that only the running capture can keep the item visible.
    kx::ui::InputState::scriptModifiers(Qt::NoModifier);
    bar->updateEnabling();
    EXPECT_TRUE(item->Visible());
    EXPECT_EQ(item->Text(), "Stop detailed logging");
    // The capture file lies in the sandbox, so the log is handed an empty item to let go of it
    // before the test ends.
    Tarnkit::log_setFile(kx::FileItem(), reason);
}

TEST_F(MainMenuBarTest, MenusRenderForALook)
{
    makeApp();
    open();
    auto bar = app->menuBar();
    // With Option held, the detailed logging item is shown and so appears in the pictures.
    kx::ui::InputState::scriptModifiers(Qt::AltModifier);
    bar->updateEnabling();
    for (const char* name : {"FileMenu", "EditMenu", "ViewMenu", "WindowMenu", "HelpMenu"}) {
        SCOPED_TRACE(name);
        QMenu* menu = bar->findByName(name)->menu();
        ASSERT_TRUE(menu);
        // Qt emits this signal just before a menu pops up. The menu is never popped up here, so it
        // is emitted by hand to let anything filled in at that moment be in the picture.
        Q_EMIT menu->aboutToShow();
        // A menu that has not been shown has not been laid out to its contents yet.
        menu->adjustSize();
        EXPECT_TRUE(hasContent(screenshot(menu, QString("shell-menu-") + name)));
    }
    // The application menu is not one of the five named above and has its own accessor.
    QMenu* application = bar->applicationMenu();
    ASSERT_TRUE(application);
    application->adjustSize();
    EXPECT_TRUE(hasContent(screenshot(application, "shell-menu-application")));
    kx::ui::InputState::scriptModifiers(Qt::NoModifier);
}

} // namespace
} // namespace kxtest
