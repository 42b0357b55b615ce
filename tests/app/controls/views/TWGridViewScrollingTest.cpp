// Scrolling the grid as scripted input and through its properties: wheel
// events left to an enclosing view when nothing scrolls, classic notches
// stopping at either end, the swallowed end of a gesture, a trackpad pull
// that leaves the position negative, the content height's rules for the
// scroller, automatic hiding, the line step, the position setter, and the
// scroller's style and the view's size changing the item area.
#include "tests/app/controls/views/GridViewFixture.h"

namespace {

using kxtest::GridViewTest;

class GridViewScrollingTest : public GridViewTest {
protected:
    // A framed 300 × 200 grid (content 283 × 198) of ten rows of three
    // 90 × 50 tiles: 500 points of content, maximum 302.
    void makeTallView()
    {
        makeView(300, 200);
        view->setScrollingLineStep(20);
        show();
        for (int i = 0; i < 30; ++i)
            view->append(makeItem(90, 50));
        settle();
        ASSERT_DOUBLE_EQ(view->contentHeight(), 500);
        ASSERT_EQ(view->vScrollbar()->maximum(), 302);
        ASSERT_EQ(view->vScrollbar()->pageStep(), 198);
    }
    // One event of a scripted sequence, handed to the handler, whose answer is returned.
    bool wheel(QPoint pixel, Qt::ScrollPhase phase, QPoint angle = {})
    {
        makeWheelCurrent(pixel, phase, angle);
        return view->content_MouseWheel(*view->content(), 0, 0, 0, 0);
    }
    int firstTop() const { return view->item(0)->top(); }
};

TEST_F(GridViewScrollingTest, NothingToScrollLeavesTheWheelToAnEnclosingView)
{
    makeView(300, 200);
    show();
    appendItems({{90, 50}, {90, 50}});
    settle();
    ASSERT_EQ(view->vScrollbar()->maximum(), 0);
    EXPECT_FALSE(wheel({}, Qt::NoScrollPhase, {0, -120}));
    EXPECT_FALSE(wheel({0, -30}, Qt::ScrollBegin));
    EXPECT_FALSE(wheel({}, Qt::ScrollEnd));
    EXPECT_EQ(firstTop(), 1);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 0);
    EXPECT_FALSE(view->MouseWheel.isSealed()) << "the grid's own wheel event stays free for its owner";
}

TEST_F(GridViewScrollingTest, ClassicNotchesMoveByLineStepsAndStopAtEitherEnd)
{
    makeTallView();
    int scrolled = 0;
    view->scrollChanged.attach([&](TWGridView&) { ++scrolled; });
    send(view->content()->widget(), {}, Qt::NoScrollPhase, {0, -120});
    EXPECT_EQ(view->vScrollbar()->value(), 20);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 20);
    EXPECT_EQ(firstTop(), 1 - 20);
    EXPECT_EQ(view->item(3)->top(), 51 - 20) << "every row follows";
    EXPECT_EQ(scrolled, 1);
    // At the top nothing moves, and the event is still taken.
    EXPECT_TRUE(wheel({}, Qt::NoScrollPhase, {0, 240}));
    EXPECT_TRUE(wheel({}, Qt::NoScrollPhase, {0, 240}));
    EXPECT_EQ(view->vScrollbar()->value(), 0);
    EXPECT_EQ(firstTop(), 1);
    // And at the bottom.
    view->vScrollbar()->setValue(302);
    EXPECT_EQ(firstTop(), 1 - 302);
    const int before = scrolled;
    EXPECT_TRUE(wheel({}, Qt::NoScrollPhase, {0, -120}));
    EXPECT_EQ(firstTop(), 1 - 302);
    EXPECT_EQ(scrolled, before);
    // Precise deltas without a gesture are points, not lines.
    EXPECT_TRUE(wheel({0, 7}, Qt::NoScrollPhase));
    EXPECT_EQ(view->vScrollbar()->value(), 295);
}

TEST_F(GridViewScrollingTest, AGesturePullLeavesThePositionNegativeUntilTheNextChange)
{
    makeTallView();
    EXPECT_TRUE(wheel({0, 30}, Qt::ScrollBegin));
    EXPECT_DOUBLE_EQ(view->scrollPosition(), -30);
    EXPECT_EQ(view->vScrollbar()->value(), 0);
    EXPECT_EQ(firstTop(), 31);
    // The end of the gesture is swallowed and moves nothing; no return animation.
    EXPECT_TRUE(wheel({}, Qt::ScrollEnd));
    EXPECT_DOUBLE_EQ(view->scrollPosition(), -30);
    run(600);
    EXPECT_EQ(firstTop(), 31);
    // A pass in between places the items with it.
    view->updateLayout(true);
    settle();
    EXPECT_EQ(firstTop(), 31);
    // Momentum moves by its delta like any other event of the gesture.
    EXPECT_TRUE(wheel({0, -50}, Qt::ScrollMomentum));
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 50);
    EXPECT_EQ(view->vScrollbar()->value(), 50);
    EXPECT_EQ(firstTop(), 1 - 50);
    // The scroller's own changes are copied again once the gesture event is over.
    wheel({0, 60}, Qt::ScrollUpdate);
    view->vScrollbar()->setValue(10);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 10);
}

TEST_F(GridViewScrollingTest, ContentHeightDerivesTheScrollerRangeAndPageStep)
{
    makeView(300, 200);
    show();
    int scrolled = 0;
    view->scrollChanged.attach([&](TWGridView&) { ++scrolled; });
    NSScroller* bar = view->vScrollbar();
    struct Step {
        double height;
        int maximum;
        int events;   // scrollChanged so far
        int pageStep; // after the page step was set to 7
    };
    const Step steps[] = {
        {700.5, 502, 1, 198},
        {700.5, 502, 1, 7},   // the same height changes nothing
        {700.2, 502, 2, 198}, // a fraction always counts as a change of the maximum
        {700, 502, 2, 198},   // exactly the current maximum: no event, but the page step
        {100, 0, 3, 198},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.height);
        bar->setPageStep(7);
        view->setContentHeight(s.height);
        EXPECT_EQ(bar->maximum(), s.maximum);
        EXPECT_EQ(scrolled, s.events);
        EXPECT_EQ(bar->pageStep(), s.pageStep);
    }
    appendItems({{90, 50}});
    settle();
    // A position past the new end is cut back first, so the scroller's own
    // clamping of its value finds it in place and raises nothing more; the
    // items follow that clamping.
    view->setContentHeight(600);
    view->vScrollbar()->setValue(300);
    const int events = scrolled;
    view->setContentHeight(400);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 202);
    EXPECT_EQ(view->vScrollbar()->value(), 202);
    EXPECT_EQ(firstTop(), 1 - 202);
    EXPECT_EQ(scrolled, events + 1) << "only for the new maximum";
    // Below 0 it stays.
    view->vScrollbar()->setValue(0);
    view->setScrollPosition(-40);
    view->setContentHeight(300);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), -40);
    EXPECT_EQ(firstTop(), 41);
}

TEST_F(GridViewScrollingTest, AutohideShowsTheScrollerOnlyWhileTheContentOverflows)
{
    makeView(300, 200);
    show();
    view->setAutohideScrollbars(true);
    appendItems({{90, 50}});
    settle();
    EXPECT_FALSE(view->vScrollbar()->visible());
    const int width = view->content()->width();
    for (int i = 0; i < 11; ++i)
        view->append(makeItem(90, 50));
    settle();
    EXPECT_TRUE(view->vScrollbar()->visible()) << "with the next content height";
    EXPECT_EQ(view->content()->width(), width) << "the item area keeps its width";
    view->setAutohideScrollbars(false);
    view->deleteAllItems();
    settle();
    EXPECT_TRUE(view->vScrollbar()->visible());
    view->setAutohideScrollbars(true);
    EXPECT_FALSE(view->vScrollbar()->visible());
}

TEST_F(GridViewScrollingTest, PositionSetterMovesOnlyTopsAndAnnouncesOnlyChanges)
{
    makeView(300, 200);
    auto items = appendItems({{90, 50}, {90, 50}, {90, 50}, {90, 50}});
    int scrolled = 0;
    view->scrollChanged.attach([&](TWGridView&) { ++scrolled; });
    // Before opening the items move already, in the rows of the content's design width.
    view->setScrollPosition(10);
    EXPECT_EQ(items[0]->top(), 1 - 10);
    EXPECT_EQ(items[3]->top(), 51 - 10);
    EXPECT_EQ(scrolled, 1);
    show();
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 0) << "the content fits: the pass cut it back";
    scrolled = 0;
    view->setScrollPosition(0);
    EXPECT_EQ(scrolled, 0) << "the same value";
    items[1]->setVisible(false);
    items[1]->setTop(150);
    items[0]->setLeft(77);
    view->setScrollPosition(-5);
    EXPECT_EQ(items[0]->frame().topLeft(), QPoint(77, 6)) << "lefts are not touched";
    EXPECT_EQ(items[1]->top(), 150) << "an invisible item keeps its top";
    EXPECT_EQ(items[3]->top(), 6) << "the hidden item takes no slot";
    EXPECT_EQ(scrolled, 1);
    view->setScrollingLineStep(0);
    EXPECT_EQ(view->scrollingLineStep(), 1);
    view->setScrollingLineStep(-3);
    EXPECT_EQ(view->scrollingLineStep(), 1);
}

TEST_F(GridViewScrollingTest, ScrollerStyleAndResizeReshapeTheItemArea)
{
    makeView(300, 200);
    view->useAnimationOnResize = true;
    view->setAutohideScrollbars(true);
    show();
    NSScroller* bar = view->vScrollbar();
    bar->setStyle(AppKit::NSScrollerStyleValue::legacyWithoutTrack);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0) << "the same width: no layout";
    bar->setStyle(AppKit::NSScrollerStyleValue::overlay);
    EXPECT_EQ(view->content()->width(), 298);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2);
    settle();
    bar->setStyle(AppKit::NSScrollerStyleValue::legacy);
    EXPECT_EQ(view->content()->width(), 283);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2);
    settle();

    for (int i = 0; i < 6; ++i)
        view->append(makeItem(90, 50));
    settle();
    ASSERT_FALSE(bar->visible());
    view->setHeight(80);
    EXPECT_EQ(bar->maximum(), 100 - 78);
    EXPECT_EQ(bar->pageStep(), 78);
    EXPECT_TRUE(bar->visible());
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2) << "animated, as the view asks on resize";
}

} // namespace
