// The list box helpers on a real list in a shown window: one row's
// rectangle redrawn below the heading as the list scrolls, alternating row
// colours and cleared cells in the background hook, and wheel turns the list
// cannot use handed to its parent.
#include "app/core/kit/ListBoxDrawing.h"

#include "tests/app/core/kit/KitDrawingSupport.h"
#include "tests/platform/ui/ListBoxTestSupport.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/RGBSurface.h"
#include "platform/ui/art/Theme.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

using kx::Color;
using kx::ui::ListBox;
using kx::ui::Picture;

class ListBoxDrawingTest : public kxtest::KitDrawingTest {};

// Records what a widget is asked to paint, and the wheel events it gets.
class Watcher : public QObject {
public:
    explicit Watcher(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;
    QList<QPoint> wheels;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        if (event->type() == QEvent::Wheel)
            wheels << static_cast<QWheelEvent*>(event)->angleDelta();
        return false;
    }
};

void addRows(ListBox& list, int count)
{
    for (int i = 0; i < count; ++i)
        list.AddRow(QStringLiteral("row %1").arg(i));
}

Color alternating(std::uint64_t index)
{
    const QVariant colors = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSColor")), "alternatingContentBackgroundColors");
    auto* list = dynamic_cast<kx::ns::Array*>(kx::ns::objectFromValue(colors));
    return Tarnkit::radoColorFromNSColor(list->objectAtIndex(index).get());
}

TEST_F(ListBoxDrawingTest, OnlyTheRowIsRedrawnWhereItNowShows)
{
    for (bool heading : {true, false}) {
        SCOPED_TRACE(heading);
        kxtest::ListWindow shown = kxtest::listWindow(QRect(10, 10, 300, 200), [&](ListBox& list) {
            list.setHasHeading(heading);
            list.setRowHeight(20);
            addRows(list, 50);
        });
        ListBox& list = *shown.list;
        list.setScrollPosition(3);
        QApplication::processEvents();
        Watcher watcher(shown.viewport());
        Tarnkit::invalidateRow(list, 5);
        QApplication::processEvents();
        // Row 5 of a list scrolled to row 3: two rows down, below the heading.
        const QRect expected(0, 40 + (heading ? list.headerHeight() : 0), list.width(), 20);
        const QRect inViewport = expected.translated(-list.view()->viewportOffset()).intersected(shown.viewport()->rect());
        EXPECT_EQ(watcher.painted.boundingRect(), inViewport);
        shown.window->Close();
    }
}

TEST_F(ListBoxDrawingTest, RowsAlternateInTheSystemColours)
{
    kxtest::ListWindow shown = kxtest::listWindow(QRect(0, 0, 100, 100));
    struct Row {
        int row;
        bool second;
    };
    const Color first = alternating(0);
    const Color second = alternating(1);
    ASSERT_NE(first, second);
    // What the first colour alone and the second over it leave.
    const auto filled = [](QList<Color> layers) {
        Picture expected(1, 1);
        for (const Color& layer : layers) {
            expected.Graphics().setDrawingColor(layer);
            expected.Graphics().FillRectangle(0, 0, 1, 1);
        }
        return expected.RGBSurface().Pixel(0, 0);
    };
    for (const Row& row : {Row{0, false}, Row{3, true}, Row{4, false}}) {
        Picture cell(20, 10);
        Tarnkit::drawAlternatingRows(*shown.list, cell.Graphics(), row.row, 0);
        const Color expected = row.second ? filled({first, second}) : filled({first});
        EXPECT_EQ(cell.RGBSurface().Pixel(5, 5), expected) << row.row;
        EXPECT_EQ(cell.RGBSurface().Pixel(19, 9), expected) << row.row;
    }
    ASSERT_NE(filled({first}), filled({first, second}));

    // In the hook of a real list, the rows' cells take the colours.
    shown.list->CellBackgroundPaint.attach([](ListBox& list, kx::ui::Graphics& g, int row, int column) {
        Tarnkit::drawAlternatingRows(list, g, row, column);
        return true;
    });
    addRows(*shown.list, 4);
    const QImage grabbed = screenshot(shown.window->widget(), QStringLiteral("listbox-alternating-rows"));
    EXPECT_TRUE(hasContent(grabbed));
}

TEST_F(ListBoxDrawingTest, AClearedCellIsTransparentAndLaterDrawingIsNot)
{
    kxtest::ListWindow shown = kxtest::listWindow(QRect(0, 0, 100, 100));
    Picture cell(20, 10);
    kx::ui::Graphics& g = cell.Graphics();
    g.setDrawingColor({200, 0, 0, 0});
    g.FillRectangle(0, 0, 20, 10);
    Tarnkit::clearCellBackground(*shown.list, g, 0, 0);
    EXPECT_EQ(cell.RGBSurface().Pixel(0, 0).transparency, 255);
    EXPECT_EQ(cell.RGBSurface().Pixel(19, 9).transparency, 255);
    g.FillRectangle(0, 0, 5, 5);
    EXPECT_EQ(cell.RGBSurface().Pixel(2, 2), (Color{200, 0, 0, 0}));

    // A transparent list whose cells clear themselves shows its window's
    // background where they lie.
    ListBox& list = *shown.list;
    list.setTransparent(true);
    addRows(list, 3);
    list.setListIndex(1);   // a selected row would be filled by the list itself
    list.CellBackgroundPaint.attach([](ListBox& l, kx::ui::Graphics& cg, int row, int column) {
        cg.setDrawingColor({0, 0, 255, 0});
        cg.FillRectangle(0, 0, cg.Width(), cg.Height());
        Tarnkit::clearCellBackground(l, cg, row, column);
        return true;
    });
    const QImage window = screenshot(shown.window->widget(), QStringLiteral("listbox-cleared-cells"));
    const QPoint inRow = shown.cellPoint(1, 0) + list.view()->viewport()->mapTo(shown.window->widget(), QPoint(0, 0));
    const QColor seen = window.pixelColor(inRow.x() * window.devicePixelRatio(), inRow.y() * window.devicePixelRatio());
    EXPECT_LT(seen.blue() - seen.red(), 40) << seen.name().toStdString();
}

TEST_F(ListBoxDrawingTest, WheelTurnsTheListCannotUseGoToItsParent)
{
    kxtest::ListWindow shown = kxtest::listWindow(QRect(10, 10, 200, 100), [](ListBox& list) {
        list.setRowHeight(20);
        addRows(list, 200);
    });
    ListBox& list = *shown.list;
    QWidget* parent = list.widget()->parentWidget();
    ASSERT_NE(parent, nullptr);
    Watcher watcher(parent);

    // At the top, three rows up: nothing to scroll, the parent gets the turn.
    EXPECT_TRUE(Tarnkit::forwardScrollEventIfNotNeeded(list, -3));
    EXPECT_EQ(list.scrollPosition(), 0);
    ASSERT_EQ(watcher.wheels.size(), 1);
    EXPECT_EQ(watcher.wheels[0], QPoint(0, 360));

    // In the middle the list scrolls and keeps the turn.
    list.setScrollPosition(50);
    EXPECT_FALSE(Tarnkit::forwardScrollEventIfNotNeeded(list, 3));
    EXPECT_EQ(list.scrollPosition(), 53);
    EXPECT_EQ(watcher.wheels.size(), 1);

    // A real wheel at the top, passed on from the list's MouseWheel handler,
    // reaches the parent as the user turned it.
    list.setScrollPosition(0);
    list.MouseWheel.attach([](kx::ui::Control& control, int, int, int, int deltaY) {
        return Tarnkit::forwardScrollEventIfNotNeeded(static_cast<ListBox&>(control), deltaY);
    });
    const QPoint at = shown.cellPoint(0, 0);
    QWheelEvent wheel(at, shown.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.viewport(), &wheel);
    ASSERT_EQ(watcher.wheels.size(), 2);
    EXPECT_EQ(watcher.wheels[1], QPoint(0, 240));
    EXPECT_EQ(list.scrollPosition(), 0);

    // A list without a parent widget has nobody to pass the turn to.
    ListBox loose;
    EXPECT_FALSE(Tarnkit::forwardScrollEventIfNotNeeded(loose, -1));
}

// A list lies in a plain container that lies in the scrolling page: the turn
// the list cannot use passes the container by and reaches the page.
TEST_F(ListBoxDrawingTest, WheelTheListCannotUseGoesUpToTheWidgetThatTakesIt)
{
    kxtest::ListWindow shown = kxtest::listWindow(QRect(10, 10, 200, 100), [](ListBox& list) {
        list.setRowHeight(20);
        addRows(list, 2);
    });
    ListBox& list = *shown.list;
    QWidget* parent = list.widget()->parentWidget();
    ASSERT_NE(parent, nullptr);
    QWidget* page = parent->parentWidget();
    ASSERT_NE(page, nullptr) << "the list window holds its list in a container";
    // The page scrolls: it takes the wheel; the container in between does not.
    struct Taker : QObject {
        int taken = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Wheel)
                return false;
            ++taken;
            event->accept();
            return true;
        }
    } taker;
    page->installEventFilter(&taker);
    Watcher between(parent);
    EXPECT_TRUE(Tarnkit::forwardScrollEventIfNotNeeded(list, 3));
    EXPECT_EQ(between.wheels.size(), 1);
    EXPECT_EQ(taker.taken, 1);
}

} // namespace
