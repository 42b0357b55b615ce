// The managed menus: the Window menu's entries, keys and alternates with and
// without the sizing items, what validation enables with and without a
// document window, the window actions, Close All with a window that refuses,
// the recent items' selection (a moved file asks for itself), and the
// destructive and section-header looks. A screenshot shows the open menu.
#include "app/core/kit/ManagedMenus.h"
#include "app/core/kit/MenuLooks.h"
#include "app/core/kit/RecentDocuments.h"

#include "tests/app/core/kit/KitMenusFixture.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/menus/KeyboardShortcut.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSDocumentController.h"

#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using kx::ui::MenuItem;
using kx::ui::Window;
using kxtest::KitMenusTest;

using ManagedMenus = KitMenusTest;

// One expected row of the menu. Separators go through the same four comparisons as real items,
// written as the text "-" with an empty name and no keys, so a stray name or shortcut on a
// separator fails too.
struct WindowEntry {
    QString text;
    QString name;
    QKeySequence keys;
    bool alternate = false;
};

TEST_F(ManagedMenus, WindowMenuEntriesKeysAndAlternatesWithAndWithoutSizingItems)
{
    // The first four rows, Minimize to the first separator, belong to the sizing part. Without it
    // the test expects sized.mid(4): Bring All to Front and two separators, three rows out of
    // seven.
    const QList<WindowEntry> sized = {
        {"Minimize", "WindowMinimize", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"Zoom", "WindowZoom", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)},
        {"Center", "windowCenter", QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_M), true},
        {"-", "", {}},
        {"Bring All to Front", "WindowBringAllToFront", {}},
        {"-", "", {}},
        {"-", "", {}},
    };
    for (const bool sizing : {true, false}) {
        SCOPED_TRACE(sizing ? "with the sizing items" : "without them");
        const auto bar = kx::ui::MenuBar::create();
        MenuItem* windowMenu = bar->append(QStringLiteral("Window"));
        // The managed list is shared by both passes and may hold items from earlier menus, so the
        // test counts how far it grows instead of its total size.
        const qsizetype registeredBefore = Tarnkit::managedMenuItems().size();
        Tarnkit::makeWindowMenu(windowMenu, sizing);

        EXPECT_EQ(windowMenu->Name(), "WindowMenu");
        EXPECT_EQ(windowMenu->Text(), "Window");
        EXPECT_EQ(bar->windowsMenu(), windowMenu) << "the system lists the windows in it";
        const QList<WindowEntry> expected = sizing ? sized : sized.mid(4);
        // Fatal on purpose: the loop below indexes expected by the menu's own count and would run
        // past its end if the menu had extra rows.
        ASSERT_EQ(windowMenu->Count(), expected.size());
        for (int i = 0; i < windowMenu->Count(); ++i) {
            const MenuItem* item = windowMenu->Item(i);
            EXPECT_EQ(item->Text(), expected[i].text) << i;
            EXPECT_EQ(item->Name(), expected[i].name) << i;
            EXPECT_EQ(item->keySequence(), expected[i].keys) << i;
            EXPECT_EQ(item->isAlternate(), expected[i].alternate) << i;
            // Real items have automatic enabling off and both handlers attached, because their
            // enabled state comes from validation. Separators are exempt.
            if (!item->isSeparator()) {
                EXPECT_FALSE(item->AutoEnable()) << i;
                EXPECT_TRUE(item->Action.isAttached() && item->EnableMenu.isAttached()) << i;
            }
        }
        const qsizetype registered = Tarnkit::managedMenuItems().size() - registeredBefore;
        // Separators are not registered: seven rows give 4 managed items (Minimize, Zoom, Center,
        // Bring All to Front), three rows give 1.
        EXPECT_EQ(registered, sizing ? 4 : 1);
        // Bring All to Front is the third row from the end in both shapes, index 4 of 7 or index 0
        // of 3, and must be the item registered last.
        EXPECT_EQ(Tarnkit::managedMenuItems().last().get(), windowMenu->Item(expected.size() - 3));
    }
    EXPECT_THROW(Tarnkit::makeWindowMenu(nullptr, true), kx::NilObjectException);
    EXPECT_THROW(Tarnkit::makeCloseAll(nullptr), kx::NilObjectException);
}

// An alternate takes the place of the item before it while Option is held, and both keep their key
// equivalents at all times. The test opens the real menus under both modifier states, then sends
// the keys with no modifier state set.
TEST_F(ManagedMenus, OptionShowsCenterForZoomAndCloseAllForCloseAndTheirKeysWork)
{
    Tarnkit::makeWindowMenu(m_windowMenu, true);
    Tarnkit::makeCloseAll(m_closeAll);
    EXPECT_EQ(m_closeAll->Text(), "Close All");
    EXPECT_EQ(m_closeAll->Name(), "fileCloseAll");
    EXPECT_EQ(m_closeAll->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W));
    EXPECT_TRUE(m_closeAll->isAlternate());
    EXPECT_FALSE(m_closeAll->AutoEnable());
    EXPECT_EQ(m_file->indexOf(m_closeAll), 1) << "it keeps its place after Close";

    auto window = openWindow(QStringLiteral("Report.kx4"));
    // A fixed window list keeps the expected rows independent of what the fixture has open. Its
    // single entry lands after the last separator.
    kx::ui::MenuBar::setWindowListProvider([] {
        return QList<kx::ui::WindowListEntry>{{QStringLiteral("Report.kx4"), true, {}}};
    });
    struct Case {
        Qt::KeyboardModifiers modifiers;
        QStringList window;
        QStringList file;
    };
    // The row count is the same in both cases, since an alternate replaces a row and does not add
    // one: Center stands in for Zoom, and Close All for Close.
    const QList<Case> cases = {
        {Qt::NoModifier, {"Minimize", "Zoom", "-", "Bring All to Front", "-", "-", "Report.kx4"}, {"Close", "-", "Open Recent"}},
        {Qt::AltModifier, {"Minimize", "Center", "-", "Bring All to Front", "-", "-", "Report.kx4"}, {"Close All", "-", "Open Recent"}},
    };
    for (const Case& c : cases) {
        m_modifiers = c.modifiers;
        QMenu* menu = m_windowMenu->menu();
        menu->popup(QPoint(10, 10));
        EXPECT_EQ(shownTexts(menu), c.window);
        menu->hide();
        QMenu* file = m_file->menu();
        file->popup(QPoint(10, 10));
        EXPECT_EQ(shownTexts(file), c.file);
        file->hide();
    }
    // The alternates' keys work while they are hidden.
    m_modifiers = Qt::NoModifier;
    // This call merely looks the item up; performKeyEquivalent() below runs it. Testing both tells
    // a key that is not found from an action that does nothing.
    EXPECT_EQ(m_bar->itemForKeyEquivalent(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_M)),
              m_windowMenu->Child(QStringLiteral("windowCenter")));
    // A known left edge to move away from. The check asks just that it changed, so it does not
    // depend on the screen's size.
    window->setLeft(3);
    EXPECT_TRUE(m_bar->performKeyEquivalent(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_M)));
    EXPECT_NE(window->left(), 3) << "Center ran on the front document window";
}

// The cases build on one another and must stay in this order: windows opened by one are still
// there for the next, and the last alters the window that the third opened.
TEST_F(ManagedMenus, ValidationEnablesWindowItemsOnlyWithADocumentWindowAndRecentItemsAlways)
{
    const QString report = makeDocument(QStringLiteral("Report.kx4"));
    // The recent list is emptied before the menu is built and the report is added afterwards, so
    // the "recentItem" looked up below stems from that add.
    kx::ui::appkit::NSDocumentController::shared()->setRecentDocumentPaths({});
    Tarnkit::makeWindowMenu(m_windowMenu, true);
    Tarnkit::makeCloseAll(m_closeAll);
    Tarnkit::makeOpenRecent(m_openRecent);
    Tarnkit::NSDocumentAddToRecentItems(kxtest::TestDocument::make(report)->handle());

    const QStringList windowItems = {"WindowMinimize", "WindowZoom", "windowCenter", "WindowBringAllToFront", "fileCloseAll"};
    const QStringList recentItems = {"OpenRecentMenu", "recentItem", "clearRecentItems"};
    // Looks the item up afresh on each call, so no pointer is held while the menus change. A
    // missing item fails here by itself; otherwise its false would pass as "disabled" in the off
    // lists.
    auto enabled = [&](const QString& name) {
        MenuItem* item = m_bar->findByName(name);
        EXPECT_NE(item, nullptr) << name.toStdString();
        return item && item->Enabled();
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QStringList on;
        QStringList off;
    };
    // Declared outside the table because the third case fills it and the fourth uses it; the
    // lambdas hold it by reference.
    std::shared_ptr<Window> document;
    const QList<Case> cases = {
        {"no window", [] {}, recentItems, windowItems},
        {"only a preferences window", [&] { openWindow(QStringLiteral("Preferences"), Window::Type::ModelessDialog); },
         recentItems, windowItems},
        {"a document window", [&] { document = openWindow(QStringLiteral("Report.kx4")); },
         recentItems + windowItems, {}},
        {"a fixed-size document window without a minimise button",
         [&] {
             // With both abilities gone, Minimize and Zoom go off, while Center, Bring All to
             // Front and Close All stay on: these need a document window but neither of its
             // buttons.
             document->setResizeable(false);
             document->setMinimizeButton(false);
         },
         recentItems + QStringList{"windowCenter", "WindowBringAllToFront", "fileCloseAll"}, {"WindowMinimize", "WindowZoom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // Validation has to run after the windows are arranged, or the checks would read the state
        // left by the previous case.
        m_bar->updateEnabling();
        for (const QString& name : c.on)
            EXPECT_TRUE(enabled(name)) << name.toStdString();
        for (const QString& name : c.off)
            EXPECT_FALSE(enabled(name)) << name.toStdString();
    }
}

// The action answers false whether it did something or not, so the return value proves nothing
// about the effect. Each step therefore also looks at the windows themselves.
TEST_F(ManagedMenus, WindowActionsWorkOnTheFrontDocumentWindowAndSelectionAnswersFalse)
{
    Tarnkit::makeWindowMenu(m_windowMenu, true);
    auto back = openWindow(QStringLiteral("Back"));
    auto front = openWindow(QStringLiteral("Front"));
    // Opened last, the palette is frontmost, which makes "frontmost window" and "front document
    // window" two different windows. An action that simply took the frontmost would zoom the
    // palette and leave front alone.
    auto palette = openWindow(QStringLiteral("Palette"), Window::Type::Floating);
    ASSERT_EQ(Window::frontmost(), palette.get());
    // Runs the action directly, without opening the menu or validating it first. This is what lets
    // the later steps reach the action's own checks for items that validation would have disabled.
    auto choose = [&](const char* name) { return Tarnkit::managedMenuitemAction(*m_windowMenu->Child(QString::fromUtf8(name))); };

    EXPECT_FALSE(choose("WindowZoom"));
    EXPECT_TRUE(front->isZoomed()) << "the palette is no document window";
    EXPECT_FALSE(back->isZoomed());
    // Puts the window at the left edge, so centring has to move it right: on a screen 1000 wide, a
    // window 400 wide would end up at 300.
    front->setBounds(0, 40, 400, 300);
    EXPECT_FALSE(choose("windowCenter"));
    EXPECT_GT(front->left(), 0);
    EXPECT_FALSE(choose("WindowMinimize"));
    EXPECT_TRUE(front->isMinimized());
    // Taken while front is minimised. The list must therefore hold minimised windows too, and in
    // the same place, for the comparison after the restore to match.
    const QList<Window*> order = Window::windowsFrontToBack();
    EXPECT_FALSE(choose("WindowBringAllToFront"));
    EXPECT_EQ(Window::windowsFrontToBack(), order) << "their order is kept";
    EXPECT_FALSE(front->isMinimized()) << "a minimised window comes back too";

    // Without the buttons nothing happens; unknown names do nothing either.
    back->setResizeable(false);
    back->setMinimizeButton(false);
    // With front and palette closed, back is the one document window left, so the next choices
    // land on it and can be refused just because its buttons are off.
    front->Close();
    palette->Close();
    EXPECT_FALSE(choose("WindowZoom"));
    EXPECT_FALSE(choose("WindowMinimize"));
    EXPECT_FALSE(back->isZoomed());
    EXPECT_FALSE(back->isMinimized());
    const auto stranger = MenuItem::create(QStringLiteral("Stranger"));
    stranger->setName(QStringLiteral("SomethingElse"));
    EXPECT_FALSE(Tarnkit::managedMenuitemAction(*stranger));
}

// A handler that returns true refuses the close. The refusal comes from the middle window so that
// the test sees both sides: windows asked before it and after it still close.
TEST_F(ManagedMenus, CloseAllAsksBackmostFirstAndLeavesTheWindowThatRefuses)
{
    Tarnkit::makeCloseAll(m_closeAll);
    QStringList asked;
    auto first = openWindow(QStringLiteral("First"));
    auto middle = openWindow(QStringLiteral("Middle"));
    auto last = openWindow(QStringLiteral("Last"));
    for (const auto& window : {first, middle, last}) {
        window->CancelClose.attach([&asked, raw = window.get(), middle](Window&, bool) {
            asked.append(raw->title());
            return raw == middle.get();
        });
    }
    EXPECT_FALSE(Tarnkit::managedMenuitemAction(*m_closeAll));
    // Windows opened later lie in front, so First is the backmost. Last is still asked after
    // Middle has refused; one refusal does not end the round.
    EXPECT_EQ(asked, (QStringList{"First", "Middle", "Last"})) << "backmost first, each once";
    EXPECT_EQ(Window::windowsFrontToBack(), (QList<Window*>{middle.get()}));
}

TEST_F(ManagedMenus, ARecentItemOpensItsFileAndAMovedOneIsAskedFor)
{
    const QString report = makeDocument(QStringLiteral("Report.kx4"));
    const QString found = makeDocument(QStringLiteral("Found.kx4"));
    // Set before the menu is built, so that its item 0 is the entry for this file.
    kx::ui::appkit::NSDocumentController::shared()->setRecentDocumentPaths({report});
    Tarnkit::makeOpenRecent(m_openRecent);
    MenuItem* entry = m_openRecent->Item(0);
    ASSERT_EQ(entry->Name(), "recentItem");

    EXPECT_FALSE(Tarnkit::managedMenuitemAction(*entry));
    EXPECT_EQ(m_opened, (QStringList{report}));
    EXPECT_TRUE(interaction().questions().isEmpty());

    // Moved away: the open panel asks for it in its old folder.
    ASSERT_TRUE(QFile::remove(report));
    m_opened.clear();
    // The answer is scripted before the action runs, because the panel is asked and answered
    // inside that call.
    interaction().choose({found});
    EXPECT_FALSE(Tarnkit::managedMenuitemAction(*entry));
    ASSERT_EQ(interaction().questions().size(), 1);
    const auto& question = interaction().questions().first();
    EXPECT_EQ(question.kind, kxtest::ScriptedInteraction::Question::Kind::OpenPanel);
    // The message shows the bare file name while the panel starts in the folder the path pointed
    // to. No type filter is set, so a replacement of another type can be picked.
    EXPECT_EQ(question.openPanel.message, "Unable to find the file \"Report.kx4\".");
    EXPECT_EQ(question.openPanel.directory, m_sandbox.home() + "/Documents");
    EXPECT_TRUE(question.openPanel.allowedFileTypes.isEmpty());
    EXPECT_EQ(m_opened, (QStringList{found}));
    // The tag holds the path, and picking Found.kx4 does not rewrite it. That is why the next
    // choice of the same entry looks for the missing report and asks again.
    EXPECT_EQ(entry->Tag().toString(), report) << "the entry stays as it was";

    // Cancelled: nothing opens, nothing is said.
    m_opened.clear();
    // The second question is the panel itself. Cancelling must add no dialog after it, so the
    // dialogs list stays empty.
    interaction().cancelPanel();
    EXPECT_FALSE(Tarnkit::managedMenuitemAction(*entry));
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_EQ(interaction().questions().size(), 2);
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

TEST_F(ManagedMenus, DestructiveAndSectionHeaderLooksAndTheItemHelpers)
{
    MenuItem* trash = m_file->append(QStringLiteral("Move to Trash"));
    MenuItem* plain = m_file->append(QStringLiteral("Delete"));
    EXPECT_EQ(Tarnkit::lastItem(m_file), plain);
    // Solid black, so that a red pixel later can come from nothing but the tint. It is set before
    // the item is marked, since marking recolours the image the item carries at that moment.
    QImage dot(16, 16, QImage::Format_ARGB32);
    dot.fill(Qt::black);
    trash->setImage(dot);
    Tarnkit::helpTag(trash, QStringLiteral("Moves the project to the Trash"));
    EXPECT_EQ(trash->toolTip(), "Moves the project to the Trash");

    Tarnkit::markAsDestructive(trash);
    Tarnkit::markAsDestructive(plain);
    const QColor red = Tarnkit::destructiveColor();
    EXPECT_EQ(red, kx::ui::appkit::NSColor::named(QStringLiteral("systemRedColor"))->resolved()) << "the light appearance";
    for (MenuItem* item : {trash, plain}) {
        EXPECT_EQ(item->titleColor(), red);
        EXPECT_EQ(item->titleFont().pixelSize(), Tarnkit::standardMenuFontSize());
    }
    EXPECT_TRUE(plain->image().isNull()) << "no image, only the title changes";
    const QImage tinted = trash->image().pixmap(16, 16).toImage();
    // The middle pixel keeps clear of the image's edges, and rgb() leaves transparency out of the
    // comparison.
    EXPECT_EQ(tinted.pixelColor(8, 8).rgb(), red.rgb()) << "the image is tinted with the same red";

    MenuItem* header = m_file->append(QStringLiteral("Recent Projects"));
    Tarnkit::NSMenuItem_markAsSectionHeader(header->handle(), 12);
    EXPECT_FALSE(header->Enabled());
    EXPECT_EQ(header->titleFont().pixelSize(), 12);
    EXPECT_FALSE(header->titleColor().isValid()) << "no colour of its own";

    Tarnkit::NSImage(header, 0);
    EXPECT_TRUE(header->image().isNull());
    // The helpers treat "nothing" in two ways: a null item pointer throws, while a zero native
    // handle is ignored like a message to nil.
    EXPECT_THROW(Tarnkit::lastItem(nullptr), kx::NilObjectException);
    EXPECT_NO_THROW(Tarnkit::NSMenuItem_markAsDestructive(0, 0)) << "a message to none does nothing";
}

TEST_F(ManagedMenus, ScreenshotOfAWindowWithTheWindowMenuOpen)
{
    Tarnkit::makeWindowMenu(m_windowMenu, true);
    Tarnkit::makeCloseAll(m_closeAll);
    auto window = openWindow(QStringLiteral("Report.kx4"));
    openWindow(QStringLiteral("Notarization History"));
    window->widget()->raise();
    m_bar->updateEnabling();
    // value(0) gives a null pointer when the bar has no view, which the check below reports;
    // indexing an empty list would crash.
    QMenuBar* view = m_bar->views().value(0);
    ASSERT_NE(view, nullptr);
    QWidget* host = view->window();
    QMenu* menu = m_windowMenu->menu();
    menu->popup(host->mapToGlobal(view->actionGeometry(m_windowMenu->action()).bottomLeft()));
    ASSERT_TRUE(menu->isVisible());
    const QImage windowImage = screenshot(host, QStringLiteral("kit-window-menu-window"));
    const QImage menuImage = screenshot(menu, QStringLiteral("kit-window-menu"));
    EXPECT_TRUE(hasContent(windowImage));
    EXPECT_TRUE(hasContent(menuImage));
    QStringList shown = shownTexts(menu);
    // The comparison stops after the six fixed rows. The window titles that follow are looked for
    // in any order, so the test does not depend on how the list is sorted.
    EXPECT_EQ(shown.mid(0, 6), (QStringList{"Minimize", "Zoom", "-", "Bring All to Front", "-", "-"}));
    EXPECT_TRUE(shown.contains("Report.kx4") && shown.contains("Notarization History")) << shown.join(", ").toStdString();

    // The menu is a window of its own and is missing from the host's picture, so the scene is put
    // together by hand. With the host at (100, 100) and the menu at (150, 122), the menu is drawn
    // at (50, 22).
    QImage scene = windowImage.convertToFormat(QImage::Format_ARGB32);
    {
        // The inner block ends the painter before the image is saved below.
        QPainter p(&scene);
        p.drawImage(menu->pos() - host->pos(), menuImage);
    }
    // The combined picture is written just when the variable names a folder.
    if (const QString folder = qEnvironmentVariable("KX_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        scene.save(QDir(folder).filePath(QStringLiteral("kit-window-menu-open.png")));
    }
    menu->hide();
}

} // namespace
