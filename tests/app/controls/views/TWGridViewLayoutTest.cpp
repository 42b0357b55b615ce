// The grid's layout pass and looks: wrapping at the right limit and one
// point past it, a first item wider than the space, content heights (empty,
// mixed rows, invisible items), requests merging into one pass, which moves
// glide, the owner's updateLayout event, the nearest-item hit test, the three
// style values, and one grab of a framed grid checked at chosen pixels.
#include "tests/app/controls/views/GridViewFixture.h"

namespace {

using kxtest::GridViewTest;

class GridViewLayoutTest : public GridViewTest {
protected:
    // A framed 300-point grid: content at 1, 1, 283 wide (legacy scroller).
    void makeShown()
    {
        makeView(300, 300);
        show();
        ASSERT_EQ(view->content()->frame(), QRect(1, 1, 283, 298));
    }
    int layoutEvents = 0;
};

TEST_F(GridViewLayoutTest, WrapsWhenTheNextItemPassesTheRightLimitByOnePoint)
{
    struct Case {
        double rightInset;
        int thirdWidth;
        QPoint third;
    };
    // Left 10 (hPadding); items of 81 at 10 and 101; the third at 192 ends,
    // with its padding, exactly at 283 - the right inset, or wraps under the
    // first row (40 high) plus vPadding 5.
    const Case cases[] = {
        {0, 81, {192, 1}},
        {0, 82, {10, 46}},
        {20, 61, {192, 1}},
        {20, 62, {10, 46}},
    };
    makeShown();
    view->hPadding = 10;
    view->vPadding = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rightInset << " " << c.thirdWidth);
        view->deleteAllItems();
        view->insets.right = c.rightInset;
        auto items = appendItems({{81, 40}, {81, 40}, {c.thirdWidth, 40}});
        settle();
        EXPECT_EQ(items[0]->frame().topLeft(), QPoint(10, 1));
        EXPECT_EQ(items[1]->frame().topLeft(), QPoint(101, 1));
        EXPECT_EQ(items[2]->frame().topLeft(), c.third);
    }
}

TEST_F(GridViewLayoutTest, AWideFirstItemKeepsTheFirstRow)
{
    makeShown();
    view->hPadding = 10;
    view->vPadding = 5;
    view->insets = {4, 6, 7, 0};
    auto items = appendItems({{400, 30}, {400, 20}, {50, 10}});
    settle();
    // Top 1 + 4; left 6 + 10.
    EXPECT_EQ(places(), (std::vector<QPoint>{{16, 5}, {16, 40}, {16, 65}}));
    // 30 (first item) + 30 + 5 + 20 + 5 at the two breaks, then 5 + 7.
    EXPECT_DOUBLE_EQ(view->contentHeight(), 30 + 35 + 25 + 12);
}

TEST_F(GridViewLayoutTest, ContentHeightCountsTheFirstItemAndEachCompletedRow)
{
    makeShown();
    view->vPadding = 5;
    view->insets.bottom = 7;
    view->updateLayout(false);
    settle();
    EXPECT_DOUBLE_EQ(view->contentHeight(), 12) << "empty: vPadding and the bottom inset";

    // Rows of mixed heights: 40, 60, 30 | 50. The second row starts below the
    // tallest of the first; the last row's height is not counted, the first
    // item's stands in for it.
    auto items = appendItems({{90, 40}, {90, 60}, {90, 30}, {90, 50}});
    settle();
    EXPECT_EQ(places(), (std::vector<QPoint>{{0, 1}, {90, 1}, {180, 1}, {0, 66}}));
    EXPECT_DOUBLE_EQ(view->contentHeight(), 40 + (60 + 5) + 5 + 7);

    // Invisible items keep their place and take no slot; an invisible first
    // item still supplies the starting total.
    items[0]->setVisible(false);
    items[1]->setHeight(20);
    view->updateLayout(false);
    settle();
    EXPECT_EQ(places(), (std::vector<QPoint>{{0, 1}, {0, 1}, {90, 1}, {180, 1}}));
    EXPECT_DOUBLE_EQ(view->contentHeight(), 40 + 5 + 7);
}

TEST_F(GridViewLayoutTest, RequestsMergeIntoOnePassAndTheOwnersEventComesFirst)
{
    makeShown();
    auto items = appendItems({{100, 40}, {100, 40}});
    settle();
    view->updateLayoutEvent.attach([&](TWGridView& v) {
        ++layoutEvents;
        // Spacing set here applies to this pass; a request here is absorbed.
        v.hPadding = 20;
        v.updateLayout(true);
    });
    for (bool animatedFirst : {false, true}) {
        SCOPED_TRACE(animatedFirst);
        layoutEvents = 0;
        view->updateLayout(animatedFirst);
        view->updateLayout(!animatedFirst);
        EXPECT_EQ(view->awaitingLayoutUpdate(), 2) << "an animated request is never lowered";
        settle();
        EXPECT_EQ(layoutEvents, 1);
        EXPECT_EQ(view->awaitingLayoutUpdate(), 0);
    }
    EXPECT_EQ(places(), (std::vector<QPoint>{{20, 1}, {140, 1}}));
}

TEST_F(GridViewLayoutTest, AnAnimatedPassGlidesOnlyMovesToAnotherRow)
{
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        setAccessibility("reduceMotion", reduced);
        makeShown();
        // Two per row: 0 and 100.
        auto items = appendItems({{100, 40}, {100, 40}, {100, 40}});
        settle();
        run(400);
        view->insert(0, makeItem(100, 40));
        view->updateLayout(true);
        settle();
        run(100);
        // items[0] moved sideways in its row: it jumps. (Widgets stand in
        // the content, one point left of and above the grid's coordinates.)
        EXPECT_EQ(items[0]->frame().topLeft(), QPoint(100, 1));
        EXPECT_EQ(items[0]->widget()->pos(), QPoint(99, 0));
        // items[1] went from (100, 1) to the next row at (0, 41).
        EXPECT_EQ(items[1]->frame().topLeft(), QPoint(0, 41));
        const QPoint midway = items[1]->widget()->pos();
        if (reduced) {
            EXPECT_EQ(midway, QPoint(-1, 40)) << "no animation when motion is reduced";
        } else {
            EXPECT_TRUE(midway.x() > -1 && midway.x() < 99 && midway.y() > 0 && midway.y() < 40) << midway.x() << "," << midway.y();
        }
        run(400);
        EXPECT_EQ(items[1]->widget()->pos(), QPoint(-1, 40));
        window->Close();
        settle();
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(100, 100, 400, 500);
    }
    setAccessibility("reduceMotion", false);
}

TEST_F(GridViewLayoutTest, IndexFromXYFindsTheNearestCentreAndKeepsTheLowerIndexOnTies)
{
    makeShown();
    EXPECT_EQ(view->indexFromXY(10, 10, nullptr), 0) << "empty grid";
    auto items = appendItems({{90, 40}, {90, 40}, {90, 40}});
    settle();
    // Centres (45, 21), (135, 21), (225, 21).
    struct Case {
        int x, y;
        TWGridViewItem* excluded;
        std::int64_t index;
    };
    const Case cases[] = {
        {90, 21, nullptr, 0},       // a tie: the lower index
        {180, 90, nullptr, 1},      // a tie again
        {181, 21, nullptr, 2},
        {40, 21, items[0], 1},      // the excluded item does not count
        {3000000, 0, nullptr, 0},   // farther than a million points from all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(view->indexFromXY(c.x, c.y, c.excluded), c.index);
    }
    items[1]->setVisible(false);
    EXPECT_EQ(view->indexFromXY(135, 21, nullptr), 1) << "visibility is not considered";
    view->deleteAllItems();
    TWGridViewItem* only = makeItem(10, 10);
    view->append(only);
    settle();
    EXPECT_EQ(view->indexFromXY(300, 300, only), 0) << "only the excluded item";
}

TEST_F(GridViewLayoutTest, StylesPlaceTheContentAndMakeOrDropTheBackgroundBox)
{
    makeView(300, 300, 1);
    EXPECT_EQ(view->baseRow(), 0u);
    show();
    struct Case {
        TWGridView::TWGridViewStyleValue style;
        QRect content;
        int scrollerLeft;
        bool box;
    };
    const Case cases[] = {
        {1, {0, 0, 285, 300}, 285, false},
        {0, {1, 1, 283, 298}, 284, true},
        {2, {1, 1, 283, 298}, 284, true},
        {1, {0, 0, 285, 300}, 285, false},
        {2, {1, 1, 283, 298}, 284, true},
    };
    kx::ns::Handle previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        view->setStyle(c.style);
        EXPECT_EQ(view->content()->frame(), c.content);
        EXPECT_EQ(view->vScrollbar()->left(), c.scrollerLeft);
        EXPECT_EQ(view->vScrollbar()->top(), c.content.top());
        EXPECT_EQ(view->vScrollbar()->height(), c.content.height());
        const QList<kx::ns::Handle> children = subviews(view->handle());
        if (!c.box) {
            EXPECT_EQ(view->baseRow(), 0u);
            EXPECT_FALSE(previous != 0 && children.contains(previous)) << "the box is gone from the view";
            previous = 0;
            continue;
        }
        ASSERT_NE(view->baseRow(), 0u);
        if (previous != 0) {
            EXPECT_EQ(view->baseRow(), previous) << "a framed grid keeps its one box";
        }
        previous = view->baseRow();
        EXPECT_EQ(children.count(view->baseRow()), 1);
        EXPECT_EQ(children.indexOf(view->baseRow()) + 1, children.indexOf(view->content()->handle())) << "right below the content";
        EXPECT_EQ(kx::ns::sendMessage(view->baseRow(), "frame").toRectF(), QRectF(1, 1, 298, 298));
        EXPECT_EQ(kx::ns::sendMessage(view->baseRow(), "autoresizingMask").toLongLong(), 18);
        EXPECT_EQ(fillOf(view->baseRow()).rgba(), colourOf(alternating(0)).rgba());
    }
    // The box follows the grid's size through its mask; the content and the
    // scroller through their locks.
    view->setFrame(0, 0, 340, 260);
    EXPECT_EQ(kx::ns::sendMessage(view->baseRow(), "frame").toRectF(), QRectF(1, 1, 338, 258));
    EXPECT_EQ(view->content()->frame(), QRect(1, 1, 323, 258));
    EXPECT_EQ(view->vScrollbar()->left(), 324);
}

TEST_F(GridViewLayoutTest, GrabShowsTheFrameTheBoxAndTheItemsStates)
{
    makeView(300, 200);
    view->hPadding = 10;
    view->vPadding = 10;
    view->insets.top = 10;
    show();
    auto items = appendItems({{80, 60}, {80, 60}, {80, 60}, {80, 60}});
    for (TWGridViewItem* item : items)
        item->Paint.attach([](kx::ui::ContainerControl& c, kx::ui::PaintContext& g, const QList<QRect>&) {
            // A tile's own content: a dark square in its middle.
            g.setDrawingColor(kx::Color{40, 40, 50, 0});
            g.FillRectangle(c.width() / 2 - 10, 20, 20, 20);
        });
    items[1]->setSelected(true);
    items[2]->setHighlighted(true);
    settle();
    // Rows: 10, 100, 190 (the fourth wraps) at tops 11 and 81.
    ASSERT_EQ(places(), (std::vector<QPoint>{{10, 11}, {100, 11}, {190, 11}, {10, 81}}));
    const QImage image = screenshot(window->contentWidget(), QStringLiteral("grid-view"));
    const QColor grid = qcolour(macOSThemeColors::gridColor);
    const double a = 1.0 - macOSThemeColors::gridColor.transparency / 255.0;
    const QColor frameOnWhite(int(grid.red() * a + 255 * (1 - a)), int(grid.green() * a + 255 * (1 - a)),
                              int(grid.blue() * a + 255 * (1 - a)));
    EXPECT_TRUE(near(image.pixelColor(0, 100), frameOnWhite)) << "the frame, left";
    EXPECT_TRUE(near(image.pixelColor(150, 199), frameOnWhite)) << "the frame, bottom";
    EXPECT_TRUE(near(image.pixelColor(5, 100), colourOf(alternating(0)))) << "the background box";
    EXPECT_TRUE(near(image.pixelColor(50, 160), colourOf(alternating(0)))) << "below the last row";
    EXPECT_TRUE(near(image.pixelColor(105, 15), qcolour(macOSThemeColors::listSelectedBackgroundColor))) << "the selected tile";
    EXPECT_TRUE(near(image.pixelColor(140, 40), QColor(40, 40, 50))) << "the tile's content above its fill";
    EXPECT_TRUE(near(image.pixelColor(191, 40), qcolour(macOSThemeColors::controlAccentColor), 40)) << "the ring";
    EXPECT_TRUE(near(image.pixelColor(200, 40), colourOf(alternating(0)))) << "inside the ring";
    EXPECT_FALSE(near(image.pixelColor(5, 100), frameOnWhite));

    // The plain style draws no frame unless contrast is raised.
    for (bool contrast : {false, true}) {
        SCOPED_TRACE(contrast);
        setAccessibility("increaseContrast", contrast);
        view->setStyle(1);
        settle();
        const QImage plain = window->contentWidget()->grab().toImage();
        EXPECT_EQ(near(plain.pixelColor(0, 100), frameOnWhite), contrast);
        EXPECT_TRUE(near(plain.pixelColor(5, 100), QColor(255, 255, 255))) << "no background box";
    }
    setAccessibility("increaseContrast", false);
}

} // namespace
