// The pop-up menu: rows, tags and separators, the user's pick as a pop-up
// and as a pull-down, automatic enabling, and its native items.
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/controls/PopupButton.h"
#include "platform/ui/menus/PopupMenu.h"
#include "tests/platform/ui/ControlsBSupport.h"

#include <QTest>

namespace {

using namespace kx::ui;

// Fills popup menus with rows and works them as a user would, with mouse, keyboard and a pick
// arranged beforehand. pickFromMenu() has to come before click(), because the click opens the menu
// that takes the pick. Afterwards the tests compare three things that can differ: the selected
// row, the text on the button's face and the recorded events. Events pile up until they are
// cleared, so tests empty the list after setting up.
class PopupMenuTest : public kxtest::ControlsBTest {
public:
    // The recorder is attached after the rows are in, so filling the menu leaves no events behind.
    PopupMenu* popup(const QStringList& rows)
    {
        auto* made = add(std::make_unique<PopupMenu>());
        made->AddRows(rows);
        record(made->Change, "Change");
        return made;
    }
    // The cast is unchecked: it relies on a popup's widget being a PopupButton.
    static PopupButton* face(PopupMenu* popup) { return static_cast<PopupButton*>(popup->widget()); }
    void click(PopupMenu* popup) { QTest::mouseClick(popup->widget(), Qt::LeftButton, {}, QPoint(10, 10)); }
};

TEST_F(PopupMenuTest, RowsTagsAndSeparators)
{
    auto* menu = popup({"Solid & Color"});
    menu->AddSeparator();
    menu->AddRow("Gradient", QStringLiteral("grad"));
    // Inserting in front pushes the others down, tags included: First, Solid & Color, the
    // separator, Gradient. The last added row is therefore 0, where the insertion went, and not 3,
    // the end of the list.
    menu->InsertRow(0, "First", 7);
    EXPECT_EQ(menu->RowCount(), 4);
    EXPECT_EQ(menu->LastAddedRowIndex(), 0);
    EXPECT_EQ(menu->RowValueAt(1), "Solid & Color") << "an ampersand is text, not a mnemonic";
    EXPECT_EQ(menu->List(2), "-");
    EXPECT_TRUE(menu->itemAtIndex(2)->isSeparator());
    EXPECT_EQ(menu->RowTagAt(0).toInt(), 7);
    EXPECT_EQ(menu->RowTagAt(3).toString(), "grad");
    // A row added without a tag answers with a nil value and does not raise.
    EXPECT_TRUE(menu->RowTagAt(1).isNil());
    menu->setListIndex(3);
    EXPECT_EQ(menu->selectedRowValue(), "Gradient");
    EXPECT_EQ(menu->selectedRowTag().toString(), "grad");
    EXPECT_EQ(face(menu)->faceText(), "Gradient");

    // The framework's row access refuses an index outside the rows; the
    // native item helpers change nothing.
    const std::function<void()> outside[] = {
        [&] { menu->RowValueAt(4); },
        [&] { menu->RowTagAt(-1); },
        [&] { menu->setRowTagAt(9, 1); },
        [&] { menu->RemoveRowAt(4); },
        [&] { menu->InsertRow(5, "x"); },
        [&] { menu->setListIndex(4); },
        [&] { menu->setListIndex(-2); },
    };
    // There are four rows, so valid indexes run from 0 to 3.
    for (const auto& call : outside)
        EXPECT_THROW(call(), kx::OutOfBoundsException);
    // Here an index past the end gives null, so callers that use the native item have to check for
    // it.
    EXPECT_EQ(menu->itemAtIndex(4), nullptr);
    menu->setRowHelpTag(4, "nothing");
    menu->setRowEnabled(-1, false);
    EXPECT_EQ(menu->listIndex(), 3);
}

TEST_F(PopupMenuTest, NativeViewAndItemsAreLiveHandles)
{
    auto* menu = popup({"a", "b"});
    EXPECT_EQ(kx::ns::NativeHandles::classOf(menu->handle())->name(), "NSPopUpButton");
    MenuItem* item = menu->itemAtIndex(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(MenuItem::fromHandle(item->handle()), item) << "the row's native item is found by its handle";
    menu->RemoveRowAt(1);
    EXPECT_EQ(menu->RowCount(), 1);
}

TEST_F(PopupMenuTest, TheUserPicksARowAndOnlyANewRowIsReported)
{
    auto* menu = popup({"Solid", "-", "Linear", "Radial"});
    menu->setListIndex(0);
    window->Show();
    // Setting the index in code raises Change as well, so that entry is dropped before the picks
    // are counted.
    events.clear();

    struct Pick {
        const char* row;   // "": dismissed
        int index;         // the selection afterwards
        QStringList raised;
    };
    // The order matters, as each pick starts from the selection the one before left. The second
    // "Linear" finds its row already selected and reports nothing; a dismissed menu leaves 2 in
    // place. The separator takes index 1, which makes "Linear" 2.
    const Pick picks[] = {
        {"Linear", 2, {"Change"}},
        {"Linear", 2, {}},
        {"", 2, {}},
        {"Radial", 3, {"Change"}},
    };
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.row);
        events.clear();
        pickFromMenu(QString::fromUtf8(pick.row));
        click(menu);
        EXPECT_EQ(offered, (QStringList{"Solid", "-", "Linear", "Radial"}));
        EXPECT_EQ(menu->selectedRowIndex(), pick.index);
        EXPECT_EQ(face(menu)->faceText(), menu->RowValueAt(pick.index));
        EXPECT_EQ(events, pick.raised);
    }
    // The last menu opened while "Linear" was still selected; "Radial" was picked only afterwards.
    EXPECT_EQ(positioning, "Linear") << "the menu opens with the selected row over the button";
    EXPECT_TRUE(menu->itemAtIndex(3)->Checked()) << "a pop-up marks its selected row";
    EXPECT_FALSE(menu->itemAtIndex(2)->Checked());

    // The keyboard opens it too.
    pickFromMenu("Solid");
    QTest::keyClick(menu->widget(), Qt::Key_Space);
    EXPECT_EQ(menu->listIndex(), 0);
}

TEST_F(PopupMenuTest, APullDownReportsEveryPickAndKeepsRowZeroOnItsFace)
{
    auto* menu = popup({"Process", "-", "Check", "Wrap"});
    menu->setPullsDown(true);
    menu->setListIndex(0);
    window->Show();
    events.clear();
    EXPECT_EQ(face(menu)->faceText(), "Process");

    for (const char* row : {"Wrap", "Wrap", "Check"}) {
        pickFromMenu(QString::fromUtf8(row));
        click(menu);
        // The pick becomes the selected row even though the face goes on showing row 0.
        EXPECT_EQ(menu->selectedRowValue(), row);
    }
    EXPECT_EQ(events, (QStringList{"Change", "Change", "Change"})) << "a repeat of the same row is reported too";
    // The separator keeps its place, so with the title left out it comes first in what is offered.
    EXPECT_EQ(offered, (QStringList{"-", "Check", "Wrap"})) << "row 0 is the title, not a choice";
    EXPECT_TRUE(positioning.isEmpty()) << "the menu drops below the button";
    EXPECT_EQ(face(menu)->faceText(), "Process");
    EXPECT_TRUE(menu->itemAtIndex(0)->Visible()) << "the title row is left as it was";

    // Dismissed: nothing is reported.
    events.clear();
    pickFromMenu(QString());
    click(menu);
    EXPECT_TRUE(events.isEmpty());

    // A pull-down with only its title has nothing to offer.
    auto* bare = popup({""});
    bare->setPullsDown(true);
    // The count still holds the menus opened above, so it starts again from 0.
    menusShown = 0;
    click(bare);
    EXPECT_EQ(menusShown, 0);
}

TEST_F(PopupMenuTest, ADoubledAmpersandShowsAsOneAndTheRowKeepsItsTextAndTag)
{
    // What the user reads: Qt's shown text of the native item (mnemonic marks
    // taken out, "&&" read as one ampersand).
    auto shownRows = [](PopupMenu* menu) {
        QStringList shown;
        for (int row = 0; row < menu->RowCount(); ++row)
            shown << menu->itemAtIndex(row)->action()->iconText();
        return shown;
    };
    auto* menu = popup({"A && B", "Solid & Color", "R&&D && Q&&A", "-"});
    menu->setRowTagAt(0, QStringLiteral("a-and-b"));
    window->Show();
    // Only the first three rows are compared; row 3 is the separator.
    EXPECT_EQ(shownRows(menu).mid(0, 3), (QStringList{"A & B", "Solid & Color", "R&D & Q&A"}));
    EXPECT_EQ(menu->RowValueAt(0), "A && B") << "the stored text stays as given";
    EXPECT_EQ(menu->RowValueAt(2), "R&&D && Q&&A");
    EXPECT_EQ(menu->RowValueAt(1), "Solid & Color");
    EXPECT_EQ(menu->RowTagAt(0).toString(), "a-and-b");
    EXPECT_TRUE(menu->itemAtIndex(3)->isSeparator());

    // Picked, the face shows the row as the menu did; the row is reported as stored.
    pickFromMenu(menu->itemAtIndex(0)->action()->text());
    // The pick was arranged with the native item's own text, which need not match the stored row
    // text.
    click(menu);
    EXPECT_EQ(menu->listIndex(), 0);
    EXPECT_EQ(face(menu)->faceText(), "A & B");
    EXPECT_EQ(menu->selectedRowValue(), "A && B");
    EXPECT_EQ(menu->selectedRowTag().toString(), "a-and-b");

    // A changed row text follows the same rule; a copy keeps the stored texts.
    menu->setRowValueAt(1, "Fish && Chips");
    EXPECT_EQ(shownRows(menu)[1], "Fish & Chips");
    EXPECT_EQ(menu->RowValueAt(1), "Fish && Chips");
    menu->setName("kinds");
    // The name and index make this popup member 0 of a set, which is in place before newMember()
    // is asked for another.
    menu->setIndex(0);
    auto* member = static_cast<PopupMenu*>(menu->newMember());
    EXPECT_EQ(member->RowValueAt(0), "A && B");
    EXPECT_EQ(shownRows(member)[0], "A & B");

    // A native title is shown exactly as given and read back so.
    menu->setRowTitle(2, "Q&A");
    // Unlike the row text set above, a single ampersand between letters must survive here and not
    // be taken for a mnemonic mark.
    EXPECT_EQ(shownRows(menu)[2], "Q&A");
    EXPECT_EQ(menu->RowValueAt(2), "Q&A");
}

TEST_F(PopupMenuTest, AutomaticEnablingOffersEveryRowUntilTurnedOff)
{
    auto* menu = popup({"Header", "Choice", "Other"});
    window->Show();
    menu->setRowEnabled(0, false);
    EXPECT_TRUE(menu->autoenablesItems()) << "on by default";
    EXPECT_FALSE(menu->rowEnabled(0));

    pickFromMenu("Header");
    click(menu);
    // The row was switched off by hand, yet the menu offers it as enabled; rowEnabled still
    // answers with the row's own state.
    EXPECT_TRUE(disabled.isEmpty());
    EXPECT_EQ(menu->listIndex(), 0) << "with automatic enabling a disabled row can still be picked";

    menu->setAutoenablesItems(false);
    // The selection moves off row 0 first, so that a pick of "Header" going through by mistake
    // would show.
    menu->setListIndex(1);
    pickFromMenu("Header");
    click(menu);
    EXPECT_EQ(disabled, QStringList{"Header"});
    EXPECT_EQ(menu->listIndex(), 1);
    EXPECT_FALSE(menu->rowEnabled(0)) << "the row keeps its state after the menu";
    EXPECT_TRUE(menu->rowEnabled(1));
}

TEST_F(PopupMenuTest, AMouseDownHandlerThatClaimsThePressKeepsTheMenuShut)
{
    auto* menu = popup({"a", "b"});
    window->Show();
    // The handler captures this by reference, so changing it later changes the answer without
    // attaching again.
    bool claim = true;
    menu->MouseDown.attach([&](Control&, int, int) {
        events << QStringLiteral("MouseDown");
        return claim;
    });
    pickFromMenu("b");
    click(menu);
    EXPECT_EQ(menusShown, 0);
    // The first click opened no menu, so the pick of "b" is still waiting and the second click
    // uses it.
    claim = false;
    click(menu);
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(events, (QStringList{"MouseDown", "MouseDown", "Change"}));
}

TEST_F(PopupMenuTest, FontsFollowTheNameTheSizeAndTheControlSize)
{
    struct Row {
        const char* name;
        double size;
        int controlSize;
        int pixels;
    };
    // A size of 0 leaves the choice to the font name and control size: "System" gives 13, 11 and 9
    // pixels for control sizes 0, 1 and 2. An explicit 15 wins over the 11 of "SmallSystem".
    const Row rows[] = {
        {"System", 0, 0, 13},
        {"SmallSystem", 0, 0, 11},
        {"System", 0, 1, 11},
        {"System", 0, 2, 9},
        {"SmallSystem", 15, 0, 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* menu = popup({"a"});
        menu->setFontName(row.name);
        menu->setFontSize(row.size);
        menu->setControlSize(row.controlSize);
        EXPECT_EQ(menu->widget()->font().pixelSize(), row.pixels);
        // The menu is a widget of its own, so its font is checked apart from the button's.
        EXPECT_EQ(menu->menuRoot().menu()->font().pixelSize(), row.pixels) << "the menu shows its rows in the popup's font";
    }
}

TEST_F(PopupMenuTest, ANewMemberOfASetCopiesTheRowsAndTheHandler)
{
    auto* first = popup({"Read", "Write"});
    first->setName("access");
    first->setIndex(0);
    first->setListIndex(1);
    first->setPullsDown(true);
    first->setRowHelpTag(0, "Read access");
    // Takes off the recorder that popup() attached, so each change is logged once, with the index.
    first->Change.detach();
    first->Change.attach([this](Control& sender) { events << QStringLiteral("Change:%1").arg(sender.index()); });
    auto* member = static_cast<PopupMenu*>(first->newMember());
    EXPECT_EQ(member->index(), 1);
    EXPECT_EQ(member->RowCount(), 2);
    EXPECT_EQ(member->listIndex(), 1);
    EXPECT_TRUE(member->pullsDown());
    EXPECT_TRUE(first->menuRoot().menu()->toolTipsVisible()) << "rows show their help tags";
    events.clear();
    // The copy starts on row 1 like the first member, so going to row 0 is a real change. The
    // handler was attached to member 0 only, and still receives the copy as its sender.
    member->setListIndex(0);
    EXPECT_EQ(events, QStringList{"Change:1"}) << "member 0's handler tells the members apart by index";
}

} // namespace
