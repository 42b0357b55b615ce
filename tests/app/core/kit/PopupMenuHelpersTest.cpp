// The popup-menu helpers: font sizes and the looks at them, selecting by tag
// with its two log lines, disabling rows against automatic enabling, and menus
// popped up in a control (dismissed, chosen in a submenu, placed at the point).
#include "app/core/kit/MenuLooks.h"
#include "app/core/kit/PopupMenuHelpers.h"

#include "tests/shared/bridge/LogCapture.h"
#include "tests/support/GuiFixture.h"

#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include <gtest/gtest.h>

namespace {

using kx::ui::MenuItem;
using kx::ui::PopupMenu;
using Question = kxtest::ScriptedInteraction::Question;

// The popup belongs to the window, which takes it over in addControl(); m_popup is a plain pointer
// that stays valid as long as m_window does.
class PopupMenuHelpers : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        m_window = std::make_shared<kx::ui::Window>();
        m_window->setBounds(100, 100, 300, 200);
        m_popup = m_window->addControl(std::make_unique<PopupMenu>());
        m_popup->setName(QStringLiteral("ArchivePopup"));
        m_window->Show();
    }
    void TearDown() override
    {
        m_window->Close();
        GuiTest::TearDown();
    }
    std::shared_ptr<kx::ui::Window> m_window;
    PopupMenu* m_popup = nullptr;
};

TEST_F(PopupMenuHelpers, FontSizeActualAndTheLooksAtIt)
{
    struct Case {
        QString font;
        double size;
        double actual;
    };
    // A size of 0 lets the font name decide: 11 for SmallSystem in any letter case, 13 for the
    // others. A size that is set wins over the name, so SmallSystem at 13 gives 13.
    const QList<Case> cases = {
        {"SmallSystem", 0, 11}, {"smallsystem", 0, 11}, {"System", 0, 13}, {"Helvetica", 0, 13},
        {"SmallSystem", 13, 13}, {"System", 12, 12},
    };
    m_popup->AddRows({QStringLiteral("Zip"), QStringLiteral("Delete Archive"), QStringLiteral("Formats")});
    for (const Case& c : cases) {
        SCOPED_TRACE((c.font + " " + QString::number(c.size)).toStdString());
        m_popup->setFontName(c.font);
        m_popup->setFontSize(c.size);
        EXPECT_EQ(Tarnkit::fontSizeActual(*m_popup), c.actual);
        // The same two rows are marked again in every round, so the looks must be set from the
        // current size and not add up. The header is one pixel larger than the text: 12 at size
        // 11, 14 at size 13.
        Tarnkit::markAsDestructive(*m_popup, 1);
        Tarnkit::markAsSectionHeader(*m_popup, 2);
        EXPECT_EQ(m_popup->itemAtIndex(1)->titleFont().pixelSize(), c.actual);
        EXPECT_EQ(m_popup->itemAtIndex(1)->titleColor(), Tarnkit::destructiveColor());
        EXPECT_EQ(m_popup->itemAtIndex(2)->titleFont().pixelSize(), c.actual + 1);
        EXPECT_FALSE(m_popup->itemAtIndex(2)->Enabled());
    }
    // Row 7 of three rows is ignored without an error.
    EXPECT_NO_THROW(Tarnkit::markAsDestructive(*m_popup, 7));
}

TEST_F(PopupMenuHelpers, SelectViaTagFirstMatchWinsAndLogsWhatItCannotDo)
{
    struct Case {
        QList<kx::Variant> tags;
        kx::Variant wanted;
        int selected;
        QStringList log;
    };
    // The cases cover no rows (selection stays -1), no match (the selection is left alone), two
    // equal tags, where 7, 5, 5 gives row 1 and not 2, and text tags. The first two log a line,
    // the others nothing.
    const QList<Case> cases = {
        {{}, kx::Variant(1), -1, {"Tarnkit.selectViaTag popupmenu ArchivePopup has no items."}},
        {{1, 2, 3}, kx::Variant(4), 0, {"Tarnkit.selectViaTag tag wasn't found in ArchivePopup's 3 items."}},
        {{7, 5, 5}, kx::Variant(5), 1, {}},
        {{QStringLiteral("zip"), QStringLiteral("dmg")}, kx::Variant(QStringLiteral("dmg")), 1, {}},
    };
    for (const Case& c : cases) {
        m_popup->RemoveAllRows();
        for (const kx::Variant& tag : c.tags)
            m_popup->AddRow(QStringLiteral("Row"), tag);
        // Starts from a known selection, so that the case without a match shows row 0 was kept.
        if (!c.tags.isEmpty())
            m_popup->setSelectedRowIndex(0);
        // Created after the rows are filled, so it captures just what selectViaTag() writes.
        kxtest::LogCapture log;
        Tarnkit::selectViaTag(*m_popup, c.wanted);
        EXPECT_EQ(m_popup->selectedRowIndex(), c.selected);
        EXPECT_EQ(log.lines, c.log);
    }
}

// With automatic enabling on, the menu would work out a row's state itself and overrule the one
// set by hand. Setting a row's state therefore turns it off for the whole popup, not for that row
// alone.
TEST_F(PopupMenuHelpers, DisablingARowTurnsAutomaticEnablingOffForGood)
{
    m_popup->AddRows({QStringLiteral("One"), QStringLiteral("Two")});
    ASSERT_TRUE(m_popup->autoenablesItems());
    Tarnkit::rowEnabled(*m_popup, 1, false);
    EXPECT_FALSE(m_popup->autoenablesItems());
    EXPECT_FALSE(m_popup->rowEnabled(1));
    Tarnkit::rowEnabled(*m_popup, 1, true);
    EXPECT_TRUE(m_popup->rowEnabled(1));
    EXPECT_FALSE(m_popup->autoenablesItems()) << "enabling does not turn it back on";

    Tarnkit::item(*m_popup, 0, QStringLiteral("First"));
    Tarnkit::rowHelpTag(*m_popup, 0, QStringLiteral("The first row"));
    EXPECT_EQ(m_popup->itemAtIndex(0)->Text(), "First");
    EXPECT_EQ(m_popup->rowHelpTag(0), "The first row");
    // Rows that do not exist change nothing.
    EXPECT_NO_THROW(Tarnkit::item(*m_popup, 5, QStringLiteral("x")));
    // Indexes below zero are ignored just like those past the last row.
    EXPECT_NO_THROW(Tarnkit::rowHelpTag(*m_popup, -1, QStringLiteral("x")));
    EXPECT_NO_THROW(Tarnkit::rowNSImage(*m_popup, 9, 0));
    EXPECT_NO_THROW(Tarnkit::rowEnabled(*m_popup, 9, true));
}

TEST_F(PopupMenuHelpers, PopUpWithinViewAnswersTheChosenItemIntoSubmenus)
{
    const auto root = MenuItem::create();
    // No answer is scripted yet; an empty menu has to return before it asks for one.
    EXPECT_EQ(Tarnkit::popUpWithinView(*root, 0, 0, *m_popup, -1), nullptr);
    EXPECT_TRUE(interaction().questions().isEmpty()) << "an empty menu is not shown";

    root->append(QStringLiteral("Reveal in Finder"));
    MenuItem* recent = root->append(QStringLiteral("Recent Folders"));
    MenuItem* desktop = recent->append(QStringLiteral("Desktop"));
    recent->append(QStringLiteral("Documents"));

    // A dismissed menu answers null just as an empty one does. The recorded question is what tells
    // the two apart.
    interaction().dismissMenu();
    EXPECT_EQ(Tarnkit::popUpWithinView(*root, 0, -8, *m_popup, -1), nullptr);
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().questions()[0].kind, Question::Kind::Menu);
    EXPECT_EQ(interaction().questions()[0].parent, m_popup->widget()) << "shown in the control's own view";
    // The point arrives as it was passed in, a negative y included, and is not clamped to the
    // control.
    EXPECT_EQ(interaction().questions()[0].location, QPoint(0, -8));

    interaction().pick(QStringLiteral("Desktop"));
    EXPECT_EQ(Tarnkit::popUpWithinView(*root, 12, 20, *m_popup, 0), desktop) << "the submenu's item, not its parent";
    EXPECT_EQ(interaction().questions()[1].location, QPoint(12, 20));
    // No new pick is scripted before this call, and the finder without a control must reach the
    // same item inside the submenu.
    EXPECT_EQ(Tarnkit::popUpUsingThemeMenuItemFinder(*root), desktop);

    interaction().pick(QStringLiteral("Reveal in Finder"));
    // A choice at the top level answers with the root's own item, here from a point one control
    // height down.
    EXPECT_EQ(Tarnkit::popUpWithinView(*root, 0, m_popup->widget()->height(), *m_popup, -1), root->Item(0));
    EXPECT_EQ(Tarnkit::popUpUsingThemeMenuItemFinder(*MenuItem::create()), nullptr);
}

} // namespace
