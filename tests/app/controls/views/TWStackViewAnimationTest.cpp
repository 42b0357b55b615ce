// The entry animation of all rows: the start frames of each slide kind as
// the animator shows them when the call returns, the fade's stagger on the
// clock, and the switches that turn all of it off.
#include "tests/app/controls/views/StackViewFixture.h"

#include "tests/app/core/appkit/LogCapture.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Theme.h"

namespace {

using kx::ui::appkit::viewAlpha;
using kxtest::StackViewTest;

// The helpers read the widget, not the control. While a slide plays, top() and left() of the
// control already hold the final frame and only the widget travels. A widget's position is
// relative to the content canvas, so the canvas offset is added to compare it with view
// coordinates.
class StackViewAnimationTest : public StackViewTest {
protected:
    // Where a control's widget stands now, in the view's coordinates.
    int shownTop(kx::ui::Control* control) const { return control->widget()->y() + view->content()->top(); }
    int shownLeft(kx::ui::Control* control) const { return control->widget()->x() + view->content()->left(); }
};

// Rows of 44, 60 and 30 settle at 1, 45 and 105 and end at 135. The slides are checked at the
// moment the call returns, then again after they have played, so both the start frame and the
// landing place are covered.
TEST_F(StackViewAnimationTest, SlidesStartFromTheirEdges)
{
    makeView(300, 400);
    show();
    auto rows = appendRows({44, 60, 30});
    settle();
    ASSERT_EQ(tops(), (std::vector<int>{1, 45, 105}));
    const int w = view->content()->width();

    struct Case {
        std::int64_t kind;
        std::vector<int> startTops;
        std::vector<int> startLefts;
        int preBottom, postTop, fillerLeft;
    };
    // The block case moves everything up by 135, so that its end at 135 lands on 0: 1 becomes
    // -134, 45 becomes -90 and 105 becomes -30. In fromTop each row instead goes up by its own
    // height to end at 0. In fromBottom each row's lower edge is put on the view's 400, giving 400
    // - 44 = 356, 340 and 370. The sideways kinds keep the tops and shift by one content width.
    const Case cases[] = {
        {TWStackView::fromTopAsBlock, {-134, -90, -30}, {0, 0, 0}, -134, 0, 0},
        {TWStackView::fromTop, {-44, -60, -30}, {0, 0, 0}, 0, 0, 0},
        {TWStackView::fromBottom, {356, 340, 370}, {0, 0, 0}, 400, 400, 0},
        {TWStackView::fromLeft, {1, 45, 105}, {-w, -w, -w}, 1, 135, -w},
        {TWStackView::fromRight, {1, 45, 105}, {w, w, w}, 1, 135, w},
    };
    // The cases share one view, so each must play to its end before the next begins. A slide still
    // running would leave the widgets away from the places the next case counts from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        view->animateAllRowsIn(c.kind);
        EXPECT_EQ(view->animating, "TWStackView.animateAllRowsIn");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(shownTop(rows[i]), c.startTops[i]);
            EXPECT_EQ(shownLeft(rows[i]), c.startLefts[i]);
        }
        EXPECT_EQ(shownTop(view->altRowFillerPre()) + view->altRowFillerPre()->height(), c.preBottom);
        EXPECT_EQ(shownTop(view->altRowFillerPost()), c.postTop);
        EXPECT_EQ(shownLeft(view->altRowFillerPost()), c.fillerLeft);
        // The stored frames are the final ones all along; the widgets get there.
        EXPECT_EQ(tops(), (std::vector<int>{1, 45, 105}));
        run(400);
        EXPECT_EQ(shownTop(rows[2]), 105);
        EXPECT_EQ(shownLeft(rows[2]), 0);
        // The filler travels with the rows, so it too has to come back to the left edge, or the
        // area below the last row would stay bare.
        EXPECT_EQ(view->altRowFillerPost()->left(), 0);
        EXPECT_TRUE(view->animating.isEmpty());
    }
    // none moves nothing, and nothing calls back.
    view->animateAllRowsIn(TWStackView::none);
    EXPECT_EQ(shownTop(rows[0]), 1);
    run(400);
    // Contrast with the slides above, where the end of the animation empties this name. With the
    // none kind it is still set after the same wait.
    EXPECT_EQ(view->animating, "TWStackView.animateAllRowsIn");
}

// The new height of 70 puts the second row at 1 + 70 = 71. The slide takes its frames from the
// layout, so the waiting pass has to run first; otherwise the row would come in at its old top of
// 41.
TEST_F(StackViewAnimationTest, PendingLayoutIsAppliedFirstWithoutAnimation)
{
    makeView(300, 400);
    show();
    auto rows = appendRows({40, 40});
    settle();
    rows[0]->setHeight(70, true);
    ASSERT_EQ(view->awaitingLayoutUpdate(), 2);
    view->animateAllRowsIn(TWStackView::fromLeft);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0);
    EXPECT_EQ(rows[1]->top(), 71);
    EXPECT_EQ(shownTop(rows[1]), 71) << "the row did not slide down, only in from the left";
}

// A row given a new height while an animated layout is still to play (a
// progress row that grows to show its error) ends at that height, not at the
// one the animation was made for: its last lines are not cut off.
TEST_F(StackViewAnimationTest, ARowResizedWhileAnAnimationPlaysEndsAtItsNewHeight)
{
    // Two passes are forced one after the other: the first makes an animation towards 80, the
    // second sets 96 directly while that animation is unfinished. The widget's height is checked
    // beside the control's because the animation works on the widget and could leave it at 80.
    makeView(300, 400);
    show();
    auto rows = appendRows({40, 40});
    settle();
    rows[0]->setHeight(80, false);
    view->updateLayout(QStringLiteral("test.animated"), true, true);
    rows[0]->setHeight(96, false);
    view->updateLayout(QStringLiteral("test.direct"), true, false);
    run(800);
    settle();
    EXPECT_TRUE(view->animating.isEmpty());
    EXPECT_EQ(rows[0]->height(), 96);
    EXPECT_EQ(rows[0]->widget()->height(), 96);
    EXPECT_EQ(shownTop(rows[1]), rows[1]->top());
}

// Rows of 100 start at 1, 101, 201 and 301, and the fifth at 401, past the view's height of 400.
// So four rows get a fade track, starting 0, 75, 150 and 225 ms after the first, and the other six
// simply become opaque again.
TEST_F(StackViewAnimationTest, FadeStaggersTheRowsThatStartInTheView)
{
    makeView(300, 400);
    show();
    std::vector<TWStackViewItem*> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(makeRow(100));
    for (TWStackViewItem* row : rows)
        view->append(row, false);
    settle();
    kxtest::LogCapture log;
    // The call itself only makes the rows transparent. The tracks and the log line are looked for
    // after the clock has moved.
    view->animateAllRowsIn(TWStackView::fade);
    for (TWStackViewItem* row : rows)
        EXPECT_DOUBLE_EQ(viewAlpha(row->widget()), 0.0);
    // The expected start is worked out before the clock moves: the tracks begin at the media time
    // reached after the 10 ms step, not at the time of the call.
    const double t = LayerOpacityTrack::mediaTime() + 0.010;
    clock.advanceMilliseconds(10);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("TWStackView.animateAllRowsInWithFade howManyItemsAreInView: 4 delayBetweenItems: 0.075")});
    ASSERT_EQ(LayerOpacityTrack::activeCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(LayerOpacityTrack::beginTimeOf(rows[std::size_t(i)]->widget(), QStringLiteral("transition")), t + 0.075 * i, 1e-9);
    EXPECT_DOUBLE_EQ(viewAlpha(rows[3]->widget()), 0.0) << "transparent until its own start";
    for (std::size_t i = 4; i < rows.size(); ++i)
        EXPECT_DOUBLE_EQ(viewAlpha(rows[i]->widget()), 1.0);
    // 166 ms after the first start, row 0 is past half, while row 3 starts at 225 ms and must
    // still be clear. The further 600 ms carry the last row to its end.
    clock.advanceMilliseconds(150 + 16);
    EXPECT_GT(viewAlpha(rows[0]->widget()), 0.5);
    EXPECT_LT(viewAlpha(rows[3]->widget()), 0.01);
    clock.advanceMilliseconds(600);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(viewAlpha(rows[std::size_t(i)]->widget()), 1.0);
    EXPECT_EQ(LayerOpacityTrack::activeCount(), 0);
}

// Without rows there is nothing to stagger, so no track may appear, yet one line is still logged.
TEST_F(StackViewAnimationTest, FadeOfAnEmptyViewAddsNothing)
{
    makeView(300, 400);
    show();
    kxtest::LogCapture log;
    view->animateAllRowsIn(TWStackView::fade);
    clock.advanceMilliseconds(10);
    EXPECT_EQ(LayerOpacityTrack::activeCount(), 0);
    EXPECT_EQ(log.lines().size(), 1);
}

// Three independent switches are tried: the view's own flag, the application's and the system's
// reduced motion setting. Any one of them is enough to make animationWillUse() false.
TEST_F(StackViewAnimationTest, NothingHappensWhileAnimationIsSwitchedOff)
{
    enum class Switch { view, user, system };
    for (Switch off : {Switch::view, Switch::user, Switch::system}) {
        SCOPED_TRACE(int(off));
        makeView(300, 400);
        show();
        auto rows = appendRows({40, 40});
        settle();
        if (off == Switch::view)
            view->animationShouldUse = false;
        else if (off == Switch::user)
            Tarnkit::animationDisabledForApplication(true);
        else {
            // The preference is written first and the theme refreshed after it, since the refresh
            // is what makes the new value count here. The reset at the loop's end keeps the same
            // order.
            kx::ns::UserDefaults::make(QStringLiteral("com.apple.universalaccess"))
                ->setObject(kx::ns::Number::withBool(true), QStringLiteral("reduceMotion"));
            kx::ui::Theme::instance().refresh();
        }
        EXPECT_FALSE(view->animationWillUse());
        rows[0]->setHeight(60, true);
        EXPECT_EQ(view->awaitingLayoutUpdate(), 1) << "an animated request is plain";
        view->animateAllRowsIn(TWStackView::fade);
        view->animateAllRowsIn(TWStackView::fromLeft);
        EXPECT_EQ(view->awaitingLayoutUpdate(), 1) << "the pending layout is not forced";
        EXPECT_DOUBLE_EQ(viewAlpha(rows[0]->widget()), 1.0);
        EXPECT_TRUE(view->animating.isEmpty());
        TWStackViewItem* added = makeRow(30);
        // The arrival kind is set to a sideways one, so a row that ignored the switch would start
        // at minus the content width instead of 0.
        view->animationInsert = TWStackView::fromLeft;
        view->append(added, true);
        EXPECT_EQ(added->left(), 0);
        // The application and system switches outlive the view, so they are turned back before the
        // next case and before other tests. The checks above are EXPECTs, so a failing one still
        // reaches this reset.
        window->Close();
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(100, 100, 400, 500);
        Tarnkit::animationDisabledForApplication(false);
        kx::ns::UserDefaults::make(QStringLiteral("com.apple.universalaccess"))
            ->setObject(kx::ns::Number::withBool(false), QStringLiteral("reduceMotion"));
        kx::ui::Theme::instance().refresh();
    }
}

} // namespace
