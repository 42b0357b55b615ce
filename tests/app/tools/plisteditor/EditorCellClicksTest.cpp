// Clicks on cells: the context menu with its type changes and Remove, the Add
// menu of container rows, plain clicks that open a value for typing, and the
// highlight band while a menu is open.
#include "EditorTestSupport.h"

#include "platform/core/SystemLog.h"
#include "platform/foundation/Dictionary.h"
#include "platform/ui/kernel/InputState.h"

#include <QApplication>
#include <QLineEdit>

namespace {

using kxtest::EditorTest;

// Collects the system log's lines while a test runs, so that a test can check what a click logged
// as well as what it changed.
class CellClicksTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        kx::SystemLog::setSink([this](const QString& line) { log << line; });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture, so it has to go before the fixture does.
        // Scripted input is reset as well, so that none of it reaches the next test.
        kx::SystemLog::setSink(nullptr);
        kx::ui::InputState::resetScript();
        EditorTest::TearDown();
    }
    QStringList log;
};

// Not for containers alone: data entries and array elements get this menu too, since none of them
// offers a type change.
const QStringList kContainerMenu{"Cut", "Copy", "Paste", "-", "Remove"};

// In the expected entries "-" is a separator, and the names between "Change Type to>" and "<" are
// the submenu. The submenu leaves out the type the row already has, so a String row offers Number
// and Boolean only.
TEST_F(CellClicksTest, TheContextMenuOffersWhatTheRowAllows)
{
    struct Case {
        const char* name;
        bool mutableEditor;
        QString open;        // a row to open first
        QString row;
        QStringList entries;
        QString logged;      // the debug line, empty for none
    } cases[] = {
        {"string entry", true, "", "s",
         {"Cut", "Copy", "Paste", "-", "Change Type to>", "Number", "Boolean", "<", "-", "Remove"}, "\"String\""},
        {"number entry", true, "", "n",
         {"Cut", "Copy", "Paste", "-", "Change Type to>", "String", "Boolean", "<", "-", "Remove"}, "\"Number\""},
        {"Boolean entry", true, "", "b",
         {"Cut", "Copy", "Paste", "-", "Change Type to>", "String", "Number", "<", "-", "Remove"}, "\"Boolean\""},
        {"data entry", true, "", "raw", kContainerMenu, ""},
        {"dictionary row", true, "", "dict", kContainerMenu, ""},
        {"array row", true, "", "arr", kContainerMenu, ""},
        {"array element", true, "arr", "e", kContainerMenu, ""},
        {"nested entry", true, "dict", "inner",
         {"Cut", "Copy", "Paste", "-", "Change Type to>", "Number", "Boolean", "<", "-", "Remove"}, "\"String\""},
        {"read-only editor", false, "", "s", {"Copy"}, ""},
    };
    const QString fixture =
        "{'s': 'x', 'n': 2, 'b': True, 'raw': b'\\x00\\x01', 'dict': {'inner': 'i'}, 'arr': ['e']}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mutableEditor)
            editor->setDictionary(plist(fixture));
        else
            editor->setDictionary(immutablePlist(fixture));
        // The parent has to be opened before the row is looked up: "e" and "inner" have no row
        // until then, and opening shifts the rows below.
        if (!c.open.isEmpty())
            list().setExpanded(rowOf(c.open), true);
        const int row = rowOf(c.row);
        ASSERT_GE(row, 0);
        // Cleared only after the dictionary is set and the parent opened, so that the counts and
        // lines checked below come from the context click alone.
        resetCounts();
        log.clear();
        menus->menus.clear();
        // Scripts the answer before the click: the menu that opens next closes with nothing
        // chosen.
        interaction().dismissMenu();
        contextClick(row, 1);
        ASSERT_EQ(menus->menus.size(), 1);
        EXPECT_EQ(menus->menus.first(), c.entries);
        const QStringList lines = log.filter("embedableDictionaryEditor.editor.CellClick");
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(" | ").toStdString();
        } else {
            EXPECT_EQ(lines, QStringList{"embedableDictionaryEditor.editor.CellClick " + c.logged + "."});
        }
        // Dismissed: handled (the list did not select the row), no change.
        EXPECT_EQ(editor->highlightedRow, -1);
        // Unlike the highlight, lastrow keeps the clicked row after the menu has closed.
        EXPECT_EQ(editor->lastrow, row);
        EXPECT_EQ(list().listIndex(), -1);
        EXPECT_EQ(modifiedCount, 0);
    }
}

TEST_F(CellClicksTest, AControlClickIsContextualToo)
{
    editor->setDictionary(plist("{'s': 'x'}"));
    interaction().dismissMenu();
    // On macOS Qt reports the Control key as MetaModifier, and ControlModifier stands for Command.
    click(0, 0, -1, Qt::LeftButton, Qt::MetaModifier);
    EXPECT_EQ(menus->menus.size(), 1);
}

// Text becomes a Boolean by its meaning and not by being non-empty: 'YES' gives True but 'x' gives
// False. Of the numbers, 3 gives True. In the other direction True and False become 1 and 0.
TEST_F(CellClicksTest, ChangingTheTypeStoresTheConvertedValueAndResetsTheCells)
{
    using Type = kx::ui::ListBoxCellType;
    struct Case {
        QString key;
        QString choice;
        QString stored;
        QString caption;
        // Type::Default in this table means that the cell should report its column's own type, so
        // the checks below look that type up instead of comparing with Default.
        Type keyType, valueType;
        QString valueCell;
        int valueCheck;      // -1: not a check box
    } cases[] = {
        {"t", "Number", "'t': 1", "Number", Type::TextField, Type::TextField, "1", -1},
        {"f", "Number", "'f': 0", "Number", Type::TextField, Type::TextField, "0", -1},
        {"r", "String", "'r': '12.5'", "String", Type::TextField, Type::TextField, "12.5", -1},
        {"s", "Number", "'s': 7.5", "Number", Type::TextField, Type::TextField, "7.5", -1},
        {"x", "Boolean", "'x': False", "Boolean", Type::Default, Type::CheckBox, " ", 0},
        {"y", "Boolean", "'y': True", "Boolean", Type::Default, Type::CheckBox, " ", 1},
        {"n", "Boolean", "'n': True", "Boolean", Type::Default, Type::CheckBox, " ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.key + " to " + c.choice).toStdString());
        // A fresh dictionary for each case, so that no conversion builds on an earlier one and one
        // change always means a count of 1.
        editor->setDictionary(plist("{'t': True, 'f': False, 'r': 12.5, 's': '7.5', 'x': 'x', 'y': 'YES', 'n': 3}"));
        resetCounts();
        const int row = rowOf(c.key);
        interaction().pick(c.choice);
        contextClick(row);
        EXPECT_TRUE(savedAsPython().contains(c.stored)) << savedAsPython().toStdString();
        EXPECT_EQ(modifiedCount, 1);
        EXPECT_EQ(list().cellTag(row, 0).toString(), c.caption);
        EXPECT_EQ(list().cellType(row, 0), c.keyType == Type::Default ? list().columnTypeAt(0) : c.keyType);
        // Default: the column's own kind.
        EXPECT_EQ(list().cellType(row, 1), c.valueType == Type::Default ? list().columnTypeAt(1) : c.valueType);
        EXPECT_EQ(list().cell(row, 1), c.valueCell);
        if (c.valueCheck >= 0) {
            EXPECT_EQ(list().cellCheck(row, 1), c.valueCheck == 1);
        }
    }

    // The check box sits in the Value cell, as in a row made from the list,
    // and stores the Boolean; back to String, both cells take text again.
    editor->setDictionary(plist("{'x': 'x'}"));
    interaction().pick("Boolean");
    contextClick(0);
    // Setting the check only changes the cell. The cell action that follows is what commits it,
    // turning the False that 'x' was converted to into True.
    list().setCellCheck(0, 1, true);
    list().Event_CellAction(0, 1);
    EXPECT_EQ(savedAsPython(), "{'x': True}");
    interaction().pick("String");
    contextClick(0);
    EXPECT_EQ(list().cellType(0, 0), Type::TextField);
    EXPECT_EQ(list().cellType(0, 1), Type::TextField);
    // The expected text is read from the cell, so this checks that list and data agree without
    // fixing how True is spelt as a String.
    EXPECT_EQ(savedAsPython(), "{'x': '" + list().cell(0, 1) + "'}");
}

// Change Type to ▸ Number reads the text as a Number cell reads what is
// typed into a new number: whole, in the C form, an integer when whole (all
// 64 bits, never through a double), a real otherwise, the infinities and
// not-a-number included as the cell takes them; text that is neither is
// refused with the cell's words and the row stays a String.
TEST_F(CellClicksTest, ChangingTextToANumberReadsItAsTheCellDoes)
{
    // The whole numbers sit at the edges. 9007199254740993 is 2^53 + 1, which a double would round
    // to ...992. 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value, and one more
    // is refused. "7.0" stays a real although its value is whole, and "1e400" is refused because a
    // double ends near 1.8e308.
    const struct {
        const char* text;
        const char* stored;   // as Python writes the value; empty: refused
        const char* shown;    // the cell afterwards
        const char* reason;   // the start of the refusal
    } cases[] = {
        {"9007199254740993", "9007199254740993", "9007199254740993", ""},
        {"18446744073709551615", "18446744073709551615", "18446744073709551615", ""},
        {"-9223372036854775808", "-9223372036854775808", "-9223372036854775808", ""},
        {" 42 ", "42", "42", ""},
        {"1.5", "1.5", "1.5", ""},
        {"7.0", "7.0", "7.0", ""},
        {"1e-3", "0.001", "0.001", ""},
        {"inf", "inf", "inf", ""},
        {"-inf", "-inf", "-inf", ""},
        {"nan", "nan", "nan", ""},
        {"1,5", "", "1,5", "\"1,5\" is not a number."},
        {"abc", "", "abc", "\"abc\" is not a number."},
        {"0x10", "", "0x10", "\"0x10\" is not a number."},
        {"12abc", "", "12abc", "\"12abc\" is not a number."},
        {"", "", "", "\"\" is not a number."},
        {"1e400", "", "1e400", "\"1e400\" is beyond the real numbers a property list holds"},
        {"18446744073709551616", "", "18446744073709551616", "\"18446744073709551616\" is beyond the whole numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        editor->setDictionary(plist(QStringLiteral("{'s': '%1'}").arg(QString::fromUtf8(c.text))));
        resetCounts();
        // Dialogs and beeps are counted for each case, so those of an earlier refusal have to go
        // first.
        menus->clear();
        editor->beeps = 0;
        interaction().pick("Number");
        contextClick(0);
        // Lets pending events run before the dialogs are counted, so that a message shown from the
        // event loop is seen too.
        QApplication::processEvents();
        // An empty stored text marks a refusal, and the first character is enough to tell.
        if (*c.stored) {
            EXPECT_EQ(savedAsPython(), QStringLiteral("{'s': %1}").arg(QString::fromUtf8(c.stored)));
            EXPECT_EQ(list().cellTag(0, 0).toString(), "Number");
            EXPECT_EQ(modifiedCount, 1);
            EXPECT_TRUE(menus->dialogs().isEmpty());
        } else {
            EXPECT_EQ(savedAsPython(), QStringLiteral("{'s': '%1'}").arg(QString::fromUtf8(c.text)));
            EXPECT_EQ(list().cellTag(0, 0).toString(), "String");
            EXPECT_EQ(modifiedCount, 0);
            EXPECT_EQ(editor->beeps, 1);
            ASSERT_EQ(menus->dialogs().size(), 1) << "the user is told why";
            EXPECT_TRUE(menus->dialogs().first().message.startsWith(QString::fromUtf8(c.reason)))
                << menus->dialogs().first().message.toStdString();
        }
        // An accepted number is shown in its stored form, so " 42 " loses its blanks, while
        // refused text stays exactly as it was.
        EXPECT_EQ(list().cell(0, 1), QString::fromUtf8(c.shown));
    }
}

// The row was built from 'x', and the commit then stored "42". A conversion that still used the
// value from when the row was made would meet 'x' and be refused.
TEST_F(CellClicksTest, ATypeChangeReadsTheValueAsItIsNow)
{
    editor->setDictionary(plist("{'s': 'x'}"));
    list().setCell(0, 1, "42");
    editor->cellEdited = true;
    list().Event_CellAction(0, 1);
    interaction().pick("Number");
    contextClick(0);
    EXPECT_EQ(savedAsPython(), "{'s': 42}");
}

TEST_F(CellClicksTest, RemoveTakesTheEntryAndItsRowsAway)
{
    auto dictionary = plist("{'inner': {'a': 1, 'b': 2}, 'z': 1, 'arr': ['a', 'b', 'a']}");
    editor->setDictionary(dictionary);
    list().setExpanded(rowOf("inner"), true);
    // Makes sure the name was recorded as open, since otherwise the later check that Remove
    // forgets it would prove nothing.
    ASSERT_TRUE(editor->expandedRows.hasKey("inner"));
    interaction().pick("Remove");
    contextClick(rowOf("inner"));
    EXPECT_EQ(modifiedCount, 1);
    EXPECT_EQ(rowOf("inner"), -1);
    EXPECT_EQ(rowOf("a"), -1) << "its child rows went with it";
    EXPECT_FALSE(editor->expandedRows.hasKey("inner"));
    EXPECT_EQ(savedAsPython(), "{'arr': ['a', 'b', 'a'], 'z': 1}");

    // The clicked one of two equal elements, in the data as in the list.
    list().setExpanded(rowOf("arr"), true);
    const int arr = rowOf("arr");
    interaction().pick("Remove");
    // The rows below arr are a, b, a, so arr + 3 is the second "a". Finding the element by
    // equality would hit the first one and leave ['b', 'a'].
    contextClick(arr + 3);
    EXPECT_EQ(savedAsPython(), "{'arr': ['a', 'b'], 'z': 1}");
    EXPECT_EQ(list().cell(arr + 1, 0), "a");
    EXPECT_EQ(list().cell(arr + 2, 0), "b");
    // z has moved up by one, from arr + 4, so exactly one row was taken out.
    EXPECT_EQ(list().cell(arr + 3, 0), "z");
    EXPECT_EQ(modifiedCount, 2);
}

// One array stands under two keys, so its elements show twice. Removing "a" through x changes the
// shared array but leaves y's rows as they were, and y's first row then names an element that is
// no longer there.
TEST_F(CellClicksTest, RemoveOfARowWhoseElementHasGoneOnlyTakesTheRow)
{
    auto dictionary = plist("{'x': ['a', 'b']}");
    dictionary->value("y", dictionary->objectForKey("x"));
    editor->setDictionary(dictionary);
    list().setExpanded(rowOf("y"), true);
    list().setExpanded(rowOf("x"), true);
    interaction().pick("Remove");
    contextClick(rowOf("x") + 1);
    EXPECT_EQ(savedAsPython(), "{'x': ['b'], 'y': ['b']}");
    editor->beeps = 0;
    const int rows = list().rowCount();
    interaction().pick("Remove");
    // The stale row says "a" but the array now holds only 'b'. Removing by position would take 'b'
    // away, so the data has to stay untouched, with a beep and one row fewer.
    contextClick(rowOf("y") + 1);
    EXPECT_EQ(savedAsPython(), "{'x': ['b'], 'y': ['b']}");
    EXPECT_EQ(list().rowCount(), rows - 1);
    EXPECT_EQ(editor->beeps, 1);
}

// Each case clicks the add icon of a closed container and picks a type. The data and the list are
// checked separately because they differ in order: a new array element is stored last but shown
// first.
TEST_F(CellClicksTest, AddPutsTheNewItemDirectlyBelowItsContainer)
{
    struct Case {
        const char* name;
        QString fixture;
        QString container;
        QString choice;
        QString stored;
        QString rowText;
        bool folder;
    } cases[] = {
        {"first free key", "{'c': {'Untitled # 1': 1, 'Untitled # 3': 3}}", "c", "String",
         "'c': {'Untitled # 1': 1, 'Untitled # 2': 'Hello there', 'Untitled # 3': 3}", "Untitled # 2", false},
        {"array of four", "{'arr': [1, 2, 3, 4]}", "arr", "Number", "'arr': [1, 2, 3, 4, 127]", "item 5", false},
        {"dictionary in array", "{'list': []}", "list", "Dictionary", "'list': [{}]", "item 1", true},
        {"Boolean", "{'d': {}}", "d", "Boolean", "'d': {'Untitled # 1': True}", "Untitled # 1", false},
        {"array", "{'e': {}}", "e", "Array", "'e': {'Untitled # 1': []}", "Untitled # 1", true},
    };
    // Each container has a name of its own: opened names stay recorded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setDictionary(plist(c.fixture));
        resetCounts();
        const int row = rowOf(c.container);
        // The container has to start closed, or the later check that the add opened it would pass
        // without meaning.
        ASSERT_FALSE(list().expanded(row));
        menus->titles.clear();
        interaction().pick(c.choice);
        // An x of 5 in the Value column falls on the add icon.
        click(row, 1, 5);
        ASSERT_EQ(menus->titles.size(), 1);
        EXPECT_EQ(menus->titles.first(), "Add");
        EXPECT_EQ(menus->menus.last(), (QStringList{"String", "Number", "Boolean", "-", "Dictionary", "Array"}));
        EXPECT_TRUE(savedAsPython().contains(c.stored)) << savedAsPython().toStdString();
        EXPECT_EQ(modifiedCount, 1);
        EXPECT_TRUE(list().expanded(row)) << "the container opened first";
        // Directly below the container, whatever the sorted place. In the first case "Untitled #
        // 2" stands above "Untitled # 1" for now. An array's label counts the new element, so four
        // elements give "item 5".
        EXPECT_EQ(list().cell(row + 1, 0), c.rowText);
        EXPECT_EQ(list().rowDepth(row + 1), list().rowDepth(row) + 1);
        EXPECT_EQ(list().rowIsFolder(row + 1), c.folder);
        EXPECT_EQ(list().listIndex(), row + 1);
        EXPECT_EQ(editor->highlightedRow, -1);
        // Ends any typing the add opened, so that the next case does not replace the dictionary
        // under an open editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
    }
}

TEST_F(CellClicksTest, AnAddIntoAContainerThatCannotChangeMakesNoRow)
{
    auto dictionary = plist("{'top': 1}");
    // make() gives a dictionary that cannot change, unlike makeMutable(), while the one around it
    // still can. The editor as a whole is therefore mutable, and the Add menu is offered before
    // the add fails.
    dictionary->value("fixed", kx::ns::Dictionary::make().get());
    editor->setDictionary(dictionary);
    const int row = rowOf("fixed");
    interaction().pick("String");
    click(row, 1, 5);
    // The one beep is the only effect: no change is raised and the container stays empty.
    EXPECT_EQ(editor->beeps, 1);
    EXPECT_EQ(modifiedCount, 0);
    EXPECT_EQ(savedAsPython(), "{'fixed': {}, 'top': 1}");
    // Whatever the list shows, each row still has its row tag.
    for (int r = 0; r < list().rowCount(); ++r)
        EXPECT_FALSE(embedableDictionaryEditor::rowTagParts(list().rowTag(r)).container.isNil()) << r;
}

// One editor goes through all the clicks and the menus are never cleared, so the menu count of 1
// checked to the end is the one opened by the first click.
TEST_F(CellClicksTest, PlainClicksByColumnAndPosition)
{
    editor->setDictionary(plist("{'c': {'k': 1}, 's': 'x', 'b': True}"));
    // The add icon ends before x = 18.
    interaction().dismissMenu();
    click(rowOf("c"), 1, 17);
    EXPECT_EQ(menus->menus.size(), 1);
    EXPECT_EQ(list().listIndex(), -1) << "a dismissed menu still handles the click";
    click(rowOf("c"), 1, 18);
    EXPECT_EQ(menus->menus.size(), 1);
    EXPECT_EQ(list().listIndex(), rowOf("c")) << "the list handled that click itself";

    // A String value opens for typing, cellEdited cleared.
    editor->cellEdited = true;
    click(rowOf("s"), 1);
    EXPECT_FALSE(editor->cellEdited);
    EXPECT_EQ(list().editingRow(), rowOf("s"));
    EXPECT_EQ(list().editingColumn(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();

    // The Key column: only lastrow.
    click(rowOf("b"), 0);
    EXPECT_EQ(editor->lastrow, rowOf("b"));
    EXPECT_EQ(list().editingRow(), -1);
    EXPECT_EQ(menus->menus.size(), 1);
    EXPECT_EQ(modifiedCount, 0);

    // A read-only editor opens nothing and offers no Add menu.
    editor->setDictionary(immutablePlist("{'c': {'k': 1}, 's': 'x'}"));
    // The same two places that opened an editor and a menu above, now without effect.
    click(rowOf("s"), 1);
    click(rowOf("c"), 1, 5);
    EXPECT_EQ(list().editingRow(), -1);
    EXPECT_EQ(menus->menus.size(), 1);
}

TEST_F(CellClicksTest, TheRowShowsItsBandWhileTheMenuIsOpen)
{
    editor->setDictionary(plist("{'CFBundleName': 'Demo', 'Info': {'a': 1}, 'Flag': 'yes', 'Count': 3}"));
    QImage during;
    // Starts at -1, so the comparison below fails if the menu never opened and the hook never ran.
    std::int64_t highlighted = -1;
    menus->whileOpen = [&] {
        highlighted = editor->highlightedRow;
        during = screenshot(window->widget(), "plisteditor-context-menu-open");
    };
    // The menu is dismissed, so neither the data nor the selection changes, and a difference
    // between the two pictures comes from the band.
    interaction().dismissMenu();
    contextClick(rowOf("Flag"));
    // The hook refers to this test's locals and is meant for the first menu only, so it is taken
    // off before the next click.
    menus->whileOpen = nullptr;
    EXPECT_EQ(highlighted, rowOf("Flag"));
    const QImage after = window->widget()->grab().toImage();
    EXPECT_NE(during, after) << "the band comes and goes with the menu";

    interaction().pick("Boolean");
    // Picks the change for real this time, and the picture shows the row with a check box in place
    // of 'yes'.
    contextClick(rowOf("Flag"));
    EXPECT_TRUE(hasContent(screenshot(window->widget(), "plisteditor-changed-to-boolean")));
}

} // namespace
