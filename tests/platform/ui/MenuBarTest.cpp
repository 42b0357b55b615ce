/*
 * Exercises one menu bar model shared by several windows: which items come on, who handles a
 * chosen item or a key, and how the Qt menus mirror the model. The cases build their bar with
 * makeBar and script fake responders for the focused control, the window and the application,
 * asked in that order. Their questions land in one shared log, so a comparison covers both who was
 * asked and in what order. The log keeps growing through a case, so it has to be cleared, or
 * counted from an earlier value, before a later step is compared. Enabling starts afresh at every
 * pass, while captions and visibility stay as last set.
 */
#include "platform/ui/menus/MenuBar.h"

#include "platform/ui/menus/MenuHost.h"
#include "tests/platform/ui/MenuTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using kx::ui::MenuBar;
using kx::ui::MenuItem;
using kxtest::MenuTest;

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. An unknown name is
// reported with its text and null still comes back, so callers that go straight on to a member
// must pass names the bar holds.
MenuItem* item(MenuBar& bar, const char* name)
{
    MenuItem* found = bar.findByName(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Gives the entries a person would see, in menu order. Hidden actions are skipped, a separator
// becomes "-", and the caption is cut at the first tab because the key text follows it: "New",
// tab, key text gives "New". Ampersands stay in.
QStringList shownTexts(QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions()) {
        if (action->isVisible())
            out.append(action->isSeparator() ? QStringLiteral("-") : action->text().section(QLatin1Char('\t'), 0, 0));
    }
    return out;
}

TEST_F(MenuTest, AutomaticItemsFollowHandlersOthersWaitForEnableMenuItems)
{
    auto bar = makeBar();
    bar->updateEnabling();
    // Nobody handles anything: automatic items and the rest alike are off;
    // menus themselves stay on.
    for (const char* name : {"FileNew", "FileClose", "EditCopy", "FileSave", "fileCloseAll"})
        EXPECT_FALSE(item(*bar, name)->Enabled()) << name;
    EXPECT_TRUE(item(*bar, "FileMenu")->Enabled());
    // The log holds exactly one pass here. Asking a responder whether it handles a name is not
    // logged, so the automatic items leave no trace between these entries.
    EXPECT_EQ(log, (QStringList{"control:enable", "window:enable", "app:enable"})) << "focused control, then window, then application";

    // A handler anywhere in the chain enables an automatic item, whatever
    // the letter case it was registered in; an item's own Action does too.
    application.handle(QStringLiteral("filenew"), true);
    window.handle(QStringLiteral("FILECLOSE"), true);
    control.handle(QStringLiteral("EditCopy"), true);
    window.handle(QStringLiteral("FileSave"), true); // not automatic: a handler is not enough
    // No responder handles EditSelectAll, so this attached handler is the only thing that can turn
    // the item on in the next pass.
    item(*bar, "EditSelectAll")->Action.attach([](MenuItem&) { return true; });
    bar->updateEnabling();
    for (const char* name : {"FileNew", "FileClose", "EditCopy", "EditSelectAll"})
        EXPECT_TRUE(item(*bar, name)->Enabled()) << name;
    EXPECT_FALSE(item(*bar, "FileSave")->Enabled());
    EXPECT_TRUE(item(*bar, "FileClose")->action()->isEnabled()) << "the views follow the model";

    // The window enables its item and recaptions it; the application, asked
    // after the window, shows a hidden item. Both stick until changed.
    window.enable = [&] {
        // FileSave is not automatic and each pass starts it disabled, so this hook has to enable
        // it again every time. The caption is different: once set, it lasts.
        item(*bar, "FileSave")->setEnabled(true);
        item(*bar, "FileSave")->setText(QStringLiteral("Save Document"));
    };
    // The check sits inside the hook because the order of the two hooks can only be seen during
    // the pass. After the pass both changes would be there in either order.
    application.enable = [&] {
        EXPECT_TRUE(item(*bar, "FileSave")->Enabled()) << "the window runs before the application";
        item(*bar, "HelpStartDetailedLogging")->setVisible(true);
    };
    bar->updateEnabling();
    EXPECT_TRUE(item(*bar, "FileSave")->Enabled());
    // The action's text also carries the key after a tab, so only the part before the tab is
    // compared.
    EXPECT_EQ(item(*bar, "FileSave")->action()->text().section(QLatin1Char('\t'), 0, 0), QStringLiteral("Save Document"));
    EXPECT_TRUE(item(*bar, "HelpStartDetailedLogging")->action()->isVisible());

    // With no window in front its items fall back to disabled.
    windowFront = false;
    // Both hooks go, so nothing but the responders' handlers can enable an item in the next pass.
    // FileClose has its handler in the window, which has left the chain, while FileNew has its
    // handler in the application, which the chain holds in any state.
    window.enable = nullptr;
    application.enable = nullptr;
    bar->updateEnabling();
    EXPECT_FALSE(item(*bar, "FileSave")->Enabled());
    EXPECT_FALSE(item(*bar, "FileClose")->Enabled());
    EXPECT_TRUE(item(*bar, "FileNew")->Enabled());
}

// The item used here is not automatic and has no responder behind it, so its own EnableMenu event
// alone decides whether it is on.
TEST_F(MenuTest, EnableMenuEventOfAnItemRunsAtEveryPass)
{
    auto bar = makeBar();
    MenuItem* closeAll = item(*bar, "fileCloseAll");
    bool documentOpen = false;
    // The handler only ever switches the item on. Going back to disabled relies on the pass
    // resetting the item first, which the last check below confirms. The flag is captured by
    // reference, so changing it later affects the next pass without attaching again.
    closeAll->EnableMenu.attach([&](MenuItem& self) {
        if (documentOpen)
            self.setEnabled(true);
    });
    bar->updateEnabling();
    EXPECT_FALSE(closeAll->Enabled());
    documentOpen = true;
    bar->updateEnabling();
    EXPECT_TRUE(closeAll->Enabled());
    closeAll->EnableMenu.detach();
    bar->updateEnabling();
    EXPECT_FALSE(closeAll->Enabled()) << "detached at run time: nothing enables it any more";
}

// Runs one table of answers through the dispatcher. In the second row the control answers false
// and the window true, so two questions are logged, the application is not asked and the result is
// handled.
TEST_F(MenuTest, DispatchFallsThroughUntilOneAnswersTrue)
{
    auto bar = makeBar();
    MenuItem* copy = item(*bar, "EditCopy");
    struct Case {
        const char* what;
        bool item, control, window, app;   // each one's answer (item: attached)
        // The exact log expected for the row. It stays empty when the item's own handler answers
        // true, because the responders are then left out.
        QStringList asked;
        bool handled;
    };
    const Case cases[] = {
        {"control takes it", false, true, true, true, {"control:EditCopy"}, true},
        {"a false answer falls through", false, false, true, true, {"control:EditCopy", "window:EditCopy"}, true},
        {"down to the application", false, false, false, true, {"control:EditCopy", "window:EditCopy", "app:EditCopy"}, true},
        {"nobody", false, false, false, false, {"control:EditCopy", "window:EditCopy", "app:EditCopy"}, false},
        {"the item's own handler first", true, true, true, true, {}, true},
    };
    for (const Case& c : cases) {
        log.clear();
        // The handlers are registered again for every row, under differing letter case. The rows
        // count on the new answer replacing the old one: the control answers true in the first row
        // and false in the second.
        control.handle(QStringLiteral("editcopy"), c.control);
        window.handle(QStringLiteral("EDITCOPY"), c.window);
        application.handle(QStringLiteral("EditCopy"), c.app);
        // Detaching comes first because attaching to an event that already has a handler throws.
        copy->Action.detach();
        if (c.item)
            copy->Action.attach([](MenuItem&) { return true; });
        EXPECT_EQ(kx::ui::dispatchMenuCommand(*copy), c.handled) << c.what;
        EXPECT_EQ(log, c.asked) << c.what;
    }
    // A responder without a handler of that name is passed over.
    log.clear();
    // The last row left a handler on the item. It would take the command before any responder was
    // reached, so it has to go.
    copy->Action.detach();
    control.handlers.remove(QStringLiteral("EditCopy"));
    window.handle(QStringLiteral("EditCopy"), true);
    item(*bar, "EditCopy")->action()->trigger(); // chosen with the mouse
    // The control has no entry because it is not asked about a name it does not handle. The
    // application has none because the window answered true. Triggering the action therefore takes
    // the same route as calling the dispatcher.
    EXPECT_EQ(log, (QStringList{"window:EditCopy"}));
}

// Sends real key events to a focused text field, so the field can show which keys the bar took and
// which it let through.
TEST_F(MenuTest, KeyEquivalentsInAWindowEnableFirstAndPassUnwantedKeysOn)
{
    auto bar = makeBar();
    QMainWindow host;
    auto* field = new QLineEdit(&host);
    host.setCentralWidget(field);
    QMenuBar* view = kx::ui::attachMenuBar(&host, *bar);
    ASSERT_EQ(host.menuBar(), view);
    EXPECT_EQ(kx::ui::menuBarOf(&host), bar.get());
    host.show();
    // The key clicks below go to this field, and the bar must catch its keys on the way there.
    field->setFocus();

    // FileSave is off until the window's enabling turns it on: the key works
    // because enabling runs before it is matched.
    window.handle(QStringLiteral("FileSave"), true);
    window.enable = [&] { item(*bar, "FileSave")->setEnabled(true); };
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    // The order of the log is the point: a full enabling pass, then the command. The control is
    // not asked for FileSave because it has no handler of that name.
    EXPECT_EQ(log, (QStringList{"control:enable", "window:enable", "app:enable", "window:FileSave"}));

    // A key whose item nobody can handle reaches the focused widget.
    log.clear();
    field->setText(QStringLiteral("hello"));
    // Clears any selection, so that a selection found after the key click can only come from the
    // field acting on the key.
    field->deselect();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello")) << "Select All is disabled, so the field selects itself";
    EXPECT_FALSE(log.contains(QStringLiteral("window:EditSelectAll")));

    // A hidden alternate's key works; a hidden item's does not.
    int closedAll = 0;
    // Close All is not automatic, so its Action alone would leave it disabled and its key would be
    // passed on. This event enables it in the pass that runs before the key is matched.
    item(*bar, "fileCloseAll")->EnableMenu.attach([](MenuItem& self) { self.setEnabled(true); });
    item(*bar, "fileCloseAll")->Action.attach([&](MenuItem&) {
        ++closedAll;
        return true;
    });
    // The item is hidden because it is an alternate and Option is up, not because it was made
    // invisible. That difference decides whether its key works.
    ASSERT_FALSE(item(*bar, "fileCloseAll")->action()->isVisible());
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(closedAll, 1);
    int logged = 0;
    item(*bar, "HelpStartDetailedLogging")->Action.attach([&](MenuItem&) {
        ++logged;
        return true;
    });
    // The item is automatic and now has its own Action, so it can be enabled. Only the
    // invisibility that makeBar gave it keeps the key from working.
    QTest::keyClick(field, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(logged, 0);
    item(*bar, "HelpStartDetailedLogging")->setVisible(true);
    QTest::keyClick(field, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(logged, 1);

    // Once detached the window's keys no longer reach the bar.
    kx::ui::detachMenuBar(&host);
    // QMainWindow::menuBar creates an empty bar when none is set, so the call is valid after
    // detaching and must find no actions.
    EXPECT_EQ(host.menuBar()->actions().size(), 0);
    // The same key raised the count to 1 before, so an unchanged count shows that the link to the
    // bar is gone.
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(closedAll, 1);
}

TEST_F(MenuTest, EveryWindowShowsTheSameModelWithAnApplicationMenuFirst)
{
    auto bar = makeBar();
    QMainWindow first;
    QWidget second; // a window that is not a main window gets it in its layout
    new QVBoxLayout(&second);
    QMenuBar* a = kx::ui::attachMenuBar(&first, *bar);
    QMenuBar* b = kx::ui::attachMenuBar(&second, *bar);
    // Every window gets its own QMenuBar, since a widget can have only one parent. What the bars
    // share is the actions inside them.
    ASSERT_NE(a, b);
    EXPECT_EQ(second.layout()->menuBar(), b);
    for (QMenuBar* view : {a, b}) {
        const QList<QAction*> tops = view->actions();
        // The application menu comes first, then File, Edit and Help, which makes four. The check
        // is an ASSERT because the fixed indexes below would otherwise run past the end.
        ASSERT_EQ(tops.size(), 4);
        EXPECT_EQ(tops.at(0)->menu(), bar->applicationMenu());
        EXPECT_EQ(tops.at(1), item(*bar, "FileMenu")->action());
        EXPECT_EQ(tops.at(3)->text(), QStringLiteral("Help ")) << "captions byte for byte";
    }
    // The special kinds leave their menus for the application menu: its own
    // items, then Preferences, then Quit.
    EXPECT_EQ(shownTexts(item(*bar, "FileMenu")->menu()), (QStringList{"New", "Save", "Close", "-"}));
    EXPECT_FALSE(shownTexts(item(*bar, "EditMenu")->menu()).contains(QStringLiteral("Preferences")));
    // Hidden actions are not filtered out here, so the list shows everything the application menu
    // holds.
    QStringList application;
    for (const QAction* action : bar->applicationMenu()->actions())
        application.append(action->isSeparator() ? QStringLiteral("-") : action->text().section(QLatin1Char('\t'), 0, 0));
    // The entries come from three menus: About from Help, Preferences from Edit and Quit from
    // File. The mnemonic in "&Quit" is kept because the raw text is read.
    EXPECT_EQ(application, (QStringList{"About Kestrix", "Preferences", "-", "&Quit"}));

    // One change shows in both windows.
    item(*bar, "FileNew")->setText(QStringLiteral("New Project"));
    // Index 1 is the File menu, as index 0 holds the application menu.
    EXPECT_EQ(a->actions().at(1)->menu()->actions().at(0)->text().section(QLatin1Char('\t'), 0, 0), QStringLiteral("New Project"));
    // Both windows hold the very same QAction, which is why a single change to the model is
    // enough.
    EXPECT_EQ(b->actions().at(1)->menu()->actions().at(0), a->actions().at(1)->menu()->actions().at(0));
    // A menu added later reaches every view, even one built before it was
    // put in the bar, and its special items still go to the application
    // menu; an empty menu is enabled all the same.
    auto view = MenuItem::create(QStringLiteral("View"));
    view->setName(QStringLiteral("ViewMenu"));
    addItem(view.get(), "ViewNextTab", "Next Tab", "Cmd+]", true);
    addItem(view.get(), "ViewSettings", "Settings", "", true)->setKind(MenuItem::Kind::Preferences);
    EXPECT_EQ(shownTexts(view->menu()), (QStringList{"Next Tab", "Settings"})) << "outside a bar every item shows";
    // Joining the bar is what moves Settings out: the same menu showed two entries just before and
    // shows one after.
    bar->append(view);
    EXPECT_EQ(shownTexts(view->menu()), (QStringList{"Next Tab"}));
    EXPECT_TRUE(bar->applicationMenu()->actions().contains(item(*bar, "ViewSettings")->action()));
    EXPECT_EQ(a->actions().size(), 5);
    EXPECT_EQ(b->actions().size(), 5);
    bar->append(QStringLiteral("Window"))->setName(QStringLiteral("WindowMenu"));
    bar->updateEnabling();
    EXPECT_TRUE(item(*bar, "WindowMenu")->Enabled());
    // The order is now application menu, File, Edit, Help, View, Window, so the new menu has index
    // 5.
    EXPECT_TRUE(a->actions().at(5)->isEnabled());
    // Taken out of the bar, a menu shows all its items again.
    std::shared_ptr<MenuItem> taken = bar->remove(item(*bar, "ViewMenu"));
    EXPECT_EQ(shownTexts(taken->menu()), (QStringList{"Next Tab", "Settings"}));
    // Item counts the model's children whether or not they are shown in the menu, so index 1 is
    // Settings. The returned shared pointer keeps the menu alive after the bar has let go of it.
    EXPECT_FALSE(bar->applicationMenu()->actions().contains(taken->Item(1)->action()));
}

// Covers both ways Option can be noticed: a key event while the menu is open, and the modifier
// source when it opens.
TEST_F(MenuTest, OptionSwapsAlternatesInAnOpenMenu)
{
    auto bar = makeBar();
    QMainWindow host;
    kx::ui::attachMenuBar(&host, *bar);
    host.show();
    QMenu* file = item(*bar, "FileMenu")->menu();
    // Earlier steps may have run enabling passes of their own, so the test compares the increase
    // rather than a fixed number.
    const int before = int(log.count(QStringLiteral("window:enable")));
    // popup returns at once, unlike exec, so the test can go on sending keys to the open menu.
    file->popup(host.mapToGlobal(QPoint(0, 20)));
    ASSERT_TRUE(file->isVisible());
    EXPECT_EQ(log.count(QStringLiteral("window:enable")), before + 1) << "enabling runs as the menu opens";
    EXPECT_EQ(shownTexts(file), (QStringList{"New", "Save", "Close", "-"}));

    // The fixture's modifiers still say that nothing is held, so the swap can only come from this
    // key event.
    QTest::keyPress(file, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(file->isVisible()) << "Alt does not close the menu";
    EXPECT_EQ(shownTexts(file), (QStringList{"New", "Save", "Close All", "-"}));
    QTest::keyRelease(file, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(shownTexts(file), (QStringList{"New", "Save", "Close", "-"}));
    file->hide();

    // Opened with Option already down, the alternate shows at once; a hidden
    // alternate never shows.
    modifiers = Qt::AltModifier;
    // No key event is sent this time. The alternate shows because the modifier source now reports
    // Alt when the menu opens.
    file->popup(host.mapToGlobal(QPoint(0, 20)));
    EXPECT_EQ(shownTexts(file), (QStringList{"New", "Save", "Close All", "-"}));
    file->hide();
    item(*bar, "fileCloseAll")->setVisible(false);
    file->popup(host.mapToGlobal(QPoint(0, 20)));
    EXPECT_EQ(shownTexts(file), (QStringList{"New", "Save", "Close", "-"})) << "a hidden alternate leaves its item in place";
    file->hide();
}

// Checks the window list in three stages: from a provider, after the provider changes, and with no
// provider at all.
TEST_F(MenuTest, WindowsMenuListsOpenWindowsAfterItsOwnItems)
{
    auto bar = makeBar();
    MenuItem* windows = bar->append(QStringLiteral("Window"));
    windows->setName(QStringLiteral("WindowMenu"));
    addItem(windows, "WindowMinimize", "Minimize", "command-M", false);
    addItem(windows, "WindowBringAllToFront", "Bring All to Front", "", false);
    windows->append(QStringLiteral("-"));
    windows->append(QStringLiteral("-"));
    bar->setWindowsMenu(windows);
    EXPECT_EQ(bar->windowsMenu(), windows);

    QStringList activated;
    // The provider is static and so holds for every bar. It captures a local list by reference,
    // and the fixture's TearDown removes it so that it does not outlast the test.
    MenuBar::setWindowListProvider([&] {
        return QList<kx::ui::WindowListEntry>{
            {QStringLiteral("Report.kx4"), true, [&] { activated.append(QStringLiteral("Report")); }},
            {QStringLiteral("Notarization History"), false, [&] { activated.append(QStringLiteral("History")); }},
        };
    });
    QMenu* menu = windows->menu();
    // Emitting the signal fills the list as an opening would, without putting a popup on the
    // screen.
    Q_EMIT menu->aboutToShow();
    QStringList shown = shownTexts(menu);
    EXPECT_EQ(shown, (QStringList{"Minimize", "Bring All to Front", "-", "-", "Report.kx4", "Notarization History"}));
    // The menu's own four entries take indexes 0 to 3, separators included, so the windows start
    // at 4.
    const QList<QAction*> actions = menu->actions();
    EXPECT_TRUE(actions.at(4)->isChecked()) << "the frontmost window is checked";
    EXPECT_FALSE(actions.at(5)->isChecked());
    actions.at(5)->trigger();
    EXPECT_EQ(activated, (QStringList{"History"}));

    // Opening again lists the windows afresh, not twice.
    MenuBar::setWindowListProvider([] { return QList<kx::ui::WindowListEntry>{{QStringLiteral("Only"), true, {}}}; });
    Q_EMIT menu->aboutToShow();
    // Five entries, four own and one window. Had the old list been kept, there would be seven.
    EXPECT_EQ(shownTexts(menu), (QStringList{"Minimize", "Bring All to Front", "-", "-", "Only"}));

    // Without a provider: the windows that show this bar, by title.
    MenuBar::setWindowListProvider({});
    QMainWindow one;
    QMainWindow two;
    one.setWindowTitle(QStringLiteral("First"));
    two.setWindowTitle(QStringLiteral("Second"));
    kx::ui::attachMenuBar(&one, *bar);
    kx::ui::attachMenuBar(&two, *bar);
    one.show();
    two.show();
    Q_EMIT menu->aboutToShow();
    shown = shownTexts(menu);
    // The order of the two windows is left open; only their presence is checked.
    EXPECT_TRUE(shown.contains(QStringLiteral("First")) && shown.contains(QStringLiteral("Second"))) << shown.join(u',').toStdString();
    // Four own entries and two windows make six, so the provider's earlier "Only" entry must be
    // gone.
    EXPECT_EQ(shown.size(), 6);
}

TEST_F(MenuTest, ScreenshotOfAWindowWithItsBarAndAnOpenMenu)
{
    auto bar = makeBar();
    window.handle(QStringLiteral("FileClose"), true);
    application.handle(QStringLiteral("FileNew"), true);
    window.enable = [&] { item(*bar, "FileSave")->setEnabled(true); };
    item(*bar, "FileNew")->setToolTip(QStringLiteral("A new project"));
    item(*bar, "FileSave")->setChecked(true);
    // The File menu holds New, Save, Close, Close All and the separator at 0 to 4. Inserting at 4
    // puts the new item just before the separator.
    MenuItem* trash = item(*bar, "FileMenu")->insert(4, MenuItem::create(QStringLiteral("Move to Trash")));
    trash->setTitleColor(QColor(215, 0, 21));
    trash->Action.attach([](MenuItem&) { return true; });
    QImage dot(16, 16, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed on, as a QImage should not
        // be used elsewhere while it is being painted.
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(215, 0, 21));
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 12, 12);
    }
    trash->setImage(dot);
    QMainWindow host;
    host.setWindowTitle(QStringLiteral("Report.kx4"));
    host.setCentralWidget(new QLineEdit(QStringLiteral("Document content")));
    host.resize(520, 320);
    kx::ui::attachMenuBar(&host, *bar);
    host.show();

    QMenu* file = item(*bar, "FileMenu")->menu();
    // Takes the lower left corner of the File title, at index 1 behind the application menu, and
    // turns it into screen coordinates, because popup expects those.
    const QPoint at = host.mapToGlobal(host.menuBar()->actionGeometry(host.menuBar()->actions().at(1)).bottomLeft());
    file->popup(at);
    ASSERT_TRUE(file->isVisible());
    const QImage windowImage = screenshot(&host, QStringLiteral("menus-window"));
    const QImage menuImage = screenshot(file, QStringLiteral("menus-file-menu"));
    EXPECT_TRUE(hasContent(windowImage));
    EXPECT_TRUE(hasContent(menuImage));
    EXPECT_EQ(windowImage.size(), QSize(520, 320));

    // The window with the menu open over it, as a person sees it.
    QImage scene = windowImage.convertToFormat(QImage::Format_ARGB32);
    {
        QPainter p(&scene);
        // Both widgets are top-level, so their positions are screen coordinates and the difference
        // is the menu's place within the window picture.
        p.drawImage(file->pos() - host.pos(), menuImage);
    }
    // The combined picture is saved only when the variable names a folder. An ordinary run skips
    // this block.
    if (const QString folder = qEnvironmentVariable("KX_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        scene.save(QDir(folder).filePath(QStringLiteral("menus-window-with-open-menu.png")));
    }
    file->hide();
}

} // namespace
