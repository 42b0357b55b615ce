// The list box's drawing: the two hooks for exactly the visible cells, in
// order, with the cell as origin; True keeping the list's own layer away; a
// Clear in a hook showing the parent through a transparent list; the
// disclosure hook moving the triangle; and a screenshot for people to look at.
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/Theme.h"
#include "tests/platform/ui/ListBoxTestSupport.h"
#include "tests/support/GuiFixture.h"

#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace kx::ui;
using kxtest::listWindow;

class ListBoxPaintTest : public kxtest::GuiTest {};

constexpr kx::Color red{255, 0, 0, 0};
constexpr kx::Color blue{0, 0, 255, 0};

// A bare list 300 × 100: two columns (100 and 200), rows of 20, no border,
// heading or scroll bars, so its viewport is its frame.
void bare(ListBox& list)
{
    list.setColumnCount(2);
    list.setColumnWidths(QStringLiteral("100, *"));
    list.setRowHeight(20);
    list.setHasBorder(false);
    list.setHasVerticalScrollbar(false);
    for (int row = 0; row < 3; ++row)
        list.AddRow(QStringLiteral("XXXXXXXX"), QStringLiteral("XXXXXXXX"));
}

// Whether any pixel of the rectangle is dark (text).
bool hasDarkPixel(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

TEST_F(ListBoxPaintTest, HooksForEveryVisibleCellBackgroundFirstWithTheCellAsOrigin)
{
    auto shown = listWindow({0, 0, 300, 100}, bare);
    ListBox& list = *shown.list;
    QStringList calls;
    list.CellBackgroundPaint.attach([&](ListBox&, Graphics& g, int row, int column) {
        calls << QStringLiteral("bg %1,%2 %3x%4").arg(row).arg(column).arg(g.Width()).arg(g.Height());
        if (row == 1 && column == 1) {
            g.setDrawingColor(red);
            g.FillRectangle(0, 0, g.Width(), g.Height());
        }
        return false;
    });
    QList<QPoint> textPoints;
    list.CellTextPaint.attach([&](ListBox&, Graphics&, int row, int column, int x, int y) {
        calls << QStringLiteral("text %1,%2").arg(row).arg(column);
        textPoints << QPoint(x, y);
        return false;
    });
    QApplication::processEvents();
    calls.clear();
    const QImage image = list.view()->grab().toImage();

    QStringList expected;
    for (int row = 0; row < 5; ++row)   // three rows and the two empty slots below them
        for (int column = 0; column < 2; ++column)
            expected << QStringLiteral("bg %1,%2 %3x20").arg(row).arg(column).arg(column == 0 ? 100 : 200)
                     << QStringLiteral("text %1,%2").arg(row).arg(column);
    EXPECT_EQ(calls, expected);
    ASSERT_FALSE(textPoints.isEmpty());
    EXPECT_EQ(textPoints.first().x(), 4) << "the text's start in the cell";
    EXPECT_GT(textPoints.first().y(), 10) << "a baseline inside the cell";
    EXPECT_LT(textPoints.first().y(), 20);

    // What the hook filled from (0, 0) covers cell (1, 1) exactly.
    EXPECT_EQ(image.pixelColor(100, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(299, 39), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(99, 25), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(150, 40), QColor(Qt::red));

    // Scrolled by a row, the hooks start at the new first row.
    for (int row = 0; row < 10; ++row)
        list.AddRow(QStringLiteral("more"));
    list.setScrollPosition(2);
    QApplication::processEvents();
    calls.clear();
    list.view()->grab();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.first(), QStringLiteral("bg 2,0 100x20"));
    EXPECT_EQ(calls.size(), 20);
}

TEST_F(ListBoxPaintTest, TrueFromAHookKeepsTheListsOwnLayerAway)
{
    auto shown = listWindow({0, 0, 300, 100}, bare);
    ListBox& list = *shown.list;
    list.setListIndex(0);
    list.view()->setFocus();
    list.CellBackgroundPaint.attach([](ListBox&, Graphics&, int row, int column) { return row == 0 && column == 0; });
    list.CellTextPaint.attach([](ListBox&, Graphics&, int row, int, int, int) { return row == 2; });
    QApplication::processEvents();
    const QImage image = list.view()->grab().toImage();
    const QColor highlight = list.view()->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_NE(image.pixelColor(2, 2), highlight) << "no selection drawn where the hook answered true";
    EXPECT_EQ(image.pixelColor(290, 2), highlight) << "the row's other cell keeps it";
    EXPECT_TRUE(hasDarkPixel(image, QRect(0, 20, 100, 20))) << "row 1's text is the list's";
    EXPECT_FALSE(hasDarkPixel(image, QRect(0, 40, 300, 20))) << "row 2's text hook answered true";

    // A check-box cell keeps its box when the text hook draws the text.
    list.setCellType(2, 0, ListBoxCellType::CheckBox);
    list.setCellCheck(2, 0, true);
    QApplication::processEvents();
    const QImage boxed = list.view()->grab().toImage();
    EXPECT_TRUE(hasDarkPixel(boxed, QRect(0, 40, 30, 20))) << "the box is the list's";
    EXPECT_FALSE(hasDarkPixel(boxed, QRect(30, 40, 270, 20))) << "the text is still the hook's";
}

TEST_F(ListBoxPaintTest, AnUncheckedBoxStandsOutOfADarkList)
{
    auto shown = listWindow({0, 0, 300, 100}, bare);
    ListBox& list = *shown.list;
    list.view()->setPalette(Theme::instance().palette(QString::fromLatin1(Theme::kDarkAqua)));
    list.setCellType(0, 0, ListBoxCellType::CheckBox);
    QApplication::processEvents();
    const QImage image = list.view()->grab().toImage();
    const int background = qGray(image.pixel(60, 2));
    int strongest = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x)
            strongest = std::max(strongest, std::abs(qGray(image.pixel(x, y)) - background));
    EXPECT_GE(strongest, 60) << "the box's frame against the row, in grey levels";
}

// The dark columns of a cell's text, as the leftmost and rightmost x.
QPair<int, int> inkSpan(const QImage& image, const QRect& area)
{
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        if (hasDarkPixel(image, QRect(x, area.top(), 1, area.height()))) {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

TEST_F(ListBoxPaintTest, ColumnAlignmentMovesShortTextsRightOrToTheMiddle)
{
    auto shown = listWindow({0, 0, 300, 100}, [](ListBox& list) {
        bare(list);
        list.setCell(0, 1, QStringLiteral("12"));
        list.setCell(1, 1, QStringLiteral("12"));
        list.setCell(2, 1, QString(60, QLatin1Char('W')));
    });
    ListBox& list = *shown.list;
    EXPECT_EQ(list.columnAlignmentAt(1), ListBox::Alignment::Default);
    const auto spanOf = [&](int row) {
        QApplication::processEvents();
        return inkSpan(list.view()->grab().toImage(), QRect(100, row * 20, 200, 20));
    };
    const QPair<int, int> left = spanOf(0);
    list.setColumnAlignmentAt(1, ListBox::Alignment::Right);
    const QPair<int, int> right = spanOf(0);
    EXPECT_GT(right.second, 290) << "ends at the cell's padding";
    EXPECT_EQ(right.second - right.first, left.second - left.first) << "the same text, moved";
    EXPECT_NEAR(spanOf(2).first, left.first, 2) << "a text wider than the cell keeps its left edge";
    list.setColumnAlignmentAt(1, ListBox::Alignment::Center);
    const QPair<int, int> middle = spanOf(1);
    EXPECT_NEAR((middle.first + middle.second) / 2.0, 200.0, 3.0);
    EXPECT_EQ(spanOf(0).first, middle.first) << "every row of the column";
}

TEST_F(ListBoxPaintTest, CellsDrawInTheListsFont)
{
    auto shown = listWindow({0, 0, 300, 100}, bare);
    ListBox& list = *shown.list;
    EXPECT_EQ(list.textFont(), QStringLiteral("System"));
    list.setTextFont(QStringLiteral("SmallSystem"));
    QString font;
    double size = -1;
    double height = 0;
    list.CellTextPaint.attach([&](ListBox&, Graphics& g, int, int, int, int) {
        font = g.TextFont();
        size = g.TextSize();
        height = g.TextHeight();
        return false;
    });
    list.view()->viewport()->repaint();
    EXPECT_EQ(font, QStringLiteral("SmallSystem"));
    EXPECT_EQ(size, 0);
    const double small = height;
    list.setTextFont(QStringLiteral("System"));
    list.setTextSize(18);
    list.view()->viewport()->repaint();
    EXPECT_EQ(size, 18);
    EXPECT_GT(height, small);
}

TEST_F(ListBoxPaintTest, ClearInABackgroundHookShowsTheParentThroughATransparentList)
{
    auto window = std::make_shared<Window>();
    window->setBounds(100, 100, 400, 300);
    auto canvas = std::make_unique<Canvas>();
    canvas->setFrame(20, 20, 300, 100);
    canvas->Paint.attach([](Canvas& sender, PaintContext& g, const QList<QRect>&) {
        g.setDrawingColor(red);
        g.FillRectangle(0, 0, sender.width(), sender.height());
    });
    window->addControl(std::move(canvas));
    auto made = std::make_unique<ListBox>();
    made->setFrame(20, 20, 300, 100);
    bare(*made);
    made->setTransparent(true);
    ListBox* list = window->addControl(std::move(made));
    list->CellBackgroundPaint.attach([](ListBox&, Graphics& g, int row, int column) {
        g.setDrawingColor(blue);
        g.FillRectangle(0, 0, g.Width(), g.Height());
        if (row == 0 && column == 0)
            g.ClearRectangle(0, 0, g.Width(), g.Height());
        if (row == 1 && column == 0) {
            // A Clear composition through the native painter clears as much.
            QPainter* painter = g.nativePainter();
            painter->setCompositionMode(QPainter::CompositionMode_Clear);
            painter->fillRect(QRectF(0, 0, g.Width(), g.Height()), Qt::black);
        }
        return true;
    });
    list->CellTextPaint.attach([](ListBox&, Graphics&, int, int, int, int) { return true; });
    window->Show();
    QApplication::processEvents();
    const QImage image = window->widget()->grab().toImage();
    const QPoint origin = list->widget()->mapTo(window->widget(), QPoint(0, 0));
    EXPECT_EQ(image.pixelColor(origin + QPoint(50, 10)), QColor(Qt::red)) << "cleared: the canvas beneath shows";
    EXPECT_EQ(image.pixelColor(origin + QPoint(50, 30)), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(origin + QPoint(150, 10)), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(origin + QPoint(50, 50)), QColor(Qt::blue));

    // Opaque, the list's own background lies under its cells instead.
    list->setTransparent(false);
    QApplication::processEvents();
    const QImage opaque = window->widget()->grab().toImage();
    EXPECT_EQ(opaque.pixelColor(origin + QPoint(50, 10)), list->view()->palette().color(QPalette::Base));
}

TEST_F(ListBoxPaintTest, DisclosureHookMovesTheTriangle)
{
    auto shown = listWindow({0, 0, 300, 100}, [](ListBox& list) {
        bare(list);
        list.setAllowExpandableRows(true);
        list.DeleteAllRows();
        list.AddFolder(QStringLiteral(""));
    });
    ListBox& list = *shown.list;
    int seen = 0;
    list.DisclosureWidgetPaint.attach([&](ListBox&, Graphics&, int row, int& x, int& y, int& width, int& height) {
        ++seen;
        EXPECT_EQ(row, 0);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(height, 20);
        EXPECT_GT(width, 0);
        x += 60;
        return false;
    });
    list.ExpandRow.attach([](ListBox& sender, int) { sender.AddRow(QStringLiteral("child")); });
    QApplication::processEvents();
    const QImage image = list.view()->grab().toImage();
    EXPECT_GT(seen, 0);
    EXPECT_TRUE(hasDarkPixel(image, QRect(60, 2, 16, 16)) || qGray(image.pixel(68, 10)) < 160) << "the triangle drawn where the hook put it";
    EXPECT_EQ(qGray(image.pixel(8, 10)), qGray(image.pixel(40, 10))) << "nothing left at the usual place";
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(list.listCount(), 1) << "the old place no longer opens the folder";
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, QPoint(68, 10));
    EXPECT_EQ(list.listCount(), 2);
}

TEST_F(ListBoxPaintTest, ScreenshotWithHeadingFoldersCheckBoxesAndSelection)
{
    auto shown = listWindow({10, 10, 420, 260}, [](ListBox& list) {
        list.setColumnCount(3);
        list.setColumnWidths(QStringLiteral("*, 70, 90"));
        list.setHasHeading(true);
        list.setInitialValue(QStringLiteral("Name\tSign\tKind"));
        list.setAllowExpandableRows(true);
        list.setColumnTypeAt(1, ListBoxCellType::CheckBox);
    }, {440, 280});
    ListBox& list = *shown.list;
    list.ExpandRow.attach([](ListBox& sender, int row) {
        for (const char* name : {"Helper.app", "Updater.xpc", "libcore.dylib"}) {
            sender.AddRow(QString::fromLatin1(name), QString(), QStringLiteral("nested"));
            sender.setCellCheck(sender.lastIndex(), 1, name[0] != 'U');
        }
        if (sender.rowDepth(row) == 0)
            sender.AddFolder(QStringLiteral("Plug-ins"));
    });
    list.AddFolder(QStringLiteral("Frameworks"));
    list.AddRow(QStringLiteral("Kestrix Sample.app"), QString(), QStringLiteral("application"));
    list.setCellState(1, 1, ListBoxCheckState::Indeterminate);
    list.AddFolder(QStringLiteral("Resources"));
    list.setRowImageAt(1, Picture::fromQImage([] {
        QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
        icon.fill(QColor(0x4a, 0x90, 0xd9));
        return icon;
    }()));
    list.setExpanded(0, true);
    list.setListIndex(2);
    list.view()->setFocus();
    QApplication::processEvents();
    const QImage image = screenshot(shown.window->widget(), QStringLiteral("listbox"));
    EXPECT_TRUE(hasContent(image));
    EXPECT_EQ(list.listCount(), 7);
}

} // namespace
