// The content list: which rows an action takes (selectedRowIDs) and the
// order removals go in, the owner's veto, the Delete key, the Edit menu, the
// context menus a contextual click builds (with the menu bar's Edit items),
// clicks on the icon column, and the icons' pixels at 1 and 2 pixels per point.
#include "app/controls/small/TWListboxAquaContentList.h"

#include "app/core/appkit/RadoListBoxHacker.h"
#include "app/core/services/NotificationCenter.h"

#include "tests/app/controls/ControlsKit.h"
#include "tests/support/GuiFixture.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/core/ManualClock.h"
#include "platform/core/SystemLog.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kx::ui::MenuItem;
using List = TWListboxAquaContentList;

class ContentListTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::Clock::install(&m_clock);
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        RadoListBoxHacker::hack();
        kxtest::startKitAt(m_sandbox, QStringLiteral("14.5"));
        m_bus = twNotificationCenter::installBus();
        m_app = std::make_unique<kx::ui::Application>();
        // The menu bar's Edit items, found by name.
        m_bar = kx::ui::MenuBar::create();
        MenuItem* edit = m_bar->append(QStringLiteral("&Edit"));
        for (const auto& [name, caption] : {std::pair{"EditCut", "Cu&t"}, {"EditCopy", "&Copy"}, {"EditPaste", "&Paste"}})
            edit->append(QString::fromLatin1(caption))->setName(QString::fromLatin1(name));
        m_app->setMenuBar(m_bar);
        kx::SystemLog::setSink([this](const QString& line) { m_log << line; });

        m_window = std::make_shared<kx::ui::Window>();
        m_window->setBounds(100, 100, 320, 240);
        auto list = std::make_unique<List>();
        list->setFrame(10, 10, 300, 200);
        list->setColumnCount(2);
        list->setColumnWidths(QStringLiteral("*,24"));
        list->setSelectionType(kx::ui::ListBox::SelectionType::Multiple);
        m_list = m_window->addControl(std::move(list));
        for (int i = 0; i < 8; ++i)
            m_list->AddRow({QStringLiteral("com.example.scheme%1").arg(i), QString()});
        m_window->Show();
        QApplication::setActiveWindow(m_window->widget());
        m_list->SetFocus();
        attachRecorders();
    }
    void TearDown() override
    {
        kx::SystemLog::setSink(nullptr);
        kx::ui::InputState::resetScript();
        if (m_window && m_window->isOpen())
            m_window->Close();
        m_window.reset();
        QCoreApplication::processEvents();
        m_app.reset();
        twNotificationCenter::setBus(nullptr);
        AppKit::registerServices(nullptr);
        Tarnkit::setConsoleProgram(false);
        kx::Clock::install(nullptr);
        GuiTest::TearDown();
    }

    // Every owner event as a line, in order.
    void attachRecorders()
    {
        m_list->confirmDelete.attach([this](List& l) { m_heard << QStringLiteral("confirmDelete %1").arg(l.highlightRowID()); });
        m_list->editCopy.attach([this](List&) { m_heard << QStringLiteral("editCopy"); });
        m_list->editPaste.attach([this](List&) { m_heard << QStringLiteral("editPaste"); });
        m_list->cellClick.attach([this](List&, int row, int column, int, int) {
            m_heard << QStringLiteral("cellClick %1,%2").arg(row).arg(column);
            return false;
        });
        m_list->cancelRemove.attach([this](List&, int row) {
            m_heard << QStringLiteral("cancelRemove %1").arg(row);
            return m_keep.contains(row);
        });
    }
    void select(const QList<int>& rows)
    {
        m_list->setListIndex(-1);
        for (int row : rows)
            m_list->setSelected(row, true);
    }
    QStringList cells() const
    {
        QStringList texts;
        for (int row = 0; row < m_list->rowCount(); ++row)
            texts << m_list->cell(row, 0).mid(18);
        return texts;
    }
    QWidget* viewport() const { return m_list->view()->viewport(); }
    QPoint pointOf(int row, int column) const
    {
        const QRect cell = m_list->cellRect(row, column);
        return m_list->view()->viewport()->mapFrom(m_list->widget(), cell.center());
    }
    // A right-button press on the cell, then the contextual-menu request the
    // system sends after it.
    void contextualClick(QPoint at)
    {
        QTest::mousePress(viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
        QApplication::sendEvent(viewport(), &request);
        QTest::mouseRelease(viewport(), Qt::RightButton, {}, at);
    }
    static bool isMenu(const kxtest::ScriptedInteraction::Question& q)
    {
        using Kind = kxtest::ScriptedInteraction::Question::Kind;
        return q.kind == Kind::Menu || q.kind == Kind::ContextMenu;
    }
    QStringList lastMenu() const
    {
        for (qsizetype i = interaction().questions().size() - 1; i >= 0; --i) {
            if (isMenu(interaction().questions()[i]))
                return interaction().questions()[i].menuTitles;
        }
        return {};
    }
    int menusShown() const
    {
        return int(std::count_if(interaction().questions().cbegin(), interaction().questions().cend(), isMenu));
    }
    kxtest::ScriptedInteraction& interaction() const { return *m_interaction; }

    kx::ManualClock m_clock;
    std::shared_ptr<twNotificationCenter::DispatchBus> m_bus;
    std::unique_ptr<kx::ui::Application> m_app;
    std::shared_ptr<kx::ui::MenuBar> m_bar;
    std::shared_ptr<kx::ui::Window> m_window;
    List* m_list = nullptr;
    QStringList m_heard;
    QStringList m_log;
    QList<int> m_keep;
};

TEST_F(ContentListTest, SelectedRowIDsAndRemovalOrder)
{
    struct Case {
        const char* name;
        QList<int> selected;
        int highlight;
        QList<int> expected;
    };
    const Case cases[] = {
        {"two selected, no highlight", {1, 3}, -1, {1, 3}},
        {"highlight outside the selection", {1, 2}, 5, {5}},
        {"highlight inside the selection", {1, 2}, 2, {1, 2}},
        {"nothing", {}, -1, {}},
        {"highlight alone", {}, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selected);
        m_list->setHighlightRowID(c.highlight);
        EXPECT_EQ(m_list->selectedRowIDs(), c.expected);
    }

    // Last first, so the indices still to come stay valid; the owner keeps row 3.
    m_list->setHighlightRowID(-1);
    select({1, 3, 5});
    m_keep = {3};
    m_heard.clear();
    m_list->removeSelectedRows();
    EXPECT_EQ(m_heard, (QStringList{"cancelRemove 5", "cancelRemove 3", "cancelRemove 1"}));
    EXPECT_EQ(cells(), (QStringList{"0", "2", "3", "4", "6", "7"}));
    EXPECT_EQ(m_log, (QStringList{"TWListboxAquaContentList.removeRow 5", "TWListboxAquaContentList.removeRow 3",
                                  "TWListboxAquaContentList.removeRow 1"}));

    // An owner that does not answer cancelRemove gets every row removed.
    m_list->cancelRemove.detach();
    select({0, 1});
    m_list->removeSelectedRows();
    EXPECT_EQ(cells(), (QStringList{"3", "4", "6", "7"}));

    // askToRemoveRow highlights, then asks.
    m_heard.clear();
    m_list->askToRemoveRow(2);
    EXPECT_EQ(m_heard, QStringList{"confirmDelete 2"});
}

TEST_F(ContentListTest, HighlightNeedsTheNativeViewAndAddObjectGoesToTheOwner)
{
    List closed;
    closed.setHighlightRowID(3);
    EXPECT_EQ(closed.highlightRowID(), -1) << "no native view yet";
    m_list->setHighlightRowID(3);
    EXPECT_EQ(m_list->mhighlightRowID(), 3);

    kx::Variant added;
    m_list->objectAdd.attach([&](List&, const kx::Variant& value) { added = value; });
    m_list->addObject(kx::Variant(QStringLiteral("myscheme")));
    EXPECT_EQ(added.toString(), QStringLiteral("myscheme"));
}

TEST_F(ContentListTest, DeleteKeyAsksOnlyWhenThereIsSomethingToRemove)
{
    select({});
    QTest::keyClick(m_list->view(), Qt::Key_Backspace);
    EXPECT_TRUE(m_heard.isEmpty());
    select({4});
    QTest::keyClick(m_list->view(), Qt::Key_Backspace);
    EXPECT_EQ(m_heard, QStringList{"confirmDelete -1"});
    // Other keys stay the list's: Down moves the selection.
    QTest::keyClick(m_list->view(), Qt::Key_Down);
    EXPECT_EQ(m_list->listIndex(), 5);
}

TEST_F(ContentListTest, EditMenuCommands)
{
    struct Case {
        const char* name;
        QList<int> selected;
        bool handled;
        QStringList heard;
        int rowsAfter;
    };
    const Case cases[] = {
        {"EditPaste", {}, true, {"editPaste"}, 8},
        {"EditCopy", {}, false, {}, 8},
        {"EditCopy", {2}, true, {"editCopy"}, 8},
        {"EditClear", {}, false, {}, 8},
        {"EditClear", {2, 3}, true, {"confirmDelete -1"}, 8},
        // Cut removes without asking; with nothing selected it removes nothing.
        {"EditCut", {}, true, {"editCopy"}, 8},
        {"EditCut", {2, 3}, true, {"editCopy", "cancelRemove 3", "cancelRemove 2"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.selected.size()) + " selected");
        select(c.selected);
        m_heard.clear();
        auto item = MenuItem::create();
        item->setName(QString::fromLatin1(c.name));
        EXPECT_EQ(m_list->menuAction(*item), c.handled);
        EXPECT_EQ(m_heard, c.heard);
        EXPECT_EQ(m_list->rowCount(), c.rowsAfter);
    }
}

TEST_F(ContentListTest, ContextMenusOfARowAndBelowTheRows)
{
    bool pasteOffered = false;
    m_list->editPasteAvailable.attach([&](List&, kx::ui::Clipboard&, MenuItem& paste) {
        pasteOffered = !paste.Enabled() && !paste.AutoEnable();
        paste.setEnabled(true);
    });

    // What the owner may still change before the menu shows.
    QStringList captions;
    int withImages = 0;
    QColor deleteColour;
    m_list->customizeContextualMenu.attach([&](List& l, std::shared_ptr<MenuItem>& menu) {
        captions.clear();
        withImages = 0;
        EXPECT_EQ(l.highlightRowID(), menu->Count() > 1 ? 4 : -1) << "highlighted while the menu is open";
        for (int i = 0; i < menu->Count(); ++i) {
            captions << menu->Item(i)->Text();
            withImages += menu->Item(i)->image().isNull() ? 0 : 1;
            if (menu->Item(i)->Tag().toString() == QStringLiteral("remove"))
                deleteColour = menu->Item(i)->titleColor();
        }
    });

    // Cut from a row's menu: the row the menu was for goes, and the highlight with it.
    select({0});
    interaction().pick(QStringLiteral("Cut"));
    contextualClick(pointOf(4, 0));
    EXPECT_EQ(menusShown(), 1) << "one menu for the click";
    EXPECT_EQ(lastMenu(), (QStringList{"Cut", "Copy", "Paste", "Delete"}));
    EXPECT_EQ(captions, (QStringList{"Cu&t", "&Copy", "&Paste", "-", "Delete"}));
    EXPECT_EQ(withImages, 4);
    EXPECT_TRUE(deleteColour.isValid() && deleteColour.red() > 200 && deleteColour.green() < 100) << "destructive: red";
    EXPECT_TRUE(pasteOffered);
    m_list->customizeContextualMenu.detach();
    EXPECT_EQ(m_heard, (QStringList{"editCopy", "cancelRemove 4"}));
    EXPECT_EQ(cells(), (QStringList{"0", "1", "2", "3", "5", "6", "7"}));
    EXPECT_EQ(m_list->highlightRowID(), -1);

    // Delete keeps the highlight and asks.
    m_heard.clear();
    interaction().pick(QStringLiteral("Delete"));
    contextualClick(pointOf(2, 1));
    EXPECT_EQ(m_heard, QStringList{"confirmDelete 2"});
    EXPECT_EQ(m_list->highlightRowID(), 2);
    m_list->setHighlightRowID(-1);

    // Dismissed: nothing happens and the highlight goes.
    m_heard.clear();
    interaction().dismissMenu();
    contextualClick(pointOf(1, 0));
    EXPECT_TRUE(m_heard.isEmpty());
    EXPECT_EQ(m_list->highlightRowID(), -1);

    // Below the last row: only the paste item, and no highlight.
    interaction().pick(QStringLiteral("Paste"));
    const QPoint below = pointOf(m_list->rowCount() - 1, 0) + QPoint(0, 3 * m_list->rowHeight());
    QContextMenuEvent request(QContextMenuEvent::Mouse, below, viewport()->mapToGlobal(below));
    QApplication::sendEvent(viewport(), &request);
    EXPECT_EQ(lastMenu(), QStringList{"Paste"});
    EXPECT_EQ(m_heard, QStringList{"editPaste"});
    EXPECT_EQ(m_list->highlightRowID(), -1);

    // With copying disabled a row's menu holds only Delete.
    m_list->setCopyDisabled(true);
    interaction().dismissMenu();
    contextualClick(pointOf(0, 0));
    EXPECT_EQ(lastMenu(), QStringList{"Delete"});

    // An owner that handles the contextual click gets no standard menu.
    const int shown = menusShown();
    m_list->handleContextualMenu.attach([](List&, int, int, int, int) { return true; });
    contextualClick(pointOf(0, 0));
    EXPECT_EQ(menusShown(), shown);
}

TEST_F(ContentListTest, ClicksOnTheIconColumn)
{
    // The remove icon: highlight the row and ask, then the owner's cellClick.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pointOf(3, 1));
    EXPECT_EQ(m_heard, (QStringList{"confirmDelete 3", "cellClick 3,1"}));

    // The action icon: the owner's contextual-menu handler decides.
    m_list->setHighlightRowID(-1);
    m_list->setIcon(1);
    QStringList asked;
    m_list->handleContextualMenu.attach([&](List&, int row, int column, int, int) {
        asked << QStringLiteral("%1,%2").arg(row).arg(column);
        return true;
    });
    m_heard.clear();
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pointOf(5, 1));
    EXPECT_EQ(asked, QStringList{"5,1"});
    EXPECT_TRUE(m_heard.isEmpty());

    // No icon column (the index is the column count): only cellClick.
    m_list->setRemoveColumnIndex(2);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pointOf(6, 1));
    EXPECT_EQ(m_heard, QStringList{"cellClick 6,1"});
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(ContentListTest, IconPixelsTakeTheTextColourAtOneAndTwoPixelsPerPoint)
{
    const kx::Color tint{200, 30, 40, 0};
    for (const int icon : {0, 1}) {
        for (const double scale : {1.0, 2.0}) {
            SCOPED_TRACE(QStringLiteral("icon %1 at %2x").arg(icon).arg(scale).toStdString());
            m_list->setIcon(icon);
            QImage cell(int(24 * scale), int(20 * scale), QImage::Format_ARGB32_Premultiplied);
            cell.fill(Qt::transparent);
            {
                kx::ui::Graphics g(&cell, scale);
                m_list->paintIcon(g, 4, tint);
            }
            // The icon is 14 points square, at x 4 and y (20 − 14) / 2 = 3.
            auto at = [&](double x, double y) { return cell.pixelColor(int(x * scale), int(y * scale)); };
            EXPECT_EQ(at(1, 10).alpha(), 0) << "left of the icon";
            EXPECT_EQ(at(10, 1).alpha(), 0) << "above the icon";
            if (icon == 0) {
                // Body of the disc: the tint at transparency 136 of 255.
                const QColor body = at(11, 5.5);
                EXPECT_NEAR(body.alpha(), 119, 3);
                EXPECT_NEAR(body.red(), 200, 4);
                EXPECT_NEAR(body.green(), 30, 4);
                // The minus bar in the middle is punched out (at 1x its
                // edge of 1.75 pixels leaves a trace of the disc in the row).
                EXPECT_LT(at(11, 10).alpha(), scale == 1.0 ? 20 : 1);
                EXPECT_LT(at(8, 10).alpha(), scale == 1.0 ? 20 : 1);
            } else {
                // Some of the gear is drawn, all of it in the tint.
                int drawn = 0;
                for (int y = 0; y < cell.height(); ++y) {
                    for (int x = 0; x < cell.width(); ++x) {
                        const QColor c = cell.pixelColor(x, y);
                        if (c.alpha() > 200) {
                            ++drawn;
                            EXPECT_NEAR(c.red(), 200, 4);
                        }
                    }
                }
                EXPECT_GT(drawn, 20 * scale * scale);
            }
        }
    }
    // The shared pictures have both resolutions.
    EXPECT_EQ(List::removeIcon(), List::removeIcon());
    EXPECT_EQ(List::removeIcon()->ImageCount(), 2);
    EXPECT_EQ(List::actionIcon()->ImageCount(), 2);

    m_list->setIcon(0);
    select({1});
    m_list->setHighlightRowID(4);
    QCoreApplication::processEvents();
    EXPECT_TRUE(hasContent(screenshot(m_window->widget(), QStringLiteral("content-list-icons"))));
}

} // namespace
