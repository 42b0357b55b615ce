// The list box's rows: operations against the count, depths and the last
// index; folders expanded by code and by the triangle, with the children the
// owner adds; selection by code, clicks and keys; widths; hit tests; sorting.
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/listbox/ListBoxColumnWidths.h"
#include "tests/platform/ui/ListBoxTestSupport.h"
#include "tests/support/GuiFixture.h"

#include <QScrollBar>
#include <QTest>

namespace {

using namespace kx::ui;
using kxtest::listWindow;

class ListBoxRowsTest : public kxtest::GuiTest {};

QStringList texts(const ListBox& list)
{
    QStringList all;
    for (int row = 0; row < list.listCount(); ++row)
        all << QString(list.rowDepth(row) * 2, QLatin1Char(' ')) + list.cell(row, 0);
    return all;
}

TEST_F(ListBoxRowsTest, RowOperationsKeepCountDepthsAndLastIndex)
{
    ListBox list;   // row operations need no widget
    list.setColumnCount(3);
    struct Step {
        const char* what;
        std::function<void()> run;
        QStringList rows;
        int lastIndex;
    };
    const std::vector<Step> steps = {
        {"AddRow with cells", [&] { list.AddRow(QStringLiteral("a"), QStringLiteral("a1"), QStringLiteral("a2")); }, {"a"}, 0},
        {"AddFolder", [&] { list.AddFolder(QStringLiteral("f")); }, {"a", "f"}, 1},
        {"InsertRow at 0, depth 0", [&] { list.InsertRow(0, QStringLiteral("z")); }, {"z", "a", "f"}, 0},
        {"InsertRow deeper", [&] { list.InsertRow(3, QStringLiteral("f.1"), 1); }, {"z", "a", "f", "  f.1"}, 3},
        {"InsertFolder deeper", [&] { list.InsertFolder(4, QStringLiteral("f.g"), 1); }, {"z", "a", "f", "  f.1", "  f.g"}, 4},
        {"InsertRow past the end appends", [&] { list.InsertRow(99, QStringLiteral("end")); }, {"z", "a", "f", "  f.1", "  f.g", "end"}, 5},
        {"RemoveRow before the last index moves it", [&] { list.RemoveRow(0); }, {"a", "f", "  f.1", "  f.g", "end"}, 4},
        {"RemoveRow of a folder takes its deeper rows", [&] { list.RemoveRow(1); }, {"a", "end"}, 1},
        {"RemoveRow out of range does nothing", [&] { list.RemoveRow(7); }, {"a", "end"}, 1},
        {"DeleteAllRows", [&] { list.DeleteAllRows(); }, {}, -1},
        {"InsertRows together, the last one last added",
         [&] {
             list.AddRow(QStringLiteral("a"));
             list.AddRow(QStringLiteral("b"));
             std::vector<ListBoxRow> rows(2);
             rows[0].cells.resize(2);
             rows[0].cells[0].text = QStringLiteral("r1");
             rows[0].cells[1].text = QStringLiteral("r1v");
             rows[0].depth = 1;
             rows[0].folder = true;
             rows[1].cells.resize(1);
             rows[1].cells[0].text = QStringLiteral("r2");
             rows[1].depth = -3;
             list.InsertRows(1, std::move(rows));
             EXPECT_TRUE(list.rowIsFolder(1));
             EXPECT_EQ(list.cell(1, 1), QStringLiteral("r1v"));
         },
         {"a", "  r1", "r2", "b"}, 2},
        {"InsertRows of none changes nothing", [&] { list.InsertRows(0, {}); }, {"a", "  r1", "r2", "b"}, 2},
        {"DeleteAllRows again", [&] { list.DeleteAllRows(); }, {}, -1},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(texts(list), step.rows) << step.what;
        EXPECT_EQ(list.listCount(), step.rows.size()) << step.what;
        EXPECT_EQ(list.lastIndex(), step.lastIndex) << step.what;
    }
    list.AddRow(QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    EXPECT_EQ(list.rowText(0), QStringLiteral("x\ty\tz"));
    EXPECT_TRUE(list.rowIsFolder(-1) == false && list.rowDepth(5) == 0 && list.cell(3, 0).isEmpty()) << "out of range reads empty";
}

TEST_F(ListBoxRowsTest, ExpandingByCodeRaisesExpandRowBeforeTheSetterReturnsAndCollapseRemovesChildren)
{
    ListBox list;
    list.setAllowExpandableRows(true);
    list.AddFolder(QStringLiteral("top"));
    list.AddRow(QStringLiteral("after"));
    QStringList log;
    list.ExpandRow.attach([&](ListBox& sender, int row) {
        log << QStringLiteral("expand %1 count %2").arg(row).arg(sender.listCount());
        sender.AddFolder(sender.cell(row, 0) + QStringLiteral(".sub"));
        sender.AddRow(sender.cell(row, 0) + QStringLiteral(".leaf"));
    });
    list.CollapseRow.attach([&](ListBox& sender, int row) { log << QStringLiteral("collapse %1 count %2").arg(row).arg(sender.listCount()); });

    list.setExpanded(0, true);
    EXPECT_EQ(log, QStringList{QStringLiteral("expand 0 count 2")});
    EXPECT_EQ(texts(list), (QStringList{"top", "  top.sub", "  top.leaf", "after"})) << "children go below the folder, one deeper";
    EXPECT_EQ(list.lastIndex(), 2);

    list.setExpanded(1, true);   // a nested folder
    EXPECT_EQ(texts(list), (QStringList{"top", "  top.sub", "    top.sub.sub", "    top.sub.leaf", "  top.leaf", "after"}));
    list.setExpanded(0, true);   // already open: nothing
    EXPECT_EQ(log.size(), 2);

    list.setListIndex(3);
    int changes = 0;
    list.Change.attach([&](Control&) { ++changes; });
    log.clear();
    list.setExpanded(0, false);
    EXPECT_EQ(log, QStringList{QStringLiteral("collapse 0 count 2")}) << "the deeper rows are gone before CollapseRow";
    EXPECT_EQ(texts(list), (QStringList{"top", "after"}));
    EXPECT_EQ(list.listIndex(), -1);
    EXPECT_EQ(changes, 1) << "a selected child removed changes the selection";
    EXPECT_FALSE(list.expanded(0));
    EXPECT_TRUE(list.ExpandableRowAt(0));
    EXPECT_FALSE(list.ExpandableRowAt(1));
    list.setExpanded(1, true);   // not a folder
    EXPECT_FALSE(list.expanded(1));
}

TEST_F(ListBoxRowsTest, AFolderOpenedInsideExpandRowGetsItsChildrenBeforeTheNextSibling)
{
    // An owner that reopens remembered folders while it fills one: each
    // opening runs at once, so the nested children stand below their folder
    // before the outer handler adds its next row.
    ListBox list;
    list.AddFolder(QStringLiteral("root"));
    list.AddRow(QStringLiteral("after"));
    list.ExpandRow.attach([](ListBox& sender, int row) {
        const QString name = sender.cell(row, 0);
        if (sender.rowDepth(row) >= 2)
            return;
        sender.AddFolder(name + QStringLiteral(".a"));
        sender.setExpanded(sender.lastIndex(), true);
        sender.InsertRow(0, QStringLiteral("above"));   // rows added above move the folder being filled
        sender.AddRow(name + QStringLiteral(".b"));
    });
    list.setExpanded(0, true);
    EXPECT_EQ(texts(list), (QStringList{"above", "above", "root", "  root.a", "    root.a.a", "    root.a.b", "  root.b", "after"}));
    EXPECT_EQ(list.lastIndex(), 6);
    list.setExpanded(3, false);
    EXPECT_EQ(texts(list), (QStringList{"above", "above", "root", "  root.a", "  root.b", "after"}));
    EXPECT_EQ(list.lastIndex(), 4) << "the row added last moved up";
}

TEST_F(ListBoxRowsTest, ClickOnTheTriangleExpandsAndCollapses)
{
    auto shown = listWindow({10, 10, 300, 200}, [](ListBox& list) {
        list.setAllowExpandableRows(true);
        list.AddFolder(QStringLiteral("folder"));
    });
    ListBox& list = *shown.list;
    list.ExpandRow.attach([](ListBox& sender, int) {
        sender.AddRow(QStringLiteral("one"));
        sender.AddRow(QStringLiteral("two"));
    });
    QApplication::processEvents();
    // The triangle sits at the start of the first column; a click on the text only selects.
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.cellPoint(0, 0, 100));
    EXPECT_EQ(list.listCount(), 1);
    EXPECT_EQ(list.listIndex(), 0);
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.cellPoint(0, 0, 8));
    EXPECT_EQ(texts(list), (QStringList{"folder", "  one", "  two"}));
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.cellPoint(0, 0, 8));
    EXPECT_EQ(texts(list), QStringList{"folder"});
    // Keys: right opens, left closes the selected folder.
    QTest::keyClick(list.view(), Qt::Key_Right);
    EXPECT_EQ(list.listCount(), 3);
    QTest::keyClick(list.view(), Qt::Key_Left);
    EXPECT_EQ(list.listCount(), 1);
}

TEST_F(ListBoxRowsTest, SelectionSingleAndMultipleCountsChanges)
{
    auto shown = listWindow({10, 10, 300, 200}, [](ListBox& list) {
        for (int row = 0; row < 5; ++row)
            list.AddRow(QStringLiteral("row %1").arg(row));
    });
    ListBox& list = *shown.list;
    int changes = 0;
    list.Change.attach([&](Control&) { ++changes; });
    struct Receiver : listSelectionNotificationReceiver {
        int told = 0;
        void selectionChanged(ListBox&) override { ++told; }
    } receiver;
    list.addListSelectionNotificationReceiver(&receiver);

    list.setListIndex(2);
    list.setListIndex(2);
    EXPECT_EQ(changes, 1) << "the same selection again is no change";
    list.setSelected(4, true);   // single: moves the selection
    EXPECT_EQ(list.listIndex(), 4);
    EXPECT_EQ(list.selCount(), 1);
    EXPECT_EQ(changes, 2);
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.cellPoint(1, 0));
    EXPECT_EQ(list.listIndex(), 1);
    QTest::keyClick(list.view(), Qt::Key_Down);
    EXPECT_EQ(list.listIndex(), 2);
    EXPECT_EQ(changes, 4);
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.cellPoint(1, 0, -1, -1) + QPoint(0, 150));
    EXPECT_EQ(list.listIndex(), -1) << "a click below the rows clears the selection";
    EXPECT_EQ(changes, 5);

    list.setSelectionType(ListBox::SelectionType::Multiple);
    list.setListIndex(1);
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, Qt::ShiftModifier, shown.cellPoint(3, 0));
    EXPECT_EQ(list.selCount(), 3);
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, Qt::ControlModifier, shown.cellPoint(2, 0));
    EXPECT_EQ(list.selCount(), 2);
    EXPECT_FALSE(list.selected(2));
    EXPECT_TRUE(list.selected(1) && list.selected(3));
    EXPECT_EQ(changes, 8);
    list.setSelected(0, true);
    EXPECT_EQ(list.listIndex(), 0);
    EXPECT_EQ(list.selCount(), 3);
    list.setSelectionType(ListBox::SelectionType::Single);
    EXPECT_EQ(list.selCount(), 1) << "single selection keeps the first";
    EXPECT_EQ(changes, 10);
    EXPECT_EQ(receiver.told, changes);
    list.removeListSelectionNotificationReceiver(&receiver);
    list.setListIndex(-1);
    EXPECT_EQ(receiver.told, 10);
}

TEST_F(ListBoxRowsTest, ColumnWidthSpecs)
{
    struct Case {
        const char* spec;
        int columns;
        int total;
        QList<int> widths;
    };
    const Case cases[] = {
        {"90, *, 180", 3, 800, {90, 530, 180}},
        {"60, 60, *, 80", 4, 400, {60, 60, 200, 80}},
        {"25%, 75%", 2, 400, {100, 300}},
        {"*, 2*", 2, 301, {100, 201}},
        {"100", 3, 300, {100, 100, 100}},
        {"", 3, 100, {33, 33, 34}},
        {"500, *", 2, 300, {500, 0}},
        {"x, *", 2, 100, {0, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListBoxColumnWidths::resolve(QString::fromLatin1(c.spec), c.columns, c.total), c.widths) << c.spec;

    // On a placed list of 800 points without border or vertical bar, and again after a resize.
    auto shown = listWindow({0, 0, 800, 200}, [](ListBox& list) {
        list.setColumnCount(3);
        list.setColumnWidths(QStringLiteral("90, *, 180"));
        list.setHasBorder(false);
        list.setHasVerticalScrollbar(false);
    }, {900, 400});
    EXPECT_EQ(shown.list->columnWidthsInPoints(), (QList<int>{90, 530, 180}));
    EXPECT_EQ(shown.list->view()->horizontalHeader()->sectionSize(1), 530);
    shown.list->setWidth(600);
    QApplication::processEvents();
    EXPECT_EQ(shown.list->columnWidthsInPoints(), (QList<int>{90, 330, 180}));
    EXPECT_EQ(shown.list->view()->horizontalHeader()->sectionSize(1), 330);
}

TEST_F(ListBoxRowsTest, RowAndColumnFromXYUnderAHeadingAndAfterScrolling)
{
    auto shown = listWindow({0, 0, 300, 200}, [](ListBox& list) {
        list.setColumnCount(2);
        list.setColumnWidths(QStringLiteral("100, *"));
        list.setHasHeading(true);
        list.setHasBorder(false);
        list.setRowHeight(20);
        for (int row = 0; row < 50; ++row)
            list.AddRow(QStringLiteral("row %1").arg(row), QStringLiteral("b"));
    });
    ListBox& list = *shown.list;
    ASSERT_EQ(list.headerHeight(), 20);
    ASSERT_EQ(list.view()->viewportOffset(), QPoint(0, 20));
    struct Case {
        int x, y, row, column;
    };
    for (const Case& c : {Case{5, 5, -1, 0}, Case{5, 20, 0, 0}, Case{5, 39, 0, 0}, Case{150, 40, 1, 1}, Case{99, 199, 8, 0}, Case{100, 199, 8, 1}}) {
        EXPECT_EQ(list.RowFromXY(c.x, c.y), c.row) << c.x << "," << c.y;
        EXPECT_EQ(list.ColumnFromXY(c.x, c.y), c.column) << c.x << "," << c.y;
    }
    list.setScrollPosition(10);
    EXPECT_EQ(list.scrollPosition(), 10);
    EXPECT_EQ(list.RowFromXY(5, 20), 10);
    EXPECT_EQ(list.RowFromXY(5, 199), 18);
    // Scrolling is by whole rows: the wheel moves the first visible row, never a part of one.
    QWheelEvent wheel(QPointF(50, 50), shown.viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.viewport(), &wheel);
    EXPECT_GT(list.scrollPosition(), 10);
    EXPECT_EQ(list.RowFromXY(5, 20), list.scrollPosition());
    list.setScrollPosition(1000);
    EXPECT_EQ(list.scrollPosition(), 50 - 180 / 20) << "clamped so the last row is the last whole row";
    EXPECT_EQ(list.RowFromXY(5, 199), 49);
}

TEST_F(ListBoxRowsTest, CompareRowsOrdersASortAndFoldersKeepTheirChildren)
{
    ListBox list;
    list.setColumnCount(2);
    for (const char* name : {"b", "a", "c"})
        list.AddRow(QString::fromLatin1(name), QStringLiteral("%1").arg(int(*name)));
    list.InsertFolder(1, QStringLiteral("folder"));
    list.InsertRow(2, QStringLiteral("y"), 1);
    list.InsertRow(3, QStringLiteral("x"), 1);
    ASSERT_EQ(texts(list), (QStringList{"b", "folder", "  y", "  x", "a", "c"}));

    list.setSortedColumn(0);
    list.Sort();
    EXPECT_EQ(texts(list), (QStringList{"a", "b", "c", "folder", "  x", "  y"})) << "by text, without case";

    // CompareRows decides where it answers: reverse by the handler, text otherwise.
    list.CompareRows.attach([](ListBox& sender, int row1, int row2, int column, int& result) {
        if (sender.rowDepth(row1) > 0)
            return false;
        result = QString::compare(sender.cell(row2, column), sender.cell(row1, column));
        return true;
    });
    list.setListIndex(0);
    list.Sort();
    EXPECT_EQ(texts(list), (QStringList{"folder", "  x", "  y", "c", "b", "a"}));
    EXPECT_EQ(list.cell(5, 0), QStringLiteral("a"));
    EXPECT_TRUE(list.selected(5)) << "the selection moves with its row";
    list.CompareRows.detach();
    list.setColumnSortDirection(-1);
    list.Sort();
    EXPECT_EQ(texts(list), (QStringList{"folder", "  y", "  x", "c", "b", "a"}));
}

TEST_F(ListBoxRowsTest, AClickOnAHeadingSortsByItsColumnAndAgainReverses)
{
    auto shown = listWindow({10, 10, 300, 200}, [](ListBox& list) {
        list.setColumnCount(2);
        list.setColumnWidths(QStringLiteral("150, *"));
        list.setHasHeading(true);
        list.setInitialValue(QStringLiteral("Name\tSize"));
        list.AddRow(QStringLiteral("b"), QStringLiteral("1"));
        list.AddRow(QStringLiteral("a"), QStringLiteral("3"));
        list.AddRow(QStringLiteral("c"), QStringLiteral("2"));
    });
    ListBox& list = *shown.list;
    EXPECT_EQ(list.heading(1), QStringLiteral("Size"));
    QHeaderView* header = list.view()->horizontalHeader();
    const QPoint size(header->sectionViewportPosition(1) + 10, 10);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, size);
    EXPECT_EQ(texts(list), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(list.sortedColumn(), 1);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, size);
    EXPECT_EQ(texts(list), (QStringList{"a", "c", "b"}));
    // SortColumn answering true keeps the rows as they are.
    list.SortColumn.attach([](ListBox&, int) { return true; });
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(texts(list), (QStringList{"a", "c", "b"}));
}

} // namespace
