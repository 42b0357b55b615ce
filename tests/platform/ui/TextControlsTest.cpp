// The text field, text area and search field: masked entry switched while
// typing, selection, keys, handles and scroll bars, and the search actions.
#include "platform/core/CallLater.h"
#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/NativeScroller.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/SearchField.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextField.h"
#include "tests/platform/ui/ControlsATestSupport.h"
#include "tests/support/GuiFixture.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace {

using namespace kx::ui;
using kxtest::EventLog;

class TextControlsTest : public kxtest::GuiTest {};

QLineEdit* lineEdit(Control* control)
{
    // Gives null for a control whose widget is not a QLineEdit. The callers use the result
    // unchecked, so it is meant for the text and search fields only.
    return qobject_cast<QLineEdit*>(control->widget());
}

TEST_F(TextControlsTest, MaskSwitchesWhileTypingKeepingTextCursorAndSelection)
{
    auto window = kxtest::shownWindow();
    auto* field = kxtest::place<TextField>(*window, QStringLiteral("password"), {10, 10, 200, 22});
    field->setPassword(true);
    field->SetFocus();
    QTest::keyClicks(field->widget(), QStringLiteral("secret"));
    // Typing leaves the cursor at 6, and two steps left put it at 4, inside the word. A cursor
    // reset to the start or end by the switch would then be noticed.
    QTest::keyClick(field->widget(), Qt::Key_Left);
    QTest::keyClick(field->widget(), Qt::Key_Left);
    // The expected text repeats whatever character is shown first, so the test does not depend on
    // which mask character the style uses.
    EXPECT_EQ(lineEdit(field)->displayText(), QString(6, lineEdit(field)->displayText().at(0))) << "masked";

    EventLog log;
    // The log starts after the typing, so what it holds at the end comes from the two switches and
    // the keys between them.
    log.watch(field->TextChange);
    field->setPassword(false);
    EXPECT_EQ(lineEdit(field)->displayText(), QStringLiteral("secret"));
    EXPECT_EQ(field->cursorPosition(), 4);
    QTest::keyClicks(field->widget(), QStringLiteral("X"));
    // The X lands at position 4, between "secr" and "et", and leaves the cursor at 5.
    EXPECT_EQ(field->text(), QStringLiteral("secrXet")) << "typing goes on at the cursor";

    // A selection made backwards survives the switch with its direction.
    QTest::keyClick(field->widget(), Qt::Key_Left, Qt::ShiftModifier);
    // From 5, two steps with Shift select back to 3. The cursor then sits at the start of the
    // selection; a switch that rebuilt it forwards would report 5.
    QTest::keyClick(field->widget(), Qt::Key_Left, Qt::ShiftModifier);
    field->setPassword(true);
    EXPECT_EQ(field->selectionStart(), 3);
    EXPECT_EQ(field->selectionLength(), 2);
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_EQ(field->text(), QStringLiteral("secrXet"));
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("password.TextChange")}) << "only the typed X changed the text";

    // Masked text is not copied out.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    field->SelectAll();
    // QLineEdit's copy does nothing in a masked mode, so the text put on the clipboard beforehand
    // must still be there.
    lineEdit(field)->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(TextControlsTest, SelectionOfFieldAndArea)
{
    auto window = kxtest::shownWindow();
    auto* field = kxtest::place<TextField>(*window, QStringLiteral("field"), {10, 10, 200, 22});
    auto* area = kxtest::place<TextArea>(*window, QStringLiteral("area"), {10, 40, 200, 80});
    // Both controls go through the same checks. The lambdas choose the control by comparing
    // pointers, and the trace names the one that failed.
    for (Control* control : std::initializer_list<Control*>{field, area}) {
        auto setText = [&](const QString& t) { field == control ? field->setText(t) : area->setText(t); };
        auto start = [&] { return field == control ? field->selectionStart() : area->selectionStart(); };
        auto length = [&] { return field == control ? field->selectionLength() : area->selectionLength(); };
        auto selected = [&] { return field == control ? field->selectedText() : area->selectedText(); };
        SCOPED_TRACE(control->name().toStdString());
        setText(QStringLiteral("hello world"));
        field == control ? field->SelectAll() : area->SelectAll();
        EXPECT_EQ(start(), 0);
        EXPECT_EQ(length(), 11);
        // In "hello world" position 6 is the w, so a length of 3 selects "wor".
        field == control ? field->setSelectionStart(6) : area->setSelectionStart(6);
        EXPECT_EQ(length(), 0) << "a new start leaves an empty selection";
        field == control ? field->setSelectionLength(3) : area->setSelectionLength(3);
        EXPECT_EQ(selected(), QStringLiteral("wor"));
        // Out of range: clamped to the text.
        field == control ? field->setSelectionStart(50) : area->setSelectionStart(50);
        // The text has 11 characters, so a start of 50 becomes 11, the place after the last one.
        EXPECT_EQ(start(), 11);
        field == control ? field->setSelectionLength(-4) : area->setSelectionLength(-4);
        EXPECT_EQ(length(), 0);
    }
}

TEST_F(TextControlsTest, KeyDownGetsTheFrameworkKeyTextAndMaySwallowIt)
{
    auto window = kxtest::shownWindow();
    auto* field = kxtest::place<TextField>(*window, QStringLiteral("field"), {10, 10, 200, 22});
    QStringList keys;
    // The handler sees a key before the field acts on it, and returning true keeps the key from
    // the field. It records the first character's code, so keys without a printable character can
    // be compared too.
    field->KeyDown.attach([&](Control&, const QString& key) {
        keys << QString::number(key.at(0).unicode());
        return key == QStringLiteral("z"); // swallows z
    });
    field->SetFocus();
    QTest::keyClicks(field->widget(), QStringLiteral("az"));
    QTest::keyClick(field->widget(), Qt::Key_Backspace);
    QTest::keyClick(field->widget(), Qt::Key_Left);
    QTest::keyClick(field->widget(), Qt::Key_Return);
    // One number for each key sent, in order: a, z, Backspace, Left, Return. The z is listed
    // although it was swallowed, because the handler still saw it.
    EXPECT_EQ(keys, (QStringList{"97", "122", "8", "28", "13"}));
    // The a goes in, the z does not, and Backspace removes the a; Left and Return add no text.
    EXPECT_EQ(field->text(), QString()) << "z was swallowed, a deleted";
}

TEST_F(TextControlsTest, ReadOnlyFieldAndLengthLimitRefuseTyping)
{
    auto window = kxtest::shownWindow();
    auto* field = kxtest::place<TextField>(*window, QStringLiteral("field"), {10, 10, 200, 22});
    // Of the six characters typed, the first three fit and the rest are refused without replacing
    // what is there.
    field->setMaximumCharactersAllowed(3);
    QTest::keyClicks(field->widget(), QStringLiteral("abcdef"));
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    field->setReadOnly(true);
    QTest::keyClicks(field->widget(), QStringLiteral("x"));
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    // Read-only stops the keyboard, not the program, so this text is accepted. The limit of 3
    // still applies and cuts "set by code" to "set".
    field->setText(QStringLiteral("set by code"));
    EXPECT_EQ(field->text(), QStringLiteral("set")) << "the field holds no more than its limit";
    // The control and its widget must agree, so the control may not keep the uncut text for
    // itself.
    EXPECT_EQ(lineEdit(field)->text(), field->text());
}

TEST_F(TextControlsTest, TextAreaIsAScrollViewOfATextViewWithNativeScrollers)
{
    auto window = kxtest::shownWindow();
    auto* area = kxtest::place<TextArea>(*window, QStringLiteral("area"), {10, 10, 200, 60});
    ASSERT_NE(area->handle(), 0u);
    // The area has two handles: its own is the scroll view's, and textViewHandle() gives the text
    // view within it.
    EXPECT_EQ(kx::ns::NativeHandles::classOf(area->handle())->name(), QStringLiteral("RDOScrollView"));
    EXPECT_EQ(kx::ns::NativeHandles::classOf(area->textViewHandle())->name(), QStringLiteral("RDOTextView"));
    ASSERT_TRUE(area->verticalScroller());
    EXPECT_EQ(kx::ns::NativeHandles::classOf(area->verticalScroller()->handle())->name(), QStringLiteral("RDOScroller"));

    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("line %1").arg(i);
    // Forty lines are far too many for a height of 60, so there must be something to scroll.
    area->setText(lines.join(QLatin1Char('\r')));
    EXPECT_EQ(area->text(), lines.join(QLatin1Char('\n'))) << "line ends read back as line feeds";
    // The event loop turns before the scroller is examined, so that pending layout work can settle
    // its range and visibility.
    QApplication::processEvents();
    EXPECT_TRUE(area->verticalScroller()->isVisible());
    EXPECT_GT(area->verticalScroller()->maximum(), 0);
    area->setScrollbarVertical(false);
    EXPECT_FALSE(area->verticalScroller()->isVisible());

    // The handle is read before Close so that it can be looked up afterwards without touching the
    // closed control.
    const kx::ns::Handle textView = area->textViewHandle();
    area->Close();
    QApplication::processEvents();
    // processEvents does not deliver the deletions that deleteLater posts at this level, so they
    // are sent explicitly. Otherwise the text view could still be alive at the check below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(kx::ns::NativeHandles::classOf(textView), nullptr) << "a closed area leaves no live text view";
}

// The plain layout (for long logs) is another widget behind the same
// control: handles, text, appending, selection and scrolling behave as in the
// styled view; only the styled-text services are absent.
TEST_F(TextControlsTest, ThePlainLayoutBehavesAsTheStyledView)
{
    // One body runs for both layouts, so a check that holds for only one of them fails with that
    // layout's name in the trace.
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain layout" : "styled view");
        auto window = kxtest::shownWindow();
        auto made = std::make_unique<TextArea>();
        made->setName(QStringLiteral("area"));
        made->setFrame(10, 10, 200, 60);
        // The layout is chosen while the area is not yet in a window.
        made->setPlainLayout(plain);
        TextArea* area = window->addControl(std::move(made));
        EXPECT_EQ(area->plainLayout(), plain);
        // Styled text is missing exactly when the layout is plain; this one line checks both
        // rounds.
        EXPECT_EQ(area->styledText() == nullptr, plain);
        EXPECT_EQ(kx::ns::NativeHandles::classOf(area->handle())->name(), QStringLiteral("RDOScrollView"));
        EXPECT_EQ(kx::ns::NativeHandles::classOf(area->textViewHandle())->name(), QStringLiteral("RDOTextView"));
        // Asks the scroll view through a native message, so code that works with messages reaches
        // the same text view as textViewHandle() gives.
        EXPECT_EQ(kx::ns::handleFromValue(kx::ns::sendMessage(area->handle(), "documentView")), area->textViewHandle());
        ASSERT_TRUE(area->verticalScroller());

        QStringList lines;
        for (int i = 0; i < 40; ++i)
            lines << QStringLiteral("line %1").arg(i);
        area->setText(lines.join(QLatin1Char('\r')));
        EXPECT_EQ(area->text(), lines.join(QLatin1Char('\n')));
        // Puts the insertion point at the top, so the scroll fraction starts at 0 and a jump
        // caused by appending would show.
        area->setSelectionStart(0);
        QApplication::processEvents();
        EXPECT_TRUE(area->verticalScroller()->isVisible());
        EXPECT_EQ(area->verticalScrollFraction(), 0.0);

        // Appending leaves the view where it is and the insertion point at the end.
        area->InsertAtEnd(QStringLiteral("\r\nmore"));
        // The pair "\r\n" becomes a single line feed, so the appended text adds one line and not
        // an empty one as well.
        EXPECT_EQ(area->text(), lines.join(QLatin1Char('\n')) + QStringLiteral("\nmore"));
        EXPECT_EQ(area->verticalScrollFraction(), 0.0);
        EXPECT_EQ(area->selectionStart(), int(area->text().size()));
        area->ScrollToEnd();
        EXPECT_EQ(area->verticalScrollFraction(), 1.0);
        area->setSelectionStart(5);
        area->setSelectionLength(2);
        EXPECT_EQ(area->selectedText(), QStringLiteral("0\n"));
        area->Close();
        QApplication::processEvents();
    }
}

// A long text in the read-only plain layout (a log): a line of megabytes is
// never laid out as one paragraph, and a long text goes into the view in
// steps with the event loop turning between them, while the text, its
// selection and what a copy gives stay the text's own, whole from the start.
class LongPlainTextTest : public kxtest::GuiTest {
protected:
    // Sets up the area that shows long text in pieces: both the plain layout and read-only are on.
    // Tests compare area->text(), which is the program's text, with what the view's document
    // holds.
    void SetUp() override
    {
        GuiTest::SetUp();
        // Under a manual clock the later steps of a long text wait until a test advances it, so a
        // half-filled view can be examined.
        kx::Clock::install(&clock);
        window = kxtest::shownWindow();
        auto made = std::make_unique<TextArea>();
        made->setName(QStringLiteral("log"));
        made->setFrame(10, 10, 300, 200);
        made->setPlainLayout(true);
        made->setReadOnly(true);
        area = window->addControl(std::move(made));
        // In the plain layout the widget is a QPlainTextEdit. The cast both gives access to its
        // document and proves which layout is in use.
        view = qobject_cast<QPlainTextEdit*>(area->widget());
        ASSERT_TRUE(view);
    }
    // The view's characters, its breaks between lines included.
    qsizetype inView() const { return view->document()->characterCount() - 1; }
    // Walks the blocks of the view's document. A block's length includes its separator, hence the
    // 1 taken off.
    qsizetype longestViewLine() const
    {
        qsizetype longest = 0;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            longest = std::max<qsizetype>(longest, block.length() - 1);
        return longest;
    }
    kx::ManualClock clock;
    std::shared_ptr<Window> window;
    // Both pointers are borrowed: addControl took over the area, and the view is the area's
    // widget, so they are valid only while the window keeps the area.
    TextArea* area = nullptr;
    QPlainTextEdit* view = nullptr;
};

TEST_F(LongPlainTextTest, AnOverLongLineShowsBrokenWhileItsTextSelectsAndCopiesWhole)
{
    // Lengths below are built from this constant, so the breaks fall at the intended places even
    // if the limit changes.
    constexpr qsizetype longest = ViewFeed::kLongestShownLine;
    // A pair of surrogates where the first break would fall, a short line,
    // and two long lines.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The pair takes up two units, at longest - 1 and longest, so a break after exactly longest
    // units would split it. The first shown line must therefore be one unit short.
    const QString text = QString(longest - 1, u'a') + smile + QString(longest, u'b') + QStringLiteral("\nshort\n")
                         + QString(2 * longest + 3, u'c');
    // (Long texts compared with ==, so that a failure does not print them.)
    area->setText(text);
    EXPECT_TRUE(area->text() == text);
    EXPECT_LE(longestViewLine(), longest);
    EXPECT_TRUE(view->document()->firstBlock().text() == QString(longest - 1, u'a')) << "broken before the pair, not inside";
    // Two units are compared because the character is a surrogate pair: the second shown line
    // starts with both halves.
    EXPECT_EQ(view->document()->findBlockByNumber(1).text().left(2), smile);

    area->SelectAll();
    EXPECT_TRUE(area->selectedText() == text);
    // Clearing the clipboard first means that the text found there can only come from the view's
    // copy.
    QApplication::clipboard()->clear();
    view->copy();
    EXPECT_TRUE(QApplication::clipboard()->text() == text) << "the view's own copy gives no break";
    // A selection over a break, from code and from the view.
    area->setSelectionStart(int(longest) - 2);
    // The six units are the last a, the two halves of the pair and three b's, so the selection
    // crosses the break that exists only in the view.
    area->setSelectionLength(6);
    EXPECT_EQ(area->selectionStart(), int(longest) - 2);
    EXPECT_TRUE(area->selectedText() == text.mid(longest - 2, 6));
    // This selects the whole second shown line and then one character more, which is the view's
    // break. The view has longest + 1 characters selected, while the area must report longest,
    // starting at longest - 1.
    QTextCursor cursor(view->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    EXPECT_EQ(area->selectionStart(), int(longest) - 1);
    EXPECT_TRUE(area->selectedText() == text.mid(longest - 1, longest)) << "the view's break is no character of the text";

    // Piece after piece added to a long line: the view's lines stay short.
    QString more;
    // Twenty pieces of 1000 digits add 20000 characters to the last line without a line end. The
    // digit changes from piece to piece, so swapped or lost pieces would show in the comparison.
    for (int i = 0; i < 20; ++i) {
        const QString piece = QString(1000, QChar(u'0' + i % 10));
        area->InsertAtEnd(piece);
        more += piece;
    }
    EXPECT_TRUE(area->text() == text + more);
    EXPECT_LE(longestViewLine(), longest);
    EXPECT_EQ(area->selectionStart(), int(area->text().size())) << "the insertion point at the end";

    // A line of words breaks after a space, as the view wraps.
    const QString words = QStringLiteral("word ").repeated(3000);
    // 3000 words of five characters make a single line of 15000.
    area->setText(words);
    EXPECT_LE(longestViewLine(), longest);
    // If a break fell inside a word or before its space, the next shown line would not start with
    // "word ".
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        EXPECT_TRUE(block.text().startsWith(QStringLiteral("word "))) << block.blockNumber();
    area->SelectAll();
    EXPECT_TRUE(area->selectedText() == words);
    // Puts the text with over-long lines back, so that making the area editable has breaks to
    // remove.
    area->setText(text + more);

    // Editable, the view holds the text as it is, for typing in.
    area->setReadOnly(false);
    EXPECT_TRUE(view->toPlainText() == area->text());
    // Three blocks for the three lines of the text: it has two line feeds, and the added digits
    // brought none.
    EXPECT_EQ(view->document()->blockCount(), 3);
}

TEST_F(LongPlainTextTest, ALongTextGoesInInStepsAndTheProgramAnswersBetweenThem)
{
    QString text;
    // Makes more than three steps' worth of text, so that several steps remain after the first
    // one.
    for (int i = 0; text.size() < 3 * TextArea::kViewStep + 1000; ++i)
        text += QStringLiteral("2026-12-19 12:00:%1  Signing Contents/Frameworks/Engine%2.framework\n")
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i);
    area->setText(text);
    EXPECT_TRUE(area->text() == text) << "the text is whole at once";
    // setText itself fills in the first step, before the clock moves, so the view is not blank
    // meanwhile.
    EXPECT_GT(inView(), 0) << "the first step shows at once";
    EXPECT_LE(inView(), TextArea::kViewStep);
    // The position lies beyond what the view holds so far. The area must answer from the text, not
    // from the view.
    area->setSelectionStart(int(text.size()));
    EXPECT_EQ(area->selectionStart(), int(text.size())) << "a selection waits for the view";
    area->ScrollToEnd();
    EXPECT_EQ(area->verticalScrollFraction(), 1.0) << "following the end still to come";

    // A request that comes meanwhile is answered before the view is full.
    qsizetype shownWhenAnswered = -1;
    // Queued among the remaining steps, the call notes how much the view held when its turn came.
    kx::callLater(0, [&] { shownWhenAnswered = inView(); });
    // Text added while the steps are still running must end up after all that is still to come,
    // not after the part already shown.
    area->InsertAtEnd(QStringLiteral("last line"));
    // Advancing by 0 runs what is due now, including the steps that follow one another without
    // delay, so the whole text is in afterwards.
    clock.advance(0);
    // More than one step but less than the whole text: the call was answered with some of the
    // filling done and some left.
    EXPECT_GT(shownWhenAnswered, TextArea::kViewStep);
    EXPECT_LT(shownWhenAnswered, text.size());
    EXPECT_TRUE(view->toPlainText() == text + QStringLiteral("last line"));
    EXPECT_EQ(area->verticalScrollFraction(), 1.0);
    // Checks the view's own scroll bar as well, since the fraction alone was already 1 before the
    // text was complete.
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    EXPECT_EQ(area->selectionStart(), int(area->text().size()));

    // A new text while one goes in starts afresh: nothing of the old one stays.
    area->setText(text);
    // Replaces the text after its first step only. A step left over from the old text would add
    // lines to "short" when the clock advances.
    area->setText(QStringLiteral("short"));
    clock.advance(0);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("short"));

    // The user scrolls away while a long text goes in: the view stays there.
    area->setText(text);
    area->ScrollToEnd();
    // The value is set on the view's scroll bar, as a user's scrolling would do, and not through
    // the area. That ends the following of the end which ScrollToEnd began.
    view->verticalScrollBar()->setValue(3);
    clock.advance(0);
    EXPECT_EQ(view->verticalScrollBar()->value(), 3);
    // Scrolling away stops only the following; the rest of the text still goes in.
    EXPECT_TRUE(view->toPlainText() == text);
}

TEST_F(TextControlsTest, ReturnTypesANewLineInATextAreaButPressesTheDefaultButtonFromAField)
{
    auto window = kxtest::shownWindow();
    auto* area = kxtest::place<TextArea>(*window, QStringLiteral("area"), {10, 10, 200, 60});
    auto* field = kxtest::place<TextField>(*window, QStringLiteral("field"), {10, 80, 200, 22});
    auto* ok = kxtest::place<PushButton>(*window, QStringLiteral("ok"), {300, 250, 80, 20});
    // The default button gets a Return that the focused control does not use. Its Action in the
    // log therefore tells who took the key.
    ok->setDefault(true);
    EventLog log;
    log.watch(ok->Action);
    area->SetFocus();
    QTest::keyClicks(area->widget(), QStringLiteral("a"));
    QTest::keyClick(area->widget(), Qt::Key_Return);
    QTest::keyClicks(area->widget(), QStringLiteral("b"));
    EXPECT_EQ(area->text(), QStringLiteral("a\nb"));
    // Nothing in the log: the editable area used the Return itself, as the line break in its text
    // confirms.
    EXPECT_TRUE(log.take().isEmpty());
    area->setReadOnly(true);
    QTest::keyClick(area->widget(), Qt::Key_Return);
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("ok.Action")}) << "a read-only area lets the default button have Return";
    field->SetFocus();
    QTest::keyClick(field->widget(), Qt::Key_Return);
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("ok.Action")});
}

TEST_F(TextControlsTest, FontsAndColoursFollowTheApplicationUnlessSet)
{
    auto window = kxtest::shownWindow();
    auto* field = kxtest::place<TextField>(*window, QStringLiteral("field"), {10, 10, 200, 22});
    TextStyle small;
    // This name stands for a system font, so the style sets no size and the 11 pixels come from
    // the control.
    small.fontName = QStringLiteral("SmallSystem");
    small.bold = true;
    field->setTextStyle(small);
    EXPECT_EQ(field->widget()->font().pixelSize(), 11) << "the small system size";
    EXPECT_TRUE(field->widget()->font().bold());
    // The fourth component is 0, and the colour compares equal to an opaque QColor, so 0 here does
    // not mean see-through.
    field->setTextColor(kx::Color{200, 0, 0, 0});
    EXPECT_EQ(field->widget()->palette().color(QPalette::Text), QColor(200, 0, 0));

    // Back to the plain style: what the window's content uses, also later.
    field->setTextStyle(TextStyle{});
    QFont content = window->contentWidget()->font();
    // The content's font changes after the style was reset, so a field that had merely copied the
    // font at the reset would fail here.
    content.setPixelSize(17);
    window->contentWidget()->setFont(content);
    EXPECT_EQ(field->widget()->font().pixelSize(), 17);
    QPalette palette = window->contentWidget()->palette();
    palette.setColor(QPalette::Text, QColor(0, 90, 0));
    window->contentWidget()->setPalette(palette);
    EXPECT_EQ(field->widget()->palette().color(QPalette::Text), QColor(0, 90, 0));
}

// Runs a search field on a manual clock, so the pause before a search is stepped to the
// millisecond without waiting. One log watches three events, and its order is the order in which
// they were raised.
class SearchFieldTest : public kxtest::GuiTest {
public:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Installed before the field exists, so the field works with the manual clock from the
        // start.
        kx::Clock::install(&clock);
        window = kxtest::shownWindow();
        search = kxtest::place<SearchField>(*window, QStringLiteral("search"), {10, 10, 150, 22});
        log.watch(search->TextChange);
        log.watch(search->Pressed);
        log.watch(search->CancelSearch);
        search->SetFocus();
    }
    void TearDown() override
    {
        // The window and its field go first, while the manual clock is still installed. The clock
        // is a member of the fixture, so it has to be uninstalled before the fixture is destroyed.
        window->Close();
        window.reset();
        kx::Clock::install(nullptr);
        GuiTest::TearDown();
    }
    QAction* clearButton() const
    {
        // The magnifier comes first, the clear button second.
        QAction* clear = search->widget()->actions().value(1);
        // value(1) gives null when there are fewer than two actions, so a missing button and a
        // hidden one look the same to the tests.
        return clear && clear->isVisible() ? clear : nullptr;
    }

    kx::ManualClock clock;
    std::shared_ptr<Window> window;
    SearchField* search = nullptr;
    EventLog log;
};

TEST_F(SearchFieldTest, SearchActions)
{
    const QString changed = QStringLiteral("search.TextChange");
    const QString pressed = QStringLiteral("search.Pressed");
    // Each row sets a search action, performs its steps and lists the events expected, in order.
    // The steps get the fixture as an argument, so the lambdas need no capture.
    struct Row {
        const char* what;
        int action;
        std::function<void(SearchFieldTest&)> steps;
        QStringList raised;
    };
    const Row rows[] = {
        {"as typed: every change", SearchField::SearchAsTyped,
         [](SearchFieldTest& t) { QTest::keyClicks(t.search->widget(), QStringLiteral("ab")); },
         {changed, pressed, changed, pressed}},
        {"on Return: typing alone reports nothing", SearchField::SearchOnReturn,
         [](SearchFieldTest& t) {
             QTest::keyClicks(t.search->widget(), QStringLiteral("ab"));
             // A full second is well past the 300 ms pause of the other mode, so no search is
             // merely late here.
             t.clock.advanceMilliseconds(1000);
         },
         {changed, changed}},
        {"on Return: Return reports", SearchField::SearchOnReturn,
         [](SearchFieldTest& t) {
             QTest::keyClicks(t.search->widget(), QStringLiteral("a"));
             QTest::keyClick(t.search->widget(), Qt::Key_Return);
         },
         {changed, pressed}},
        {"after a pause: 300 ms after the last key", SearchField::SearchAfterPause,
         [](SearchFieldTest& t) {
             QTest::keyClicks(t.search->widget(), QStringLiteral("a"));
             t.clock.advanceMilliseconds(200);
             QTest::keyClicks(t.search->widget(), QStringLiteral("b"));
             // The b comes at 200 ms and starts the pause again. At 200 + 299 = 499 ms the a is
             // long past its 300 ms, yet nothing may be reported; one millisecond more completes
             // the pause.
             t.clock.advanceMilliseconds(299);
             EXPECT_EQ(t.log.events.count(QStringLiteral("search.Pressed")), 0) << "still typing";
             t.clock.advanceMilliseconds(1);
             // The further second shows that the pause reports once and does not repeat.
             t.clock.advanceMilliseconds(1000);
         },
         {changed, changed, pressed}},
        {"after a pause: Return reports at once, and only once", SearchField::SearchAfterPause,
         [](SearchFieldTest& t) {
             QTest::keyClicks(t.search->widget(), QStringLiteral("a"));
             QTest::keyClick(t.search->widget(), Qt::Key_Return);
             // Return must also call off the pause begun by the a, or a second Pressed would
             // follow within this second.
             t.clock.advanceMilliseconds(1000);
         },
         {changed, pressed}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        search->setSearchAction(row.action);
        search->setText(QString());
        // One field serves all rows, so the events raised by emptying it are thrown away before
        // the steps begin.
        log.take();
        row.steps(*this);
        EXPECT_EQ(log.take(), row.raised);
    }
}

TEST_F(SearchFieldTest, AClosedFieldReportsNoPendingSearch)
{
    search->setSearchAction(SearchField::SearchAfterPause);
    QTest::keyClicks(search->widget(), QStringLiteral("a"));
    // Closes the field inside the pause, with a search still pending. After this only the log is
    // used, which belongs to the fixture.
    search->Close();
    clock.advanceMilliseconds(1000);
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("search.TextChange")});
}

TEST_F(SearchFieldTest, ClearButtonCancelsThenReportsTheEmptySearch)
{
    search->setText(QStringLiteral("query"));
    // Drops whatever setting the text raised, so the list below holds the events of the clear
    // button alone.
    log.take();
    QAction* clear = clearButton();
    ASSERT_TRUE(clear) << "the clear button shows while there is text";
    clear->trigger();
    // Cancel comes first, then the change to empty text, then the search for it. No time is
    // advanced, so the empty search does not wait for a pause.
    EXPECT_EQ(log.take(), (QStringList{"search.CancelSearch", "search.TextChange", "search.Pressed"}));
    EXPECT_EQ(search->text(), QString());
    // The control's text and the line edit's are checked separately, since clearing has to reach
    // both.
    EXPECT_EQ(lineEdit(search)->text(), QString());
    EXPECT_FALSE(clearButton()) << "nothing to clear";
}

TEST_F(SearchFieldTest, ReturnInTheFieldIsTheSearchNotTheDefaultButton)
{
    auto* ok = kxtest::place<PushButton>(*window, QStringLiteral("ok"), {300, 250, 80, 20});
    ok->setDefault(true);
    // The button shares the log with the field, so a single expected entry proves both that the
    // search ran and that the button stayed silent.
    log.watch(ok->Action);
    search->SetFocus();
    QTest::keyClick(search->widget(), Qt::Key_Return);
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("search.Pressed")});
}

} // namespace
