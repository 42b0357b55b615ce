// Entries through the clipboard as XML property lists (read back by
// plistlib): the rows a command concerns, Cut, Paste's target, refused
// clipboard text, Tab from key to value, the Edit menu's enabling, and the
// list's own Cut, Copy and Paste actions.
#include "EditorTestSupport.h"

#include "app/core/services/MainMenuBar.h"

#include "platform/core/SystemLog.h"
#include "platform/foundation/Null.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/menus/MenuItem.h"

#include <QClipboard>
#include <QLineEdit>

namespace {

using kx::ui::MenuItem;

// Each test loads a dictionary, runs a command through the list, a context menu or the menu bar,
// and then compares two results in Python notation: the clipboard and what the editor would save.
// The clipboard, the menu bar and the log sink outlive a single test, so SetUp puts them in a
// known state and TearDown lets go of the bar and the sink.
class EditorClipboardTest : public kxtest::EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        m_app = std::make_unique<kx::ui::Application>();
        m_app->setMenuBar(MainMenuBar::instance());
        // The log is collected line by line so that a test can count what a refused Paste reports.
        kx::SystemLog::setSink([this](const QString& line) { log << line; });
        QApplication::clipboard()->clear();
        list().SetFocus();
        // Delivers the focus change before the test body starts, since some commands go to
        // whichever control has the focus.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The sink's lambda holds this fixture's address, so it has to go before the fixture does.
        // The rest is undone in the reverse order of SetUp.
        kx::SystemLog::setSink(nullptr);
        m_app.reset();
        MainMenuBar::resetForTesting();
        EditorTest::TearDown();
    }

    // The clipboard's text as plistlib reads it.
    QString clipboardAsPython()
    {
        // The counter gives each read a file of its own (clip1.plist, clip2.plist), so no read can
        // find the text of an earlier one.
        const QString file = m_sandbox.path(QStringLiteral("clip%1.plist").arg(++m_clips));
        QFile out(file);
        // An empty result equals none of the expected texts, which are at least "{}", so a file
        // that cannot be opened fails the comparison.
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(QApplication::clipboard()->text().toUtf8());
        // Closed before python reads it, so that buffered bytes are on disk.
        out.close();
        return kxtest::plistlib::pythonValue(file);
    }
    // Puts the XML that plistlib writes of a Python value on the clipboard.
    void clipboardFromPython(const QString& value)
    {
        // The value is placed in the python source as it stands, so it may be any expression that
        // plistlib can write.
        const kxtest::ProgramResult made =
            kxtest::plistlib::run(QStringLiteral("sys.stdout.write(plistlib.dumps(%1).decode())").arg(value));
        // ASSERT_TRUE needs a function that returns void, and it leaves only this helper: the
        // calling test goes on with the clipboard as it was.
        ASSERT_TRUE(made.ok()) << made;
        QApplication::clipboard()->setText(made.outText());
    }

    MenuItem* barItem(const QString& name) { return MainMenuBar::instance()->findByName(name); }

    QStringList log;
    std::unique_ptr<kx::ui::Application> m_app;

private:
    int m_clips = 0;
};

// Holds a number, a text, a dictionary and an array, the last two for rows that must be opened
// first. 'n' stands before 'arr' here, while the saved texts below list the keys sorted.
const QString kClipboardFixture = QStringLiteral("{'a': 1, 'b': 'x', 'n': {'deep': True, 'list': [1.5]}, 'arr': ['e']}");

// The row under the menu wins over the selection: with 'a' selected and the menu opened on 'n',
// only 'n' is copied. Without a menu the selection counts, and with neither the command works on
// no entry.
TEST_F(EditorClipboardTest, CopyAndCutActOnTheMenusRowOutsideTheSelectionElseOnTheSelection)
{
    struct Case {
        const char* name;
        QString selected;    // empty: none
        QString menuRow;     // empty: the command from code, no menu open
        QString command;
        QString clipboard;
        QString saved;
        int modified;
    } cases[] = {
        {"copy the selected row", "a", "a", "Copy", "{'a': 1}",
         "{'a': 1, 'arr': ['e'], 'b': 'x', 'n': {'deep': True, 'list': [1.5]}}", 0},
        {"copy another row", "a", "n", "Copy", "{'n': {'deep': True, 'list': [1.5]}}",
         "{'a': 1, 'arr': ['e'], 'b': 'x', 'n': {'deep': True, 'list': [1.5]}}", 0},
        {"copy with nothing concerned", "", "", "Copy", "{}",
         "{'a': 1, 'arr': ['e'], 'b': 'x', 'n': {'deep': True, 'list': [1.5]}}", 0},
        {"cut another row", "a", "b", "Cut", "{'b': 'x'}", "{'a': 1, 'arr': ['e'], 'n': {'deep': True, 'list': [1.5]}}", 1},
        {"cut the selection", "n", "", "Cut", "{'n': {'deep': True, 'list': [1.5]}}", "{'a': 1, 'arr': ['e'], 'b': 'x'}", 1},
        {"cut with nothing concerned", "", "", "Cut", "{}",
         "{'a': 1, 'arr': ['e'], 'b': 'x', 'n': {'deep': True, 'list': [1.5]}}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setDictionary(plist(kClipboardFixture));
        // The counts add up across cases: without this, the second Cut that removes something
        // would find 2 instead of 1.
        resetCounts();
        list().setListIndex(c.selected.isEmpty() ? -1 : rowOf(c.selected));
        if (c.menuRow.isEmpty()) {
            if (c.command == "Copy")
                EXPECT_TRUE(list().copy());
            else
                list().cut();
        } else {
            // The choice is made first, so that it is waiting when the click opens the menu.
            interaction().pick(c.command);
            contextClick(rowOf(c.menuRow));
        }
        // The clipboard is not cleared between cases. The "{}" after the case that copied 'n'
        // therefore shows that a Copy of nothing replaces the old text with an empty dictionary.
        EXPECT_EQ(clipboardAsPython(), c.clipboard);
        EXPECT_EQ(savedAsPython(), c.saved);
        EXPECT_EQ(modifiedCount, c.modified);
        if (!c.selected.isEmpty() && c.selected != c.menuRow && !c.menuRow.isEmpty()) {
            EXPECT_EQ(list().listIndex(), rowOf(c.selected)) << "the selection is left alone";
        }
    }
}

TEST_F(EditorClipboardTest, ANestedEntryIsCopiedFlatAndAnArrayElementNever)
{
    editor->setDictionary(plist(kClipboardFixture));
    // 'deep' has a row to click only while 'n' is open.
    list().setExpanded(rowOf("n"), true);
    interaction().pick("Copy");
    contextClick(rowOf("deep"));
    EXPECT_EQ(clipboardAsPython(), "{'deep': True}");

    // Cut of an array element copies nothing, so it removes nothing either.
    list().setExpanded(rowOf("arr"), true);
    list().setListIndex(rowOf("e"));
    list().cut();
    // The clipboard held 'deep' until now, so the Cut did write an empty dictionary over it.
    EXPECT_EQ(clipboardAsPython(), "{}");
    EXPECT_GE(rowOf("e"), 0);
    EXPECT_TRUE(savedAsPython().contains("'arr': ['e']"));
    EXPECT_EQ(editor->beeps, 1);
    EXPECT_EQ(modifiedCount, 0);
}

TEST_F(EditorClipboardTest, ACopyThatCannotBeSerialisedLeavesTheClipboardAndTheRows)
{
    auto dictionary = plist("{'a': 1}");
    // A property list has no null, and plistlib cannot write one, so the entry is added in memory.
    dictionary->value("odd", kx::ns::Null::null().get());
    editor->setDictionary(dictionary);
    QApplication::clipboard()->setText("kept");
    list().setListIndex(rowOf("odd"));
    EXPECT_FALSE(list().copy());
    // Cut depends on its copy: when that fails, the row must stay, or the entry would be lost from
    // both places.
    list().cut();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    EXPECT_GE(rowOf("odd"), 0);
    EXPECT_EQ(modifiedCount, 0);
}

// Merging replaces equal keys and keeps the others: at the top level 'a' goes from 1 to 99, 'new'
// is added and 'b' stays. Beside 'deep' the same happens inside 'n', and the outer 'a' remains 1.
// A menu on 'n' itself pastes next to 'n', not into it.
TEST_F(EditorClipboardTest, PasteMergesIntoTheDictionaryThatHoldsTheMenusRow)
{
    struct Case {
        const char* name;
        QString open;        // a row to open first
        QString menuRow;     // empty: Paste from code, into the top level
        QString saved;
    } cases[] = {
        {"top level", "", "", "{'a': 99, 'arr': ['e'], 'b': 'x', 'n': {'deep': True, 'list': [1.5]}, 'new': [1, 2]}"},
        {"beside a nested entry", "n", "deep",
         "{'a': 1, 'arr': ['e'], 'b': 'x', 'n': {'a': 99, 'deep': True, 'list': [1.5], 'new': [1, 2]}}"},
        {"a top-level dictionary row", "", "n",
         "{'a': 99, 'arr': ['e'], 'b': 'x', 'n': {'deep': True, 'list': [1.5]}, 'new': [1, 2]}"},
        {"an array element", "arr", "e", "{'a': 1, 'arr': ['e'], 'b': 'x', 'n': {'deep': True, 'list': [1.5]}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setDictionary(plist(kClipboardFixture));
        if (!c.open.isEmpty())
            list().setExpanded(rowOf(c.open), true);
        resetCounts();
        clipboardFromPython("{'a': 99, 'new': [1, 2]}");
        if (c.menuRow.isEmpty()) {
            list().Paste();
        } else {
            interaction().pick("Paste");
            contextClick(rowOf(c.menuRow));
        }
        EXPECT_EQ(savedAsPython(), c.saved);
        EXPECT_EQ(modifiedCount, 1) << "raised even when nothing merged";
        // Rebuilt: top-level rows sorted, opened names open again.
        EXPECT_EQ(list().cell(0, 0), "a");
        if (!c.open.isEmpty()) {
            EXPECT_TRUE(list().expanded(rowOf(c.open)));
        }
        // Only these two cases paste into the top level; with the array element nothing is added
        // at all.
        if (c.menuRow.isEmpty() || c.menuRow == "n") {
            EXPECT_GE(rowOf("new"), 0);
        }
    }
}

// Three refusals: text that does not parse, a property list whose root is an array, and an empty
// clipboard.
TEST_F(EditorClipboardTest, ClipboardTextThatIsNoDictionaryChangesNothing)
{
    editor->setDictionary(plist("{'a': 1}"));
    resetCounts();
    QApplication::clipboard()->setText("not a property list");
    list().Paste();
    clipboardFromPython("['one', 'two']");
    list().Paste();
    QApplication::clipboard()->clear();
    list().Paste();
    EXPECT_EQ(savedAsPython(), "{'a': 1}");
    EXPECT_EQ(modifiedCount, 0);
    const QStringList lines = log.filter("pasteFromClipboard");
    // Only the array is logged, as the check for "one" confirms. This must be an ASSERT, because
    // first() may not be called on an empty list.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith("embedableDictionaryEditor.editor.pasteFromClipboard Unkown data "));
    EXPECT_TRUE(lines.first().contains("one")) << lines.first().toStdString();
}

TEST_F(EditorClipboardTest, TabMovesFromAKeyToItsValueOnlyForTextAndNumberEntries)
{
    editor->setDictionary(plist("{'s': 'x', 'n': 2, 'b': True, 'd': {}, 'arr': ['e']}"));
    list().setExpanded(rowOf("arr"), true);
    struct Case {
        QString row;
        int column;
        QString key;
        bool consumed;
    } cases[] = {
        {"s", 0, "\t", true},  {"n", 0, "\t", true},  {"s", 1, "\t", false}, {"b", 0, "\t", false},
        {"d", 0, "\t", false}, {"e", 0, "\t", false}, {"s", 0, "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.row + " " + QString::number(c.column)).toStdString());
        EXPECT_EQ(list().Event_CellKeyDown(rowOf(c.row), c.column, c.key), c.consumed);
        // A consumed Tab may have opened the value's cell. Escape closes it so that the next case
        // starts without an open editor.
        if (list().editingRow() >= 0) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QApplication::processEvents();
        }
    }

    // Typed: the new key is committed and the value opens for typing.
    const int row = rowOf("s");
    list().EditCell(row, 0);
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(line, nullptr);
    // With the old key selected, the typed letter replaces it; otherwise the key could become
    // 'st'.
    line->selectAll();
    QTest::keyClicks(line, "t");
    QTest::keyClick(line, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(list().editingRow(), row);
    EXPECT_EQ(list().editingColumn(), 1);
    EXPECT_TRUE(savedAsPython().contains("'t': 'x'"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
}

TEST_F(EditorClipboardTest, TheEditorEnablesCopyAndPasteByItsRules)
{
    editor->setDictionary(plist("{'a': 1}"));
    MenuItem* cut = barItem("EditCut");
    MenuItem* copy = barItem("EditCopy");
    MenuItem* paste = barItem("EditPaste");
    ASSERT_TRUE(cut && copy && paste);
    // Everything is switched off first, so an item that ends up enabled was enabled by the
    // editor's handler. Cut stays off in all four checks.
    auto enabling = [&] {
        for (MenuItem* item : {cut, copy, paste})
            item->setEnabled(false);
        list().Event_EnableMenuItems();
        return QList<bool>{cut->Enabled(), copy->Enabled(), paste->Enabled()};
    };
    EXPECT_EQ(enabling(), (QList<bool>{false, false, false}));
    list().setListIndex(0);
    EXPECT_EQ(enabling(), (QList<bool>{false, true, false}));
    list().setListIndex(-1);
    // A highlighted row is enough for Copy, even with no selection.
    editor->highlightedRow = 0;
    EXPECT_EQ(enabling(), (QList<bool>{false, true, false}));
    editor->highlightedRow = -1;
    // Any text enables Paste; whether it is a dictionary is decided only when pasting.
    QApplication::clipboard()->setText("anything");
    EXPECT_EQ(enabling(), (QList<bool>{false, false, true}));

    // With the focus in the list the bar's own enabling keeps all three on.
    list().SetFocus();
    QApplication::processEvents();
    // With no row chosen and no text to paste, the editor's rules give no reason to enable
    // anything, so what is on afterwards comes from the bar.
    QApplication::clipboard()->clear();
    MainMenuBar::instance()->updateEnabling();
    EXPECT_TRUE(cut->Enabled());
    EXPECT_TRUE(copy->Enabled());
    EXPECT_TRUE(paste->Enabled());
}

TEST_F(EditorClipboardTest, TheBarsCommandsReachTheFocusedListFirst)
{
    editor->setDictionary(plist("{'a': 1, 'b': 2}"));
    list().setListIndex(rowOf("b"));
    list().SetFocus();
    QApplication::processEvents();
    // The editor has no handler for EditCut, as checked below, so a handled command must have
    // reached the list.
    EXPECT_TRUE(kx::ui::dispatchMenuCommand(*barItem("EditCut")));
    EXPECT_EQ(clipboardAsPython(), "{'b': 2}");
    EXPECT_EQ(savedAsPython(), "{'a': 1}");
    EXPECT_TRUE(kx::ui::dispatchMenuCommand(*barItem("EditPaste")));
    EXPECT_EQ(savedAsPython(), "{'a': 1, 'b': 2}");
    // The editor's own action: Copy only.
    EXPECT_TRUE(editor->menuHandlers().handles("EditCopy"));
    EXPECT_FALSE(editor->menuHandlers().handles("EditCut"));
    EXPECT_FALSE(editor->menuHandlers().handles("EditPaste"));
}

TEST(CopyHackedListbox, HandledFlagsWithAndWithoutOwnersHandlers)
{
    copyHackedListbox list;
    // No owner: Copy goes on to the next responder, Cut and Paste do not.
    EXPECT_FALSE(list._EditCopy_Action());
    EXPECT_TRUE(list._EditCut_Action());
    EXPECT_TRUE(list._EditPaste_Action());
    EXPECT_FALSE(list.copy());

    QStringList raised;
    // Captured by reference, so the attached handler's answer can be switched later without
    // attaching it again.
    bool copies = false;
    list.copyToClipboard.attach([&](copyHackedListbox&) {
        raised << "copy";
        return copies;
    });
    list.removeSelectedRows.attach([&](copyHackedListbox&) { raised << "remove"; });
    list.pasteFromClipboard.attach([&](copyHackedListbox&) { raised << "paste"; });
    EXPECT_FALSE(list._EditCopy_Action());
    EXPECT_TRUE(list._EditCut_Action()) << "handled though nothing was copied";
    copies = true;
    EXPECT_TRUE(list._EditCopy_Action());
    list.cut();
    list.Paste();
    EXPECT_TRUE(list._EditPaste_Action());
    // In order: the Copy action, the Cut action whose copy fails and so removes nothing, the Copy
    // action again, cut() with its copy and remove, then Paste() and the Paste action.
    EXPECT_EQ(raised, (QStringList{"copy", "copy", "copy", "copy", "remove", "paste", "paste"}));
    EXPECT_TRUE(list.isEventImplemented("copyToClipboard"));
}

} // namespace
