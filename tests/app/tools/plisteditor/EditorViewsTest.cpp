// The list and XML views: switching with its events, typed XML applied to the
// same object, refused text, search in both views, heading and double clicks,
// column widths and the typing aids of the XML text.
#include "EditorTestSupport.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/String.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/kernel/NativeMessages.h"

#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace {

using kxtest::EditorTest;

// Gives the Qt text widget inside the area, so tests can work with its cursor, scroll bar and
// HTML. The cast yields null if the area's widget is of another class, and the callers use the
// result unchecked.
QTextEdit* edit(kx::ui::TextArea& area)
{
    return qobject_cast<QTextEdit*>(area.widget());
}

// Types into the XML text as the user does.
void type(kx::ui::TextArea& area, const QString& text)
{
    // Focus comes first, then one press and release for each character. Seven characters are
    // therefore seven separate edits, unlike retype, which replaces everything in a single
    // insertion.
    area.SetFocus();
    QTest::keyClicks(edit(area)->viewport(), text);
}

// Replaces the whole XML text as typing would (select all, then type).
void retype(kx::ui::TextArea& area, const QString& text)
{
    QTextEdit* e = edit(area);
    e->setFocus();
    e->selectAll();
    e->insertPlainText(text);
}

// Count is written after New on purpose: the list sorts its rows, so Count becomes row 0 and New
// row 1. The nested dictionary lets a test check that inner containers read from the text can be
// changed too.
const QString kXml = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n\t<key>New</key>\n\t<dict>\n\t\t<key>Deep</key>\n\t\t<string>yes</string>\n"
    "\t</dict>\n\t<key>Count</key>\n\t<integer>3</integer>\n</dict>\n</plist>\n");

TEST_F(EditorTest, SettingADictionaryShowsTheListAndRaisesDictionarySetOnce)
{
    auto dictionary = plist("{'A': 1}");
    editor->setDictionary(dictionary);
    EXPECT_EQ(editor->dictionary(), dictionary);
    EXPECT_TRUE(editor->isMutable());
    EXPECT_TRUE(list().visible());
    EXPECT_FALSE(xml().visible());
    // The hidden XML text must already be writable here, before its view is ever entered.
    EXPECT_FALSE(xml().readOnly());
    EXPECT_EQ(setCount, 1);
    EXPECT_EQ(viewCount, 0);
    EXPECT_EQ(modifiedCount, 0);
    EXPECT_EQ(editor->currentView, 0);
}

TEST_F(EditorTest, ViewSwitchesRaiseTheirEvents)
{
    struct Step {
        const char* action;   // "1", "0", "toggle", "type", "bad"
        int view;             // currentView afterwards
        // Counted from the start of the case, not from the step before. In "typed XML applied" the
        // insertion raises modified to 1, and the switch back applies the text, which raises it to
        // 2 and the view changes to 2. In the parse failure each attempt to leave adds one beep
        // and one message, while the other two totals stand still.
        int modified, viewChanged, beeps, messages;   // running totals
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"there and back without typing", {{"1", 1, 0, 1, 0, 0}, {"0", 0, 0, 2, 0, 0}}},
        {"list again rebuilds quietly", {{"0", 0, 0, 0, 0, 0}, {"0", 0, 0, 0, 0, 0}}},
        {"XML again remakes the text", {{"1", 1, 0, 1, 0, 0}, {"1", 1, 0, 1, 0, 0}}},
        {"toggle twice", {{"toggle", 1, 0, 1, 0, 0}, {"toggle", 0, 0, 2, 0, 0}}},
        {"typed XML applied", {{"1", 1, 0, 1, 0, 0}, {"type", 1, 1, 1, 0, 0}, {"0", 0, 2, 2, 0, 0}}},
        {"a parse failure keeps the XML view",
         {{"1", 1, 0, 1, 0, 0}, {"bad", 1, 1, 1, 0, 0}, {"0", 1, 1, 1, 1, 1}, {"0", 1, 1, 1, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new dictionary, since applied XML replaces the entries. The list view
        // is put in place before the counters are cleared, so none of this preparation shows in
        // the totals.
        editor->setDictionary(plist("{'Old': 'value'}"));
        editor->setView(0);
        resetCounts();
        editor->beeps = 0;
        // The dialogs of earlier cases stay in the record, so only the growth since this point is
        // compared.
        const qsizetype dialogsBefore = interaction().dialogs().size();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.action);
            const QString action = QString::fromLatin1(step.action);
            if (action == "1")
                editor->setView(1);
            else if (action == "0")
                editor->setView(0);
            else if (action == "toggle")
                editor->toggleView();
            else if (action == "type")
                retype(xml(), kXml);
            else if (action == "bad")
                retype(xml(), "<plist><dict><key>x</key>");
            EXPECT_EQ(editor->currentView, step.view);
            // The two views exclude each other, and after a refused switch it is still the XML
            // that must be visible.
            EXPECT_EQ(list().visible(), step.view == 0);
            EXPECT_EQ(xml().visible(), step.view == 1);
            EXPECT_EQ(modifiedCount, step.modified);
            EXPECT_EQ(viewCount, step.viewChanged);
            EXPECT_EQ(editor->beeps, step.beeps);
            EXPECT_EQ(interaction().dialogs().size() - dialogsBefore, step.messages);
        }
        // Tidy up: a refused text must not stay behind for the next case.
        editor->cellEdited = false;
        editor->setView(0);
    }
}

TEST_F(EditorTest, AppliedXmlReplacesTheEntriesOfTheSameObject)
{
    auto dictionary = plist("{'Old': 'value'}");
    editor->setDictionary(dictionary);
    // The handle of the underlying object is kept, because a new dictionary with the same entries
    // would pass every check on content.
    kx::ns::Object* before = dictionary->Handle();
    editor->setView(1);
    EXPECT_TRUE(xml().text().contains("<key>Old</key>"));
    resetCounts();
    retype(xml(), kXml);
    // Only the increase caused by the switch is of interest, so the count after typing is
    // remembered rather than fixed at a number.
    const int typed = modifiedCount;
    EXPECT_GE(typed, 1) << "typing raises modified at once";
    editor->setView(0);
    EXPECT_EQ(modifiedCount, typed + 1) << "the applied text once more";
    EXPECT_EQ(dictionary->Handle(), before);
    EXPECT_FALSE(dictionary->hasKey("Old"));
    EXPECT_EQ(dictionary->value("Count").toInt(), 3);
    // An assertion, since the cells read next exist only if both rows do. The sorted order also
    // fixes New at row 1, which is expanded below.
    ASSERT_EQ(list().rowCount(), 2);
    EXPECT_EQ(list().cell(0, 0), "Count");
    EXPECT_EQ(list().cell(1, 0), "New");
    // What came in through the text is mutable: it can be added to.
    list().setExpanded(1, true);
    // The row tag carries the value itself. Adding an entry through the tag and then finding it by
    // way of the root dictionary shows that the row and the dictionary share one nested object and
    // that it accepts changes.
    auto nested = Foundation::NSMutableDictionary::fromVariant(embedableDictionaryEditor::rowTagParts(list().rowTag(1)).value);
    ASSERT_TRUE(nested);
    nested->value("Added", kx::ns::String::make("x").get());
    EXPECT_TRUE(Foundation::NSDictionary::fromVariant(dictionary->value("New"))->hasKey("Added"));
}

TEST_F(EditorTest, RefusedTextLeavesTheDictionaryAndTheTextAlone)
{
    struct Case {
        const char* name;
        QString text;
        // An empty reason is compared exactly like the others, so for empty text the message must
        // end right after its two line breaks.
        QString reason;   // the message's text after the two line breaks; "*" any
    } cases[] = {
        {"not a property list", "<plist><dict><key>x</key>", "*"},
        {"a root array",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array><string>a</string></array>\n</plist>\n",
         "The property list's root object is not a dictionary."},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dictionary = plist("{'Keep': 'me'}");
        editor->setDictionary(dictionary);
        editor->setView(1);
        retype(xml(), c.text);
        if (c.text.isEmpty())
            edit(xml())->clear();
        // Set by hand so that the switch has an edited text to process in each case, the empty one
        // included, whatever the replacement above raised.
        editor->cellEdited = true;
        // Cleared after the typing, so the zero expected for modified below speaks only of the
        // refused switch.
        resetCounts();
        const qsizetype before = interaction().dialogs().size();
        editor->setView(0);
        ASSERT_EQ(interaction().dialogs().size(), before + 1);
        const QString message = interaction().dialogs().last().message;
        const QString lead = QStringLiteral("There was a error processing the XML values.\n\n");
        EXPECT_TRUE(message.startsWith(lead)) << message.toStdString();
        if (c.reason != "*") {
            EXPECT_EQ(message.mid(lead.size()), c.reason);
        } else {
            // The wording of a parser's message is not pinned down, only that something follows
            // the lead.
            EXPECT_GT(message.size(), lead.size()) << "the parser's reason follows";
        }
        EXPECT_EQ(editor->currentView, 1);
        EXPECT_TRUE(xml().visible());
        // The refused text has to remain exactly as typed, so the user can correct it instead of
        // starting again.
        EXPECT_EQ(xml().text(), c.text);
        EXPECT_EQ(viewCount, 0);
        EXPECT_EQ(modifiedCount, 0);
        EXPECT_EQ(dictionary->value("Keep").toString(), "me");
        EXPECT_EQ(dictionary->count(), 1);
        // With the edit mark cleared, the switch to the list no longer tries to apply the refused
        // text.
        editor->cellEdited = false;
        editor->setView(0);
    }
}

TEST_F(EditorTest, TypingIsDiscardedWhenTheXmlViewIsEnteredAgain)
{
    auto dictionary = plist("{'Keep': 'me'}");
    editor->setDictionary(dictionary);
    editor->setView(1);
    const QString made = xml().text();
    resetCounts();
    type(xml(), "garbage");
    EXPECT_TRUE(editor->cellEdited);
    EXPECT_EQ(modifiedCount, 7) << "every typed character, before any parse";
    // Entering the XML view while already in it makes the text anew from the dictionary. That
    // drops the typing without parsing it, so "garbage" brings up no message, and the edit mark
    // goes with it.
    editor->setView(1);
    EXPECT_EQ(xml().text(), made);
    EXPECT_FALSE(editor->cellEdited);
}

TEST_F(EditorTest, AnImmutableDictionaryIsReadOnly)
{
    auto dictionary = immutablePlist("{'Keep': 'me', 'List': ['a']}");
    ASSERT_TRUE(dictionary);
    editor->setDictionary(dictionary);
    EXPECT_FALSE(editor->isMutable());
    editor->setView(1);
    EXPECT_TRUE(xml().readOnly());
    // Checked on the widget as well as on the control, since it is the widget that receives the
    // keys.
    EXPECT_TRUE(edit(xml())->isReadOnly());
    editor->setView(0);
    EXPECT_EQ(modifiedCount, 0);
    // Row 0 would open for editing in a mutable dictionary, as the double click test below shows,
    // so only immutability can keep it closed here.
    editor->lastrow = 0;
    editor->editor()->Event_DoubleClick();
    EXPECT_EQ(list().editingRow(), -1);
}

TEST_F(EditorTest, DoubleClicksOpenTheKeyOfEntriesAndOfPlainElements)
{
    editor->setDictionary(plist("{'A': 'x', 'List': ['s', 7, True, {'k': 1}]}"));
    list().setExpanded(1, true);
    struct Case {
        int lastrow;
        // With List expanded the rows are A, List, 's', 7, True and the inner dictionary, numbered
        // 0 to 5. The string and the number open, the boolean and the dictionary do not. Row 6
        // lies past the end because the inner dictionary is still closed, and -1 means no row at
        // all.
        int editedRow;   // -1: nothing opens
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, -1}, {5, -1}, {6, -1}, {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastrow);
        // Escape closes the cell left open by the case before. Otherwise its row would still be
        // reported and could pass for the result of this double click.
        if (list().editingRow() >= 0 && QApplication::focusWidget())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_EQ(list().editingRow(), -1);
        // The event takes no row, so the handler's row is set here first.
        editor->lastrow = c.lastrow;
        list().Event_DoubleClick();
        EXPECT_EQ(list().editingRow(), c.editedRow);
        if (c.editedRow >= 0) {
            EXPECT_EQ(list().editingColumn(), 0);
        }
    }
}

TEST_F(EditorTest, AHeadingClickDoesNotSort)
{
    editor->setDictionary(plist("{'b': 1, 'a': 2, 'C': 3}"));
    // The event is called directly and has to answer true for both columns, while the headings and
    // the rows stay as they were.
    EXPECT_TRUE(list().Event_SortColumn(0));
    EXPECT_TRUE(list().Event_SortColumn(1));
    EXPECT_EQ(list().heading(0), "Key");
    EXPECT_EQ(list().heading(1), "Value");
    QStringList keys;
    for (int r = 0; r < list().rowCount(); ++r)
        keys << list().cell(r, 0);
    // This is the list's own order, which ignores case. A sort by character code would put C
    // first.
    EXPECT_EQ(keys, QStringList({"a", "b", "C"}));
}

TEST_F(EditorTest, ListSearchFindsTheFirstVisibleRowIgnoringCase)
{
    // Enough rows to scroll.
    QString python = "{";
    // Two digits with a leading zero make the sorted order match the numbers, so KeyNN sits at row
    // NN. Without the zero, Key10 would come before Key2.
    for (int i = 0; i < 40; ++i)
        python += QStringLiteral("'Key%1': 'value%1', ").arg(i, 2, 10, QChar('0'));
    // Zone is row 40 and ZZ row 41. The needle inside Zone belongs to a closed row and is passed
    // over, so the search lands on 41, and "hidden" finds nothing.
    python += "'Zone': {'Hidden': 'needle'}, 'ZZ': 'The NEEDLE here'}";
    editor->setDictionary(plist(python));
    struct Case {
        QString text;
        int row;   // -1: selection unchanged
    } cases[] = {{"key05", 5}, {"VALUE39", 39}, {"needle", 41}, {"hidden", -1}, {"Number", -1}, {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Row 2 matches none of the searches, so finding it still selected means that the search
        // left the selection alone.
        list().setListIndex(2);
        list().setScrollPosition(0);
        editor->search(c.text);
        EXPECT_EQ(list().listIndex(), c.row < 0 ? 2 : c.row);
        if (c.row >= 0) {
            // The found row may not lie above the top row, and the list must have moved from 0
            // even for row 5, so the search scrolls down to its match.
            EXPECT_LE(list().scrollPosition(), c.row);
            EXPECT_GT(list().scrollPosition(), 0);
            editor->search(c.text);
            EXPECT_EQ(list().listIndex(), c.row) << "a second search finds the same row";
        } else {
            EXPECT_EQ(list().scrollPosition(), 0);
        }
    }
}

TEST_F(EditorTest, XmlSearchShowsTheIndicatorAndLeavesTheSelection)
{
    kx::ManualClock clock;
    // Time now moves only when the test advances it, so the indicator's life can be checked just
    // before and just after one second without waiting.
    kx::Clock::install(&clock);
    QString python = "{";
    for (int i = 0; i < 60; ++i)
        python += QStringLiteral("'Key%1': 'value%1', ").arg(i, 2, 10, QChar('0'));
    python += "}";
    editor->setDictionary(plist(python));
    editor->setView(1);
    // Lets the new text be laid out before positions and scrolling are measured.
    QApplication::processEvents();
    QTextEdit* e = edit(xml());
    QTextCursor cursor = e->textCursor();
    cursor.setPosition(10);
    // Selects characters 10 to 13, well away from the match, so a search that moved the selection
    // would show.
    cursor.setPosition(14, QTextCursor::KeepAnchor);
    e->setTextCursor(cursor);
    auto* styled = xml().styledText();
    ASSERT_TRUE(styled);

    editor->search("VALUE12");
    const int at = int(xml().text().indexOf("value12"));
    ASSERT_TRUE(styled->findIndicator().has_value());
    // The query is in capitals and the text is not, so the match ignores case. Its length is that
    // of the seven characters searched for.
    EXPECT_EQ(styled->findIndicator()->location, at);
    EXPECT_EQ(styled->findIndicator()->length, 7);
    EXPECT_EQ(xml().selectionStart(), 10);
    EXPECT_EQ(xml().selectionLength(), 4);
    // The match's line is at the top.
    const QRect line = e->cursorRect(QTextCursor(e->document()->findBlock(at)));
    // The rectangle is relative to the visible area, and the few pixels of slack allow for the
    // margin above the line.
    EXPECT_GE(line.top(), -1);
    EXPECT_LE(line.top(), 4);
    EXPECT_GT(e->verticalScrollBar()->value(), 0);
    // The indicator goes after a second.
    clock.advanceMilliseconds(999);
    EXPECT_TRUE(styled->findIndicator().has_value());
    // This makes 1001 milliseconds in all.
    clock.advanceMilliseconds(2);
    EXPECT_FALSE(styled->findIndicator().has_value());

    // Nothing found, or nothing asked: nothing happens.
    const int scrolled = e->verticalScrollBar()->value();
    editor->search("absent");
    editor->search("");
    EXPECT_FALSE(styled->findIndicator().has_value());
    EXPECT_EQ(e->verticalScrollBar()->value(), scrolled);
    // The clock is local to this test, so the installed pointer must be gone before it goes out of
    // scope.
    kx::Clock::install(nullptr);
}

TEST_F(EditorTest, ColumnWidthsRoundTrip)
{
    editor->setDictionary(plist("{'A': 1}"));
    EXPECT_EQ(editor->editorColumnWidths(), "*, *");
    editor->setEditorColumnWidths("200, *");
    EXPECT_EQ(editor->editorColumnWidths(), "200, *");
    // The text read back could be a mere copy of what was set, so the width of the real column is
    // checked too.
    EXPECT_EQ(list().columnWidthAt(0), 200);
}

TEST_F(EditorTest, OpeningTheXmlTextTurnsEveryTypingAidOff)
{
    QList<QByteArray> sent;
    QList<QVariantList> arguments;
    // Records each message and still passes it on, so the settings take effect and can be read
    // from the control at the end.
    kx::ui::setMessenger([&](kx::ns::Handle receiver, const QByteArray& selector, const QVariantList& values) {
        sent << selector;
        arguments << values;
        return kx::ns::sendMessage(receiver, selector, values);
    });
    // The fixture's editor was opened before the recorder was in place, so a second one is needed
    // to catch the messages sent on opening.
    embedableDictionaryEditor* fresh = window->addControl(std::make_unique<embedableDictionaryEditor>());
    QApplication::processEvents();
    kx::ui::setMessenger(nullptr);
    const QList<QByteArray> expected{"documentView", "setImportsGraphics:", "setAutomaticLinkDetectionEnabled:",
                                     "setAutomaticQuoteSubstitutionEnabled:", "setSmartInsertDeleteEnabled:",
                                     "setAutomaticDashSubstitutionEnabled:", "setAutomaticTextReplacementEnabled:"};
    // Other messages may come before this one, so the comparison starts where the text view is
    // fetched, and from there the order must match exactly.
    const qsizetype first = sent.indexOf("documentView");
    ASSERT_GE(first, 0);
    EXPECT_EQ(sent.mid(first, expected.size()), expected);
    // Begins one further on, since documentView only fetches the view, while each of the six
    // setters after it must carry false.
    for (qsizetype i = first + 1; i < first + expected.size() && i < arguments.size(); ++i)
        EXPECT_EQ(arguments.at(i), QVariantList{false}) << sent.at(i).constData();
    EXPECT_FALSE(fresh->xmlEditor()->styledText()->importsGraphics());
}

TEST_F(EditorTest, TheXmlTextIsNeverChangedByTypingAidsAndRefusesPictures)
{
    editor->setDictionary(plist("{'A': 1}"));
    editor->setView(1);
    auto* styled = xml().styledText();
    ASSERT_TRUE(styled);
    EXPECT_FALSE(styled->importsGraphics());
    EXPECT_FALSE(styled->automaticLinkDetection());
    retype(xml(), "");
    // Each part would tempt one aid: the two hyphens a dash, the straight quotes curly ones, the
    // address a link. The characters are typed singly because an aid acts during typing.
    type(xml(), "a -- \"b\" 'c' www.example.com");
    EXPECT_EQ(xml().text(), "a -- \"b\" 'c' www.example.com");
    // A link would leave the plain text equal, so only the HTML can reveal it.
    EXPECT_FALSE(edit(xml())->toHtml().contains("href")) << "a web address stays plain";

    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    auto* data = new QMimeData;
    data->setImageData(picture);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    const QString before = xml().text();
    edit(xml())->paste();
    EXPECT_EQ(xml().text(), before);
    EXPECT_FALSE(edit(xml())->toHtml().contains("<img"));
}

} // namespace
