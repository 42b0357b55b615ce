// Scrolling as scripted input: classic wheel notches, trackpad gestures with
// their damping, momentum and the animated return at their end (with and
// without a following event found by the look-ahead), content that fits,
// the scroller's range and page step, its style changes, and the position
// setter's rules.
#include "tests/app/controls/views/StackViewFixture.h"

#include "platform/ui/kernel/NativeEvent.h"

namespace {

using kx::ui::NativeEvent;
using kxtest::StackViewTest;

class StackViewScrollingTest : public StackViewTest {
protected:
    // Ten rows of 70 in a 400-point view: content 398 high, 720 of content, maximum 322.
    void makeTallView()
    {
        makeView(300, 400);
        view->setScrollingLineStep(20);
        show();
        for (int i = 0; i < 10; ++i)
            view->append(makeRow(70), false);
        settle();
        ASSERT_EQ(view->vScrollbar()->maximum(), 322);
    }
    // One event of a scripted sequence, handed to the view's handler, whose
    // answer is returned (Qt passes an unconsumed wheel event on to the
    // parents, so the send itself cannot tell).
    bool wheel(QPoint pixel, Qt::ScrollPhase phase, QPoint angle = {})
    {
        makeWheelCurrent(pixel, phase, angle);
        return view->handleMouseWheel(0, 0, 0, 0);
    }
    // What the look-ahead finds after the next end of a gesture.
    static void pendingEvent(bool pending)
    {
        NativeEvent::Fields f;
        f.type = NativeEvent::ScrollWheel;
        kx::ui::InputState::scriptNextEvent(pending ? NativeEvent::make(f) : kx::ns::Ref<NativeEvent>());
    }
    int firstTop() const { return view->items.front()->top(); }
};

TEST_F(StackViewScrollingTest, ClassicNotchMovesTheScrollerByLineSteps)
{
    makeTallView();
    int scrolled = 0;
    view->scrollChanged.attach([&](TWStackView&) { ++scrolled; });
    send(view->widget(), {}, Qt::NoScrollPhase, {0, -120});
    EXPECT_EQ(view->vScrollbar()->value(), 20);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 20);
    EXPECT_EQ(firstTop(), 1 - 20);
    EXPECT_EQ(scrolled, 1);
    // At either end the scroller stays and the rows do not move.
    EXPECT_TRUE(wheel({}, Qt::NoScrollPhase, {0, 240}));
    EXPECT_EQ(view->vScrollbar()->value(), 0);
    EXPECT_TRUE(wheel({}, Qt::NoScrollPhase, {0, 240}));
    EXPECT_EQ(firstTop(), 1);
    EXPECT_EQ(scrolled, 2);
}

TEST_F(StackViewScrollingTest, GestureIsDampedAndBigStepsMoveNothing)
{
    makeTallView();
    EXPECT_TRUE(wheel({0, -30}, Qt::ScrollBegin));
    EXPECT_TRUE(view->updating);
    EXPECT_TRUE(view->scrollThief()->visible());
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 24); // 30 × (1 − 30/150)
    EXPECT_EQ(view->vScrollbar()->value(), 24);
    EXPECT_TRUE(wheel({0, -200}, Qt::ScrollUpdate));
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 24) << "one event of 150 points or more moves nothing";
    // Events reach the handler through the view and, during a gesture, the thief over the rows.
    send(view->widget(), {0, -10}, Qt::ScrollUpdate);
    const double afterView = view->scrollPosition();
    EXPECT_GT(afterView, 24);
    send(view->scrollThief()->widget(), {0, -10}, Qt::ScrollUpdate);
    EXPECT_GT(view->scrollPosition(), afterView);
}

TEST_F(StackViewScrollingTest, PullingPastTheTopComesToRestShortOf150AndSpringsBack)
{
    makeTallView();
    wheel({0, 30}, Qt::ScrollBegin);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), -24);
    EXPECT_EQ(view->vScrollbar()->value(), 0);
    wheel({0, 30}, Qt::ScrollUpdate);
    EXPECT_NEAR(view->scrollPosition(), -24 - 30 * (1 - 54.0 / 150), 1e-9);
    for (int i = 0; i < 60; ++i)
        wheel({0, 30}, Qt::ScrollUpdate);
    EXPECT_LT(view->scrollPosition(), -110);
    EXPECT_GT(view->scrollPosition(), -150);
    const int pulledTop = firstTop();
    EXPECT_GT(pulledTop, 110);

    pendingEvent(false);
    EXPECT_FALSE(wheel({}, Qt::ScrollEnd)) << "the event that ends the gesture is not consumed";
    EXPECT_FALSE(view->updating);
    EXPECT_FALSE(view->scrollThief()->visible());
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 0);
    EXPECT_EQ(firstTop(), 1) << "the stored top is final at once";
    EXPECT_EQ(view->animating, "TWStackView.handleMouseWheel");
    // The widget travels back over half a second on the clock.
    QWidget* first = view->items.front()->widget();
    run(250);
    EXPECT_GT(first->y(), 1 - view->content()->top());
    EXPECT_LT(first->y(), pulledTop - view->content()->top());
    run(400);
    EXPECT_EQ(first->y(), 1 - view->content()->top());
    EXPECT_TRUE(view->animating.isEmpty());
}

TEST_F(StackViewScrollingTest, EndWithAFollowingEventKeepsTheGestureAndMomentumCarriesOn)
{
    makeTallView();
    wheel({0, -30}, Qt::ScrollBegin);
    pendingEvent(true);
    EXPECT_TRUE(wheel({}, Qt::ScrollEnd));
    EXPECT_TRUE(view->updating);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 24);
    EXPECT_TRUE(wheel({0, -40}, Qt::ScrollMomentum)); // began
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 24);
    EXPECT_TRUE(wheel({0, -40}, Qt::ScrollMomentum)); // changed: undamped
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 64);
    EXPECT_EQ(view->vScrollbar()->value(), 64);
    EXPECT_FALSE(wheel({}, Qt::ScrollEnd)); // momentum ended
    EXPECT_FALSE(view->updating);
    EXPECT_FALSE(view->scrollThief()->visible());
    EXPECT_TRUE(view->animating.isEmpty()) << "in range already: nothing to animate";
}

TEST_F(StackViewScrollingTest, MomentumStartingOverscrolledReturnsAtOnce)
{
    makeTallView();
    wheel({0, 30}, Qt::ScrollBegin);
    pendingEvent(true);
    wheel({}, Qt::ScrollEnd);
    EXPECT_LT(view->scrollPosition(), 0);
    EXPECT_FALSE(wheel({0, 30}, Qt::ScrollMomentum));
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 0);
    EXPECT_FALSE(view->updating);
    // Momentum after the end step moves nothing.
    EXPECT_TRUE(wheel({0, 30}, Qt::ScrollMomentum));
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 0);
}

TEST_F(StackViewScrollingTest, ContentThatFitsStillPullsBothWaysAndSpringsBack)
{
    makeView(300, 400);
    show();
    appendRows({50, 50});
    settle();
    ASSERT_EQ(view->vScrollbar()->maximum(), 0);
    for (int direction : {-1, 1}) {
        SCOPED_TRACE(direction);
        EXPECT_TRUE(wheel({0, 30 * direction}, Qt::ScrollBegin));
        EXPECT_DOUBLE_EQ(view->scrollPosition(), -24.0 * direction);
        pendingEvent(false);
        EXPECT_FALSE(wheel({}, Qt::ScrollEnd));
        EXPECT_DOUBLE_EQ(view->scrollPosition(), 0);
        run(600);
    }
    // A classic notch has nowhere to go.
    EXPECT_TRUE(wheel({}, Qt::NoScrollPhase, {0, -120}));
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 0);
}

TEST_F(StackViewScrollingTest, ContentHeightSetsTheScrollerRange)
{
    makeView(300, 600);
    show();
    ASSERT_EQ(view->content()->height(), 598);
    view->setContentHeight(700.5);
    EXPECT_EQ(view->vScrollbar()->maximum(), 102);
    EXPECT_EQ(view->vScrollbar()->pageStep(), 598);
    view->setScrollPosition(90);
    view->vScrollbar()->setPageStep(7);
    view->setContentHeight(700.5);
    EXPECT_EQ(view->vScrollbar()->pageStep(), 7) << "the same height changes nothing";
    view->setContentHeight(500);
    EXPECT_EQ(view->vScrollbar()->maximum(), 0);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 0);
    view->setScrollPosition(-40);
    view->setContentHeight(400);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), -40) << "a position below 0 is left alone";
}

TEST_F(StackViewScrollingTest, PositionSetterRules)
{
    makeView();
    auto rows = appendRows({40, 40});
    int scrolled = 0;
    view->scrollChanged.attach([&](TWStackView&) { ++scrolled; });
    view->setScrollPosition(-30);
    EXPECT_EQ(scrolled, 0) << "before opening the position is only stored";
    EXPECT_EQ(rows[0]->top(), 0);
    view->setScrollingLineStep(0);
    EXPECT_EQ(view->scrollingLineStep(), 1);
    view->setScrollingLineStep(-5);
    EXPECT_EQ(view->scrollingLineStep(), 1);
    show();
    EXPECT_EQ(rows[0]->top(), 31) << "the first pass places the rows with it";
    view->setScrollPosition(-30);
    view->setScrollPosition(-30);
    EXPECT_EQ(scrolled, 2);
    view->setScrollPosition(500);
    EXPECT_EQ(rows[0]->top(), 1 - 500);
}

TEST_F(StackViewScrollingTest, ScrollerStyleWidensOrNarrowsTheContent)
{
    makeView(300, 400);
    show();
    view->setBackgroundStyle(TWStackView::plainBackground);
    settle();
    NSScroller* bar = view->vScrollbar();
    bar->setStyle(AppKit::NSScrollerStyleValue::legacy);
    EXPECT_EQ(view->content()->width(), bar->left() - 1);
    EXPECT_EQ(view->altRowFillerPost()->width(), view->content()->width());
    bar->setStyle(AppKit::NSScrollerStyleValue::overlay);
    EXPECT_EQ(view->content()->width(), bar->left() + bar->width() - 1);
    EXPECT_EQ(view->altRowFillerPre()->width(), view->content()->width());
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0) << "no layout for a style change";
}

} // namespace
