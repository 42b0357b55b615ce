// The list box's cells edited and toggled by the user, rows dragged out and
// text dropped in, and its native side: the list view's class, its scroll
// bars, the selectors asked at their moments and its frame notifications.
#include "platform/foundation/Runtime.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/MenuResponder.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/kernel/NativeMessages.h"
#include "platform/ui/controls/NativeScroller.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/art/Theme.h"
#include "tests/platform/ui/ListBoxTestSupport.h"
#include "tests/support/GuiFixture.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWheelEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

namespace {

using namespace kx::ui;
using kxtest::listWindow;

// Fixture for tests that put handlers into hooks shared by the whole process, not owned by one
// list.
class ListBoxNativeTest : public kxtest::GuiTest {
protected:
    // Runs even when an ASSERT has left the test early. The hooks hold lambdas that refer to the
    // test's locals, so they are cleared before the next test can call into variables that are
    // gone.
    void TearDown() override
    {
        setMessenger(nullptr);
        DragItem::setRunner(nullptr);
        kxtest::GuiTest::TearDown();
    }
};

// Logs the four cell events in the order they are raised, one line each, such as "GotFocus 0,1"
// for row 0, column 1. The log is held by reference and must outlive every event the list still
// raises.
void cellEvents(ListBox& list, QStringList& log)
{
    const auto record = [&log](const char* name) {
        // The inner handler copies only the pointer to the name, which is enough because the
        // callers below pass string literals.
        return [&log, name](ListBox&, int row, int column) { log << QStringLiteral("%1 %2,%3").arg(QLatin1String(name)).arg(row).arg(column); };
    };
    list.CellGotFocus.attach(record("GotFocus"));
    list.CellTextChange.attach(record("TextChange"));
    list.CellAction.attach(record("Action"));
    list.CellLostFocus.attach(record("LostFocus"));
}

// Follows four edits through the event log: one committed, one given up, one opened by double
// click and one left unchanged. Comparing the whole log each time also catches events that are
// doubled or out of order.
TEST_F(ListBoxNativeTest, TypedEditRaisesGotFocusTextChangesOneActionThenLostFocus)
{
    auto shown = listWindow({10, 10, 300, 200}, [](ListBox& list) {
        list.setColumnCount(2);
        list.setColumnTypeAt(1, ListBoxCellType::TextField);
        list.AddRow(QStringLiteral("key"), QString());
        list.AddRow(QStringLiteral("other"), QStringLiteral("kept"));
    });
    ListBox& list = *shown.list;
    QStringList log;
    cellEvents(list, log);

    // The editor is looked up as the focus widget, so pending events have to run first to let it
    // take the focus.
    list.EditCell(0, 1);
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("ab"));
    // This writes to the neighbouring cell of the row being edited. It must neither replace the
    // open editor nor raise a TextChange: the log below has exactly three, for the keys a, b and
    // c.
    list.setCell(0, 0, QStringLiteral("key2"));   // code changing the row meanwhile
    QTest::keyClicks(editor, QStringLiteral("c"));
    EXPECT_EQ(editor->text(), QStringLiteral("abc")) << "the typed text survives";
    EXPECT_EQ(list.cell(0, 1), QStringLiteral("abc")) << "the cell reads what is typed";
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"GotFocus 0,1", "TextChange 0,1", "TextChange 0,1", "TextChange 0,1", "Action 0,1", "LostFocus 0,1"}));
    EXPECT_EQ(list.cell(0, 1), QStringLiteral("abc"));
    // An editing row of -1 means no cell is being edited, so Return has closed the editor as well
    // as committing the text.
    EXPECT_EQ(list.editingRow(), -1);

    // Escape gives the edit up: no action, the text stays.
    log.clear();
    list.EditCell(1, 1);
    QApplication::processEvents();
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    // TextChange is still raised for the typed x, so a handler can hear of text that never stays:
    // after Escape the cell reads "kept" again.
    EXPECT_EQ(log, (QStringList{"GotFocus 1,1", "TextChange 1,1", "LostFocus 1,1"}));
    EXPECT_EQ(list.cell(1, 1), QStringLiteral("kept"));

    // A double click on an editable cell opens its editor once.
    log.clear();
    QTest::mouseDClick(shown.viewport(), Qt::LeftButton, {}, shown.cellPoint(1, 1));
    QApplication::processEvents();
    EXPECT_EQ(log, QStringList{QStringLiteral("GotFocus 1,1")});
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Lets the closing editor raise its last events now; left pending, a LostFocus could end up in
    // the log of the next step.
    QApplication::processEvents();

    // An edit ended without a change reports no action either.
    log.clear();
    // Column 0 was given no cell type above, yet EditCell opens an editor there too.
    list.EditCell(1, 0);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"GotFocus 1,0", "LostFocus 1,0"}));
}

// The handler sees a key before the editor does, and its answer decides who acts on it: false
// passes the key on, true keeps it from both the editor and the table.
TEST_F(ListBoxNativeTest, KeysTypedInACellEditorGoToCellKeyDownFirst)
{
    auto shown = listWindow({10, 10, 300, 200}, [](ListBox& list) {
        list.setColumnCount(2);
        list.AddRow(QStringLiteral("key"), QStringLiteral("value"));
        list.AddRow(QStringLiteral("other"), QString());
    });
    ListBox& list = *shown.list;
    QStringList keys;
    // Tab is taken (and moves the editing on by hand); every other key passes.
    list.CellKeyDown.attach([&](ListBox& l, int row, int column, const QString& key) {
        // The tab character is spelled out so that the expected list and a failure message stay
        // readable.
        keys << QStringLiteral("%1,%2 %3").arg(row).arg(column).arg(key == QStringLiteral("\t") ? QStringLiteral("tab") : key);
        if (key != QStringLiteral("\t"))
            return false;
        // Opens the next cell's editor from inside the handler, while the key of the old editor is
        // still being handled. Answering true then stops the table from making its own Tab move on
        // top.
        l.EditCell(row, column + 1);
        return true;
    });
    list.EditCell(0, 0);
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    // Both keys carry the position of the cell that was being edited when they were typed, so Tab
    // is reported for 0,0 although it leads to 0,1.
    EXPECT_EQ(keys, (QStringList{"0,0 x", "0,0 tab"}));
    // Nothing pressed Return here: opening the editor of column 1 is what committed the x to
    // column 0.
    EXPECT_EQ(list.cell(0, 0), QStringLiteral("x")) << "the typed key reached the editor and was committed";
    EXPECT_EQ(list.editingRow(), 0);
    EXPECT_EQ(list.editingColumn(), 1) << "the handler's own move, not the table's";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();

    // Without a handler the editor has every key.
    list.CellKeyDown.detach();
    list.EditCell(1, 1);
    QApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ok"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(list.cell(1, 1), QStringLiteral("ok"));
}

// A click on a box raises CellClick, then changes the state, then raises CellAction. Setting the
// state by code skips both events, and a CellClick handler that answers true stops the click
// before the box or the selection changes.
TEST_F(ListBoxNativeTest, CheckBoxCellsToggleByClickWithAnActionAndSilentlyByCode)
{
    auto shown = listWindow({10, 10, 300, 200}, [](ListBox& list) {
        list.setColumnCount(2);
        list.AddRow(QStringLiteral("a"), QStringLiteral("b"));
        list.AddRow(QStringLiteral("c"), QStringLiteral("d"));
        list.setCellType(0, 1, ListBoxCellType::CheckBox);
        // The state is set while the cell is not yet a check box, and has to survive the change of
        // type on the next line. The click on this cell later relies on starting from the mixed
        // state.
        list.setCellState(1, 1, ListBoxCheckState::Indeterminate);
        list.setCellType(1, 1, ListBoxCellType::CheckBox);
    });
    ListBox& list = *shown.list;
    QStringList log;
    cellEvents(list, log);
    QStringList clicks;
    list.CellClick.attach([&](ListBox&, int row, int column, int x, int y) {
        clicks << QStringLiteral("%1,%2 at %3,%4").arg(row).arg(column).arg(x).arg(y);
        // False lets the click go on to the box; the last part of the test answers true to show
        // the difference.
        return false;
    });
    QApplication::processEvents();
    // The last two arguments are the offset inside the cell, which is why the handler is expected
    // to report 9,11 for both rows rather than a position in the viewport.
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.cellPoint(0, 1, 9, 11));
    EXPECT_TRUE(list.cellCheck(0, 1));
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.cellPoint(1, 1, 9, 11));
    EXPECT_EQ(list.cellState(1, 1), ListBoxCheckState::Checked) << "a mixed box becomes checked";
    EXPECT_EQ(log, (QStringList{"Action 0,1", "Action 1,1"}));
    EXPECT_EQ(clicks, (QStringList{"0,1 at 9,11", "1,1 at 9,11"})) << "CellClick first, in cell coordinates";
    EXPECT_EQ(list.listIndex(), -1) << "a toggle selects nothing";
    // The click had checked this box, so this is a real change, and the log must still hold just
    // the two earlier actions.
    list.setCellCheck(0, 1, false);
    EXPECT_FALSE(list.cellCheck(0, 1));
    EXPECT_EQ(log.size(), 2) << "code raises no CellAction";

    int doubleClicks = 0;
    list.DoubleClick.attach([&](Control&) { ++doubleClicks; });
    // Column 0 holds plain text, so here the click selects: the list index goes from -1 to 1, and
    // the pair of clicks counts as one DoubleClick.
    QTest::mouseDClick(shown.viewport(), Qt::LeftButton, {}, shown.cellPoint(1, 0));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(list.listIndex(), 1);

    // CellClick answering true keeps the click from the list.
    list.CellClick.detach();
    list.CellClick.attach([](ListBox&, int, int, int, int) { return true; });
    // One click aims at the box and one at plain text in row 0. Refused, they leave the box
    // unchecked and row 1 selected from the double click before.
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.cellPoint(0, 1, 9, 11));
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.cellPoint(0, 0));
    EXPECT_FALSE(list.cellCheck(0, 1));
    EXPECT_EQ(list.listIndex(), 1);
}

// Runs both directions without a real drag session: the runner stands in for the outgoing drag,
// and hand-made events play the incoming one.
TEST_F(ListBoxNativeTest, DragRowIsOfferedAndATextDropArrives)
{
    auto shown = listWindow({10, 10, 300, 200}, [](ListBox& list) {
        for (const char* name : {"alpha", "beta", "gamma"})
            list.AddRow(QString::fromLatin1(name));
        list.AcceptTextDrop();
    });
    ListBox& list = *shown.list;
    QString dragged;
    // A native drag would wait for the user to let go of the mouse. The runner notes the text on
    // offer and reports a copy at once instead.
    DragItem::setRunner([&](DragItem& drag) {
        dragged = drag.text();
        return DragItem::ActionCopy;
    });
    // The handler fills the item and answers true to offer the row; the runner reads the text only
    // after that.
    list.DragRow.attach([](ListBox& sender, DragItem& drag, int row) {
        drag.setText(sender.cell(row, 0));
        return true;
    });
    const QPoint start = shown.cellPoint(1, 0);
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, start);
    // Built by hand so that it carries the left button as held. Its 30 pixels are more than Qt's
    // default drag start distance of 10, so it counts as a drag and not as an unsteady click.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, 30)), shown.viewport()->mapToGlobal(QPointF(start + QPoint(0, 30))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown.viewport(), &move);
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, start + QPoint(0, 30));
    // The text is that of row 1, where the button went down, although the pointer is 30 pixels
    // lower by the time the drag begins.
    EXPECT_EQ(dragged, QStringLiteral("beta"));

    QStringList drops;
    list.DropObject.attach([&](Control& sender, DragItem& item, int) {
        // The event hands over a plain Control. The cast holds because this handler is attached to
        // a list box only.
        auto& target = static_cast<ListBox&>(sender);
        drops << QStringLiteral("%1 on row %2").arg(item.text()).arg(target.RowFromXY(item.dropLeft(), item.dropTop()));
    });
    QMimeData data;
    data.setText(QStringLiteral("dropped"));
    const QPoint at = shown.cellPoint(2, 0);
    // Qt announces a drag before it delivers the drop, so the enter event goes first. It is
    // accepted because the list was told to take text in its setup.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(shown.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(shown.viewport(), &drop);
    // The drop was made at a point in row 2, and RowFromXY finds that row from dropLeft and
    // dropTop, so the drop position and RowFromXY share one coordinate space.
    EXPECT_EQ(drops, QStringList{QStringLiteral("dropped on row 2")});
}

// Forty rows in a list 100 high overflow it, so the vertical bar has a reason to show before the
// test starts hiding and replacing it.
TEST_F(ListBoxNativeTest, ListViewClassAndItsScrollers)
{
    auto shown = listWindow({10, 10, 300, 100}, [](ListBox& list) {
        for (int row = 0; row < 40; ++row)
            list.AddRow(QStringLiteral("row %1").arg(row));
    });
    ListBox& list = *shown.list;
    const kx::ns::Handle handle = list.handle();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(kx::ns::NativeHandles::classOf(handle)->name(), QStringLiteral("RDOListboxView"));
    EXPECT_EQ(kx::ns::sendMessage(handle, "className").toString(), QStringLiteral("RDOListboxView"));
    EXPECT_EQ(kx::ns::Class::named(QStringLiteral("RDOListboxView")), native::listboxViewClass());
    // NativeScroller has no meta-object of its own: the header's plain bars are told apart by type.
    const auto scrollersOf = [](QWidget* view) {
        QList<NativeScroller*> found;
        for (QScrollBar* bar : view->findChildren<QScrollBar*>())
            if (auto* scroller = dynamic_cast<NativeScroller*>(bar))
                found << scroller;
        return found;
    };
    int scrollers = 0;
    for (NativeScroller* scroller : scrollersOf(list.view())) {
        EXPECT_EQ(kx::ns::NativeHandles::classOf(scroller->handle())->name(), QStringLiteral("RDOScroller"));
        ++scrollers;
    }
    // The count keeps the loop above from passing with nothing checked, as it would if no native
    // scroller were found.
    EXPECT_GE(scrollers, 2) << "both bars are the native scroller";
    EXPECT_TRUE(list.view()->verticalScroller()->isVisible());

    // Floating over the rows: the view's own bar goes, one over the rows follows the scroll position both ways.
    list.setScrollbarsFloat(true);
    QApplication::processEvents();
    EXPECT_FALSE(list.view()->verticalScroller()->isVisible());
    NativeScroller* floating = nullptr;
    // The view's own vertical bar was just found hidden, so a visible vertical scroller can only
    // be the floating one.
    for (NativeScroller* scroller : scrollersOf(list.view()))
        if (scroller->isVisible() && scroller->orientation() == Qt::Vertical)
            floating = scroller;
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(list.view()->viewport()->geometry().contains(floating->geometry())) << "over the rows";
    // Each direction uses its own value, 5 from the bar and 7 from the list, so the second check
    // cannot pass on what the first left behind.
    floating->setValue(5);
    EXPECT_EQ(list.scrollPosition(), 5);
    list.setScrollPosition(7);
    EXPECT_EQ(floating->value(), 7);
    // Switching the vertical bar off has to reach the floating one too, not just the bar it took
    // the place of.
    list.setHasVerticalScrollbar(false);
    QApplication::processEvents();
    EXPECT_FALSE(floating->isVisible());
}

// A messenger records which selectors are sent to the list's handle. The steps clear the log in
// between, so each one sees only its own messages.
TEST_F(ListBoxNativeTest, SelectorsAskedOnPaintHideShowAndAppearanceChanges)
{
    auto shown = listWindow({10, 10, 300, 100}, [](ListBox& list) { list.AddRow(QStringLiteral("row")); });
    ListBox& list = *shown.list;
    const kx::ns::Handle handle = list.handle();
    QStringList asked;
    // Installed after the window is up, so messages sent while showing it are not in the log. The
    // invalid QVariant it returns counts as no answer.
    setMessenger([&](kx::ns::Handle receiver, const QByteArray& selector, const QVariantList&) -> QVariant {
        if (receiver == handle)
            asked << QString::fromLatin1(selector);
        return {};
    });

    list.view()->clearFocus();
    // repaint() paints before it returns, unlike update(), so the log can be read on the next
    // line. Without focus there is no ring to ask about, which leaves isOpaque alone.
    list.view()->viewport()->repaint();
    EXPECT_EQ(asked, QStringList{QStringLiteral("isOpaque")});
    asked.clear();
    list.view()->setFocus();
    list.view()->viewport()->repaint();
    EXPECT_EQ(asked, (QStringList{"isOpaque", "drawFocusRingMask"}));

    asked.clear();
    list.setVisible(false);
    list.setVisible(true);
    QApplication::processEvents();
    // Only presence and order are checked here, because hiding and showing may also repaint the
    // list and so ask other selectors.
    EXPECT_TRUE(asked.contains(QStringLiteral("viewDidHide")));
    EXPECT_TRUE(asked.contains(QStringLiteral("viewDidUnhide")));
    EXPECT_LT(asked.indexOf(QStringLiteral("viewDidHide")), asked.indexOf(QStringLiteral("viewDidUnhide")));

    asked.clear();
    Application application;
    application.appearanceChanged();   // what the theme calls when the system's appearance changes
    EXPECT_EQ(asked, QStringList{QStringLiteral("viewDidChangeEffectiveAppearance")}) << "the system's appearance";
    asked.clear();
    // The log is compared without running the event loop, so the message has to be sent, exactly
    // once, before the setter returns.
    shown.window->setAppearanceName(QString::fromLatin1(Theme::kDarkAqua));
    EXPECT_EQ(asked, QStringList{QStringLiteral("viewDidChangeEffectiveAppearance")}) << "the window's own";
}

// Puts a green window behind the list and reads one pixel inside it: the base colour means the
// list fills its background, green means it lets the window through.
TEST_F(ListBoxNativeTest, APatchedIsOpaqueDecidesTheBackground)
{
    auto shown = listWindow({10, 10, 300, 100});
    ListBox& list = *shown.list;
    const QColor base = list.view()->palette().color(QPalette::Base);
    shown.window->widget()->setAutoFillBackground(true);
    QPalette palette = shown.window->widget()->palette();
    palette.setColor(QPalette::Window, Qt::green);
    shown.window->widget()->setPalette(palette);
    list.view()->setPalette(QPalette(list.view()->palette()));
    QApplication::processEvents();
    // The pixel is read from a grab of the whole window, so the point is moved from viewport to
    // window coordinates.
    const QPoint inside = list.view()->viewport()->mapTo(shown.window->widget(), QPoint(50, 50));
    EXPECT_EQ(shown.window->widget()->grab().toImage().pixelColor(inside), base);
    // The method table belongs to the class, so the replacement affects every list in the process
    // until it is put back. The earlier implementation is kept for that and may be empty.
    const kx::ns::Implementation before = native::listboxViewClass()->replaceMethod(
        "isOpaque", [](kx::ns::Handle, const QByteArray&, const QVariantList&) { return QVariant(false); });
    // An EXPECT and not an ASSERT: a mismatch must not leave the test before the class's own
    // method is restored below.
    EXPECT_EQ(shown.window->widget()->grab().toImage().pixelColor(inside), QColor(Qt::green));
    // The class's own method put back leaves the list's own choice (as a method that gives no answer would).
    native::listboxViewClass()->replaceMethod(
        "isOpaque", before ? before : [](kx::ns::Handle, const QByteArray&, const QVariantList&) { return QVariant(); });
    EXPECT_EQ(shown.window->widget()->grab().toImage().pixelColor(inside), base);
}

// Here no messenger or patch steps in, so the answers come from the class's own methods: isOpaque
// follows the list's transparency, the other selectors exist but return nothing.
TEST_F(ListBoxNativeTest, TheViewClassAnswersTheListsOwnOpacityAndHearsItsMoments)
{
    auto shown = listWindow({10, 10, 300, 100});
    ListBox& list = *shown.list;
    const kx::ns::Handle handle = list.handle();
    EXPECT_EQ(kx::ns::sendMessage(handle, "isOpaque"), QVariant(true));
    list.setTransparent(true);
    EXPECT_EQ(kx::ns::sendMessage(handle, "isOpaque"), QVariant(false));
    list.setTransparent(false);
    EXPECT_EQ(kx::ns::sendMessage(handle, "isOpaque"), QVariant(true));
    for (const char* selector : {"drawFocusRingMask", "viewDidHide", "viewDidUnhide", "viewDidChangeEffectiveAppearance"}) {
        // Both checks are needed: an invalid result alone would not show that the class has a
        // method for the selector.
        EXPECT_TRUE(native::listboxViewClass()->ownSelectors().contains(selector)) << selector;
        EXPECT_FALSE(kx::ns::sendMessage(handle, selector).isValid()) << selector;
    }
    EXPECT_EQ(ListBoxView::ofHandle(handle), list.view());
    // A handle of another kind gives null, so callers can use the lookup to ask whether a handle
    // is a list view at all.
    EXPECT_EQ(ListBoxView::ofHandle(shown.window->handle()), nullptr);
}

TEST_F(ListBoxNativeTest, KeysEditMenuAndControlsOverTheRows)
{
    auto shown = listWindow({10, 10, 300, 200}, [](ListBox& list) {
        list.setHasHeading(true);
        for (int row = 0; row < 4; ++row)
            list.AddRow(QStringLiteral("row %1").arg(row));
    });
    ListBox& list = *shown.list;
    list.view()->setFocus();
    list.setListIndex(0);

    // KeyDown comes first; true keeps the key from the list's own navigation.
    QStringList keys;
    list.KeyDown.attach([&](Control&, const QString& key) {
        // Keys are logged as the code of their first character, 31 for Down and 4 for End, since
        // such characters do not print. The key text must not be empty here.
        keys << QString::number(key.at(0).unicode());
        // The key is logged before this test, so the size is 1 only on the first call. The first
        // Down is kept and the index stays 0, the second passes and moves it to 1, and End goes to
        // row 3, the last of four.
        return key == QString(QChar(31)) && keys.size() == 1;
    });
    QTest::keyClick(list.view(), Qt::Key_Down);
    EXPECT_EQ(list.listIndex(), 0);
    QTest::keyClick(list.view(), Qt::Key_Down);
    EXPECT_EQ(list.listIndex(), 1);
    QTest::keyClick(list.view(), Qt::Key_End);
    EXPECT_EQ(list.listIndex(), 3);
    EXPECT_EQ(keys, (QStringList{"31", "31", "4"}));

    // The Edit menu reaches the focused list through its handlers.
    QStringList copied;
    list.menuHandlers().add(QStringLiteral("EditCopy"), [&](MenuItem&) {
        copied << list.rowText(list.listIndex());
        return true;
    });
    // The chain is built from what has the focus, which the list was given at the start; as the
    // focused control it comes first.
    const QList<MenuResponder*> chain = MenuResponderChain::current();
    ASSERT_FALSE(chain.isEmpty());
    EXPECT_EQ(chain.first(), static_cast<MenuResponder*>(&list));
    // The handler was added as "EditCopy", so finding it as "editcopy" shows that menu names match
    // without regard to case.
    EXPECT_TRUE(chain.first()->handlesMenu(QStringLiteral("editcopy")));
    MenuItem item(QStringLiteral("Copy"));
    item.setName(QStringLiteral("EditCopy"));
    EXPECT_TRUE(chain.first()->menuAction(item));
    EXPECT_EQ(copied, QStringList{QStringLiteral("row 3")});
    EXPECT_FALSE(list.handlesMenu(QStringLiteral("EditPaste")));

    // A control parented to the list lies over its rows, below the heading, and stays put while they scroll.
    auto button = std::make_unique<PushButton>();
    button->setFrame(20, 30, 80, 20);
    // The list takes ownership of the button; the returned pointer is only for looking at it
    // afterwards.
    PushButton* placed = list.addControl(std::move(button));
    ASSERT_NE(placed->widget(), nullptr);
    EXPECT_EQ(placed->widget()->parentWidget(), list.view()->viewport());
    // With the list at 10,10 and the button at 20,30 in the window, the button has to sit at 10,20
    // inside the list view.
    EXPECT_EQ(placed->widget()->mapTo(list.view(), QPoint(0, 0)), QPoint(20, 30) - QPoint(10, 10) + QPoint(0, 0))
        << "its frame is in window coordinates";
}

// Events reach the viewport, while handlers are told positions in the list, heading included.
// Wheel and menu are sent from one point so that both conversions can be checked against it.
TEST_F(ListBoxNativeTest, WheelAndContextualMenuInListCoordinates)
{
    auto shown = listWindow({10, 10, 300, 100}, [](ListBox& list) {
        list.setHasHeading(true);
        for (int row = 0; row < 30; ++row)
            list.AddRow(QStringLiteral("row %1").arg(row));
    });
    ListBox& list = *shown.list;
    QStringList seen;
    list.MouseWheel.attach([&](Control&, int x, int y, int, int deltaY) {
        seen << QStringLiteral("wheel %1,%2 %3").arg(x).arg(y).arg(deltaY);
        // Answers true on the first turn only, so the same test sees one turn consumed and one
        // left to scroll the list.
        return seen.size() == 1;
    });
    const QPoint at(30, 25);   // viewport point, below the heading
    const QPoint inList = at + list.view()->viewportOffset();
    for (int turn = 0; turn < 2; ++turn) {
        // One notch of a common wheel is 120 units. Turned down it is -120 for Qt and arrives at
        // the handler as a deltaY of 1.
        QWheelEvent wheel(QPointF(at), shown.viewport()->mapToGlobal(QPointF(at)), {}, QPoint(0, -120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(shown.viewport(), &wheel);
    }
    const QString expected = QStringLiteral("wheel %1,%2 1").arg(inList.x()).arg(inList.y());
    EXPECT_EQ(seen, (QStringList{expected, expected})) << "once per turn, in the list's coordinates";
    EXPECT_EQ(list.scrollPosition(), 3) << "the consumed turn scrolled nothing, the other three rows";

    // Takes the place of the menu on screen, which would wait for the user, and picks the second
    // entry, "Remove". It is put back straight after the request because the fixture's TearDown
    // does not reset it.
    ContextualMenu::setPopper([](QMenu* menu, const QPoint&, QAction*) { return menu->actions().value(1); });
    list.ConstructContextualMenu.attach([&](Control&, MenuItem& base, int x, int y) {
        seen << QStringLiteral("menu at row %1").arg(list.RowFromXY(x, y));
        base.append(QStringLiteral("Reveal"));
        base.append(QStringLiteral("Remove"));
        return true;
    });
    list.ContextualMenuAction.attach([&](Control&, MenuItem& hit) {
        seen << hit.Text();
        return true;
    });
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, shown.viewport()->mapToGlobal(at));
    QApplication::sendEvent(shown.viewport(), &request);
    ContextualMenu::setPopper(nullptr);
    // The first two entries are the wheel turns, so the comparison starts after them.
    EXPECT_EQ(seen.mid(2), (QStringList{QStringLiteral("menu at row %1").arg(list.RowFromXY(inList.x(), inList.y())), "Remove"}));
    // Fixes the row as a number, since the line above uses RowFromXY on both sides. Three rows are
    // scrolled away, so the point that would be in row 1 of an unscrolled list is in row 4.
    EXPECT_EQ(list.RowFromXY(inList.x(), inList.y()), 4);
}

} // namespace
