/*
 * Builds the menu bar from a table of plain rows, one top-level menu at a time. The constructor
 * runs five numbered steps, each of which takes its menu from the table by position and passes it
 * to build(), which creates the menu, adds it to the bar and then hangs the entries under it by
 * name. No action is attached here; the item names are what handlers go by, so a changed name cuts
 * an item off from its handler while the menu still looks right. The shared instance is made on
 * first use and released when the application object goes.
 */
#include "app/core/services/MainMenuBar.h"

#include "app/core/services/ShellSettings.h"

#include "app/core/services/sharedStrings.h"
#include "shared/kit/TemplateStrings.h"

#include <QCoreApplication>

namespace {

// Holds the shared bar between calls. Whoever keeps a pointer from instance() keeps that bar alive
// after a reset, while the next instance() call builds another.
std::shared_ptr<MainMenuBar> g_bar;

using Kind = kx::ui::MenuItem::Kind;
using Row = MainMenuBar::Row;

// Fills the Row members by position, so the order here must follow the struct. The last member,
// onlyWhereHandled, is left at its default of false, and the two helpers below set it afterwards.
Row item(const QString& name, const QString& caption, const QString& key, bool autoEnable, bool visible = true,
         Kind kind = Kind::Plain)
{
    return Row{name, caption, key, autoEnable, visible, kind};
}

// A command of one tool window (the icon editor's): in every other window it
// would stand there disabled, so it shows only where it acts.
Row toolItem(const QString& name, const QString& caption)
{
    // Auto-enabled, unlike the document items below, which start disabled and wait for their
    // window to enable them.
    Row row = item(name, caption, {}, true);
    row.onlyWhereHandled = true;
    return row;
}

// A command of the document window: in a side tool it would stand there
// greyed for good, so it shows only in a window that answers it (greyed
// there until the window enables it).
Row documentItem(const QString& name, const QString& caption, const QString& key = {})
{
    Row row = item(name, caption, key, false);
    row.onlyWhereHandled = true;
    return row;
}

// The caption "-" is what makes the row a separator. The kind matters where neighbouring items
// carry ApplicationMenu: their separator has to carry it too, or the line and the items it divides
// would be of different kinds.
Row separator(const QString& name, Kind kind = Kind::Plain)
{
    return Row{name, QStringLiteral("-"), {}, true, true, kind};
}

} // namespace

std::shared_ptr<MainMenuBar> MainMenuBar::instance()
{
    if (!g_bar) {
        // The constructor builds all the menus before g_bar is assigned. Code reached from it must
        // not call instance(), which would still find no bar and start another.
        g_bar = std::make_shared<MainMenuBar>();
        // The bar's menus are widgets and its items are registered in the
        // framework's tables: it goes with the application object, never
        // after them among the program's static objects at exit.
        static bool goesWithTheApplication = false;
        // The flag outlives the bar, so rebuilding after resetForTesting() does not add a second
        // routine. Without an application object nothing is registered and the flag stays false,
        // leaving it to a later build to try again.
        if (!goesWithTheApplication && QCoreApplication::instance()) {
            qAddPostRoutine([] { g_bar.reset(); });
            goesWithTheApplication = true;
        }
    }
    return g_bar;
}

void MainMenuBar::resetForTesting()
{
    g_bar.reset();
}

// Makes a fresh copy on each call and touches no bar, so it can be read without building one. The
// position of each menu is fixed by the numbered build steps: at(0) must be File and at(4) Help.
QList<MainMenuBar::Menu> MainMenuBar::table()
{
    const auto S = [](const char* text) { return QString::fromUtf8(text); };
    const Kind app = Kind::ApplicationMenu;
    QList<Menu> menus;

    // Rows read as name, caption, key and autoEnable, followed by visible and kind where these
    // differ from true and Plain. FileQuit spells out all six because its kind is the last of
    // them. Commands with autoEnable false, such as FileSave, depend on other code to enable them.
    menus.append({S("FileMenu"), S("&File"), {
        item(S("FileNew"), S("New"), S("Cmd+N"), true),
        item(S("FileOpen"), S("Open..."), S("Cmd+O"), true),
        item(S("FileOpenRecent"), S("Open Recent"), {}, true),
        separator(S("UntitledSeparator")),
        item(S("FileClose"), templateStrings::kCaptionClose(), S("Cmd+W"), true),
        item(S("FileCloseAll"), S("Close All"), S("Cmd+Option+W"), true),
        item(S("FileSave"), S("Save"), S("Cmd+S"), false),
        item(S("FileDuplicate"), S("Duplicate"), S("Cmd+Shift+S"), false),
        item(S("FileSaveAs"), S("Save As..."), S("Cmd+Shift+Option+S"), false),
        item(S("FileRename"), S("Rename..."), {}, false),
        item(S("FileMovefileto"), S("Move To..."), {}, false),
        separator(S("UntitledSeparator18")),
        item(S("FileExport"), S("Export..."), {}, false),
        item(S("FileImport"), S("Import..."), {}, false),
        // The icon editor answers this and the other icon commands below;
        // shown only while the front window does.
        toolItem(S("FileShrinkIcon"), S("Shrink Icon")),
        separator(S("UntitledSeparator0")),
        item(S("FileShowinFinder"), sharedStrings::kCaptionShowInFinder(), {}, false),
        separator(S("UntitledSeparator1")),
        documentItem(S("FileWrapApplication"), S("Wrap Application"), S("Cmd+B")),
        separator(S("UntitledSeparator12")),
        item(S("FileQuit"), S("&Quit"), S("Cmd+Q"), true, true, Kind::Quit),
    }});

    // The separator and Preferences near the end carry kinds of their own although they are listed
    // under Edit. The last row passes false for visible, so the item is built with its name and
    // can be found by it, but starts hidden.
    menus.append({S("EditMenu"), S("&Edit"), {
        item(S("EditUndo"), S("&Undo"), S("Cmd+Z"), true),
        separator(S("EditSeparator1")),
        item(S("EditCut"), S("Cu&t"), S("Cmd+X"), true),
        item(S("EditCopy"), S("&Copy"), S("Cmd+C"), true),
        item(S("EditPaste"), S("&Paste"), S("Cmd+V"), true),
        item(S("EditPasteandMatchStyle"), S("Paste and Match Style"), S("Cmd+Shift+Option+V"), false),
        toolItem(S("editcopyAsIcon"), S("Copy as Icon")),
        toolItem(S("editPasteIcon"), S("Paste Icon")),
        item(S("EditClear"), S("&Delete"), {}, true),
        separator(S("EditSeparator2")),
        item(S("EditSelectAll"), S("Select &All"), S("Cmd+A"), true),
        separator(S("UntitledSeparator2")),
        item(S("EditFind"), S("Find..."), S("Cmd+F"), true),
        item(S("EditFindNext"), S("Find Next"), S("Cmd+G"), true),
        separator(S("UntitledSeparator19")),
        documentItem(S("EditEditInfoplist"), S("Information Property List...")),
        documentItem(S("EditEditEntitlements"), S("Entitlements...")),
        documentItem(S("EditEditinheritedentitlements"), S("Inherited Entitlements...")),
        documentItem(S("EditDebuggingEntitlements"), S("Debugging Entitlements...")),
        separator(S("UntitledSeparator5")),
        documentItem(S("EditAdvancedOptions"), S("Advanced Options...")),
        separator(S("UntitledSeparator17")),
        separator(S("UntitledSeparator16")),
        separator(S("UntitledSeparator4"), app),
        item(S("EditPreferences"), S("Preferences"), S("Cmd+,"), true, true, Kind::Preferences),
        item(S("EditDumpHalvaneLightDatabase"), S("Dump Halvane Light Database..."), {}, true, false),
    }});

    menus.append({S("ViewMenu"), S("View"), {
        item(S("ViewNextTab"), S("Next Tab"), S("Cmd+]"), true),
        item(S("ViewPreviousTab"), S("Previous Tab"), S("Cmd+["), true),
        item(S("ViewMoveTabtoWindow"), S("Move Tab to Window"), {}, true),
        item(S("ViewMergeAllWindows"), S("Merge All Windows"), {}, true),
        separator(S("UntitledSeparator7")),
        item(S("ViewWrappingLog"), S("Current Wrapping Log"), {}, false),
        item(S("ViewLastWrappingSessionLog"), S("Previous Wrapping Log"), {}, false),
        item(S("ViewDebugLog"), S("Debug Log"), {}, false),
        separator(S("UntitledSeparator3")),
        item(S("ViewClearResults"), S("Clear Results"), {}, false),
        separator(S("UntitledSeparator13")),
        item(S("ViewNotarizationHistory"), S("Notarization History..."), {}, false),
        separator(S("UntitledSeparator9")),
        // No key equivalents: the help viewer takes Cmd+= and Cmd+- itself.
        toolItem(S("ViewZoomIn"), S("Zoom In")),
        toolItem(S("ViewZoomOut"), S("Zoom Out")),
        toolItem(S("ViewZoomto100"), S("Actual Size")),
        toolItem(S("viewIntheDock"), S("Show in Dock")),
    }});

    // Has no rows, so build() creates the title alone. The entry must still stay in the list:
    // without it Help would move from position 3 + 1 to 3, and the last build step would read past
    // the end.
    menus.append({S("WindowMenu"), S("Window"), {}});

    // The rows up to UntitledSeparator10 carry ApplicationMenu, separators included, and those
    // after it are plain Help items. A new application item belongs in the first group together
    // with a separator of the same kind. Hidden rows, such as HelpStartDetailedLogging, are
    // created like the others.
    menus.append({S("HelpMenu"), S("Help "), {
        item(S("HelpAboutAppname"), S("About App name"), {}, true, true, app),
        separator(S("UntitledSeparator6"), app),
        item(S("HelpCheckforUpdates"), S("Check for Updates..."), {}, true, true, app),
        separator(S("UntitledSeparator8"), app),
        item(S("HelpCodesigningDiagnostics"), S("Code Signing Diagnostics..."), {}, true, true, app),
        separator(S("UntitledSeparator10"), app),
        item(S("HelpContactTarnwellforsupportorFeedback"), templateStrings::kCaptionContactTarnwell(), {}, true),
        separator(S("UntitledSeparator14")),
        item(S("HelpWriteareviewofKestrix"),
             S("Write a review of Kestrix at ") + shell::settings::kReviewSiteName + S("..."), {}, true),
        item(S("HelpVisittheTarnwellWebsite"), S("Visit Tarnwell's Website..."), {}, true),
        item(S("HelpTryaPrereleaseversionofKestrix"), S("Try a Pre-release version of Kestrix"), {}, true, false),
        item(S("HelpJointheTarnwellmailinglist"), S("Stay up to Date..."), {}, true),
        item(S("HelpFollowTarnwellonSocialMedia"), S("Follow Tarnwell on ") + shell::settings::kSocialMediaName, {},
             true, false),
        item(S("HelpSpreadthewordaboutKestrix"), S("Spread the word about Kestrix..."), {}, true),
        separator(S("UntitledSeparator11")),
        item(S("HelpapplicationHelp"), S("applicationHelp"), {}, true),
        separator(S("UntitledSeparator15")),
        item(S("HelpStartDetailedLogging"), S("Start Detailed Logging..."), {}, true, false),
    }});
    return menus;
}

// The order of these calls is the order of the top-level menus, because each one appends to the
// bar.
MainMenuBar::MainMenuBar()
{
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
}

// Each step makes the whole table and uses one menu of it. The steps are meant to run once per
// bar: calling one again would append its menu a second time.
void MainMenuBar::Untitled0() { build(table().at(0)); }
void MainMenuBar::Untitled1() { build(table().at(1)); }
void MainMenuBar::Untitled2() { build(table().at(2)); }
void MainMenuBar::Untitled3() { build(table().at(3)); }
void MainMenuBar::Untitled4() { build(table().at(4)); }

void MainMenuBar::build(const Menu& menu)
{
    auto top = kx::ui::MenuItem::create(menu.caption);
    top->setName(menu.name);
    // Must come before the rows. They look their parent up in the bar by menu.name, and a row that
    // finds no parent is dropped without a message.
    append(top);
    for (const Row& row : menu.rows) {
        auto entry = kx::ui::MenuItem::create(row.caption);
        entry->setName(row.name);
        // An empty key means no key equivalent, so the setter is not called and the entry stays as
        // create() made it.
        if (!row.key.isEmpty())
            entry->setKeyboardShortcut(row.key);
        entry->setAutoEnable(row.autoEnable);
        entry->setOnlyWhereHandled(row.onlyWhereHandled);
        entry->setVisible(row.visible);
        // The properties are all set before the entry joins its parent, so the tree does not hold
        // a half-described item.
        entry->setKind(row.kind);
        // Found by the menu's name, as the tree is built.
        if (kx::ui::MenuItem* parent = Child(menu.name))
            parent->append(entry);
    }
}
