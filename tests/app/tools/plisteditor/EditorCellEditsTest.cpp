// Committed cells written back with their types as plistlib reads them:
// numbers by the kind the row holds, check boxes, renames, and array
// elements found by identity rather than by equality.
#include "EditorTestSupport.h"

#include "platform/core/NumberText.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

namespace {

using kxtest::EditorTest;

// The fixture every commit case starts from.
const QString kFixture = QStringLiteral(
    "{'n': 1, 'r': 0.5, 's': 'x', 'b': True, 'd': datetime.datetime(2026, 1, 2, 3, 4, 5), 'arr': ['a', 'b', 'a']}");

class CellEditsTest : public EditorTest {
protected:
    void TearDown() override
    {
        kx::setNumberLocale(std::nullopt);
        EditorTest::TearDown();
    }
};

TEST_F(CellEditsTest, ACommittedCellIsStoredWithItsType)
{
    struct Case {
        const char* name;
        QString key;        // the row
        int column;
        bool edited;        // cellEdited when the edit ends
        QString text;       // typed; empty for a check box click
        const char* locale;
        QString stored;     // the entry as plistlib reads it
        int modified;
        QString cell;       // the committed cell's text afterwards
    } cases[] = {
        {"whole number", "n", 1, true, "12", "en_US", "'n': 12", 1, "12"},
        {"blanks around", "n", 1, true, " 12 ", "en_US", "'n': 12", 1, "12"},
        {"full stop", "r", 1, true, "12.5", "en_US", "'r': 12.5", 1, "12.5"},
        {"negative real", "r", 1, true, "-3.75", "de_DE", "'r': -3.75", 1, "-3.75"},
        {"number for a date", "d", 1, true, "5", "en_US", "'d': datetime.datetime(2026, 1, 2, 3, 4, 5)", 0,
         "2026-01-02T03:04:05Z"},
        {"string", "s", 1, true, "hello", "en_US", "'s': 'hello'", 1, "hello"},
        {"nothing typed", "n", 1, false, "99", "en_US", "'n': 1", 0, "99"},
        {"key cell untouched", "s", 0, false, "s", "en_US", "'s': 'x'", 0, "s"},
        {"check box", "b", 1, true, "", "en_US", "'b': False", 1, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kx::setNumberLocale(QLocale(QString::fromLatin1(c.locale)));
        editor->setDictionary(plist(kFixture));
        resetCounts();
        const int row = rowOf(c.key);
        ASSERT_GE(row, 0);
        if (c.text.isEmpty()) {
            list().setCellCheck(row, c.column, !list().cellCheck(row, c.column));
        } else {
            list().setCell(row, c.column, c.text);
        }
        editor->cellEdited = c.edited;
        list().Event_CellAction(row, c.column);
        const QString saved = savedAsPython();
        EXPECT_TRUE(saved.contains(c.stored)) << saved.toStdString();
        EXPECT_EQ(modifiedCount, c.modified);
        EXPECT_EQ(list().cell(row, c.column), c.cell);
    }
}

TEST_F(CellEditsTest, TypingIntoAValueCellCommitsOnReturn)
{
    auto dictionary = plist(kFixture);
    editor->setDictionary(dictionary);
    const int row = rowOf("n");
    click(row, 1);
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(line, nullptr) << "a click on a Number value opens it for typing";
    EXPECT_FALSE(editor->cellEdited);
    line->selectAll();
    QTest::keyClicks(line, "42");
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(savedAsPython().contains("'n': 42,"));
    EXPECT_EQ(modifiedCount, 1);
}

TEST_F(CellEditsTest, CheckBoxesOfAReadOnlyEditorOrContainerStoreNothing)
{
    // A read-only editor: the box flips back at once and nothing is raised.
    auto immutable = immutablePlist("{'b': True}");
    editor->setDictionary(immutable);
    const int row = rowOf("b");
    list().setCellCheck(row, 1, false);
    list().Event_CellAction(row, 1);
    EXPECT_TRUE(list().cellCheck(row, 1));
    EXPECT_FALSE(editor->updating);
    EXPECT_EQ(modifiedCount, 0);

    // A mutable editor whose row lies in a dictionary that cannot change:
    // the box stays as clicked, but nothing is stored.
    auto dictionary = plist("{'top': 1}");
    dictionary->value("inner", kx::ns::Dictionary::make({{"flag", kx::ns::Number::withBool(true)}}).get());
    editor->setDictionary(dictionary);
    resetCounts();
    list().setExpanded(rowOf("inner"), true);
    const int flag = rowOf("flag");
    ASSERT_GE(flag, 0);
    list().setCellCheck(flag, 1, false);
    list().Event_CellAction(flag, 1);
    EXPECT_FALSE(list().cellCheck(flag, 1));
    EXPECT_EQ(modifiedCount, 0);
    EXPECT_TRUE(savedAsPython().contains("'inner': {'flag': True}"));
}

// A dictionary whose owner refuses every new value.
class RefusingDictionary : public Foundation::NSMutableDictionary {
public:
    using NSMutableDictionary::NSMutableDictionary;

protected:
    bool cancelValueSet(const QString&, kx::ns::Object*) override { return true; }
};

TEST_F(CellEditsTest, ACommitThatCannotChangeItsContainer)
{
    // In a nested dictionary that cannot change: nothing stored, nothing raised.
    auto dictionary = plist("{'top': 1}");
    dictionary->value("inner", kx::ns::Dictionary::make({{"name", kx::ns::String::make("v")}}).get());
    editor->setDictionary(dictionary);
    list().setExpanded(rowOf("inner"), true);
    const int name = rowOf("name");
    list().setCell(name, 1, "w");
    editor->cellEdited = true;
    list().Event_CellAction(name, 1);
    EXPECT_EQ(modifiedCount, 0);
    EXPECT_TRUE(savedAsPython().contains("'inner': {'name': 'v'}"));

    // Refused by the dictionary's owner: unchanged, but raised all the same.
    auto refusing = std::make_shared<RefusingDictionary>(plist("{'s': 'x'}")->Handle());
    editor->setDictionary(refusing);
    resetCounts();
    list().setCell(0, 1, "y");
    list().Event_CellAction(0, 1);
    EXPECT_EQ(modifiedCount, 1);
    EXPECT_EQ(savedAsPython(), "{'s': 'x'}");
}

TEST_F(CellEditsTest, RenamesMoveTheValueButNeverOntoAnotherEntry)
{
    struct Case {
        const char* name;
        QString newKey;
        QString saved;
        int modified;
        int beeps;
        QString keyCell;
        QString told;   // the reason given, empty: none
    } cases[] = {
        {"new key", "t", "{'other': 2, 't': 'x'}", 1, 0, "t", ""},
        {"same key", "s", "{'other': 2, 's': 'x'}", 1, 0, "s", ""},
        {"empty key", "", "{'': 'x', 'other': 2}", 1, 0, "", ""},
        {"taken key", "other", "{'other': 2, 's': 'x'}", 0, 1, "s",
         "Another entry is already named \"other\". Each key of a dictionary names one entry: choose a name no "
         "other entry here has. | The key was left as it was."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setDictionary(plist("{'s': 'x', 'other': 2}"));
        resetCounts();
        editor->beeps = 0;
        menus->clear();
        const int row = rowOf("s");
        list().setCell(row, 0, c.newKey);
        editor->cellEdited = true;
        list().Event_CellAction(row, 0);
        QApplication::processEvents();
        QStringList told;
        for (const auto& dialog : menus->dialogs())
            told << dialog.message + " | " + dialog.explanation;
        EXPECT_EQ(told, c.told.isEmpty() ? QStringList() : QStringList{c.told});
        EXPECT_EQ(savedAsPython(), c.saved);
        EXPECT_EQ(modifiedCount, c.modified);
        EXPECT_EQ(editor->beeps, c.beeps);
        EXPECT_EQ(list().cell(row, 0), c.keyCell);
        // The row goes on naming its entry: a value commit lands under its key.
        list().setCell(row, 1, "y");
        list().Event_CellAction(row, 1);
        EXPECT_TRUE(savedAsPython().contains(QStringLiteral("'%1': 'y'").arg(c.keyCell))) << savedAsPython().toStdString();
    }
}

TEST_F(CellEditsTest, EqualArrayElementsAreToldApart)
{
    editor->setDictionary(plist(kFixture));
    list().setExpanded(rowOf("arr"), true);
    const int arr = rowOf("arr");
    const int third = arr + 3;
    ASSERT_EQ(list().cell(third, 0), "a");
    // The second "a": the list and the data agree on which one changed.
    list().setCell(third, 0, "z");
    editor->cellEdited = true;
    list().Event_CellAction(third, 0);
    EXPECT_TRUE(savedAsPython().contains("'arr': ['a', 'b', 'z']"));
    // The row now names the element it put there.
    list().setCell(third, 0, "7");
    list().setCellTag(third, 0, QStringLiteral("Number"));
    list().Event_CellAction(third, 0);
    EXPECT_TRUE(savedAsPython().contains("'arr': ['a', 'b', 7]"));
    EXPECT_EQ(modifiedCount, 2);
}

TEST_F(CellEditsTest, ARowWhoseElementLeftItsArrayWritesNothing)
{
    // One array under two keys: its elements show twice.
    auto dictionary = plist("{'x': ['a', 'b']}");
    dictionary->value("y", dictionary->objectForKey("x"));
    editor->setDictionary(dictionary);
    list().setExpanded(rowOf("y"), true);
    list().setExpanded(rowOf("x"), true);
    const int viaX = rowOf("x") + 1, viaY = rowOf("y") + 1;
    ASSERT_EQ(list().cell(viaX, 0), "a");
    ASSERT_EQ(list().cell(viaY, 0), "a");
    editor->cellEdited = true;
    list().setCell(viaX, 0, "new");
    list().Event_CellAction(viaX, 0);
    EXPECT_TRUE(savedAsPython().contains("'x': ['new', 'b']"));

    // The other row's element is gone: no write anywhere, a beep.
    editor->beeps = 0;
    list().setCell(viaY, 0, "stale");
    list().Event_CellAction(viaY, 0);
    EXPECT_EQ(savedAsPython(), "{'x': ['new', 'b'], 'y': ['new', 'b']}");
    EXPECT_EQ(editor->beeps, 1);
}

} // namespace
