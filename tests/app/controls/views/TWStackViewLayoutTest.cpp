// The layout pass and its requests: the worked example (content height,
// tops, lefts, applied target height, fillers), fractional y, hidden rows,
// floating headers, how requests coalesce and downgrade, a hidden window,
// and a row's setHeight inside and outside a live view.
#include "tests/app/controls/views/StackViewFixture.h"

#include "tests/app/core/appkit/LogCapture.h"

namespace {

using kxtest::StackViewTest;

// These tests read the pending request through awaitingLayoutUpdate(): 0 is none, 1 a plain one, 2
// an animated one. In updateLayout() the second argument runs the pass within the call instead of
// leaving it to the next paint, and the third asks for animation.
class StackViewLayoutTest : public StackViewTest {};

// The rows start at content top 1 + inset 10 = 11; then 11 + 40 = 51 and 51 + 100 = 151, ending at
// 181. The content height is 10 + 40 + 100 + 30 + 4 = 184 and does not include the border. The
// left edge is inset 8 + padding 2 = 10.
TEST_F(StackViewLayoutTest, WorkedExamplePlacesRowsFillersAndContentHeight)
{
    makeView();
    show();
    view->insets.top = 10;
    // The insets are set after show(), because opening gives the bottom inset its value of 20 and
    // would replace an earlier 4.
    view->insets.bottom = 4;
    view->insets.left = 8;
    view->hPadding = 2;
    auto rows = appendRows({40, 60, 30});
    rows[1]->targetHeight = 100;
    settle();

    EXPECT_EQ(view->content()->top(), 1);
    EXPECT_DOUBLE_EQ(view->contentHeight(), 184);
    EXPECT_EQ(tops(), (std::vector<int>{11, 51, 151}));
    for (TWStackViewItem* row : rows)
        EXPECT_EQ(row->left(), 10);
    EXPECT_EQ(rows[1]->height(), 100);
    // The pass uses the target up and sets it back to 0, which means no height is pending. A
    // target left in place would be applied again by the next pass.
    EXPECT_EQ(rows[1]->targetHeight, 0);
    EXPECT_EQ(view->altRowFillerPre()->top() + view->altRowFillerPre()->height(), 11);
    EXPECT_EQ(view->altRowFillerPost()->top(), 181);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0);
    // A request (appending marks its own, without one) moves the scroller
    // down beside the rows and keeps its bottom edge.
    EXPECT_EQ(view->vScrollbar()->top(), 1);
    view->updateLayout(QStringLiteral("owner"), false, false);
    EXPECT_EQ(view->vScrollbar()->top(), 11);
    // The bottom edge is the view's 400 less the border. As the top went down by the inset of 10,
    // the scroller has become 10 shorter.
    EXPECT_EQ(view->vScrollbar()->top() + view->vScrollbar()->height(), 399);
    // The Qt position is the view-space position less the content canvas's.
    EXPECT_EQ(rows[0]->widget()->geometry().topLeft(), QPoint(10 - view->content()->left(), 11 - view->content()->top()));
}

// Only the stored tops are cut to whole points, towards zero, while the running y keeps its half.
// Carrying the cut value on would put the rows at -10, 30 and 70. The row of 600 makes the content
// tall enough that the position 12 is not clamped.
TEST_F(StackViewLayoutTest, FractionalYIsCarriedAndEachTopTruncated)
{
    makeView();
    show();
    view->insets.top = 0.5;
    auto rows = appendRows({40, 40, 600});
    view->setScrollPosition(12);
    view->updateLayout(QStringLiteral("test"), true, false);
    // y = 1 - 12 + 0.5 = -10.5, then 29.5.
    EXPECT_EQ(tops(), (std::vector<int>{-10, 29, 69}));
}

// The hidden row is skipped altogether: it keeps its old top, adds nothing to the content height
// (the 20 is the bottom inset), and its target of 90 waits until a pass finds the row visible.
TEST_F(StackViewLayoutTest, HiddenRowTakesNoSpaceAndKeepsItsPendingHeight)
{
    makeView();
    show();
    auto rows = appendRows({40, 50, 30});
    settle();
    const int hiddenTop = rows[1]->top();
    rows[1]->setVisible(false);
    rows[1]->targetHeight = 90;
    view->updateLayout(QStringLiteral("test"), true, false);
    EXPECT_EQ(rows[1]->top(), hiddenTop);
    EXPECT_EQ(rows[2]->top(), rows[0]->top() + 40);
    EXPECT_DOUBLE_EQ(view->contentHeight(), 40 + 30 + 20);
    EXPECT_EQ(rows[1]->targetHeight, 90);
    rows[1]->setVisible(true);
    view->updateLayout(QStringLiteral("test"), true, false);
    EXPECT_EQ(rows[1]->height(), 90);
    EXPECT_EQ(rows[1]->targetHeight, 0);
}

TEST_F(StackViewLayoutTest, EmptyViewPutsBothFillersAtTheFirstY)
{
    makeView();
    show();
    view->insets.top = 6;
    view->setScrollPosition(3);
    view->updateLayout(QStringLiteral("test"), true, false);
    // Only the insets are left without rows: 6 above and the 20 below that opening sets.
    EXPECT_DOUBLE_EQ(view->contentHeight(), 26);
    const int y = 1 - 0 + 6; // the position was clamped to 0 by the content height
    EXPECT_EQ(view->altRowFillerPre()->top() + view->altRowFillerPre()->height(), y);
    EXPECT_EQ(view->altRowFillerPost()->top(), y);
}

// Unscrolled, the headers lie at 1 and 71. At 25 the second is at 46, so the first stays pinned.
// At 70 it reaches 1 exactly and takes over, and at 90 it would be at -19 and is held. The header
// that is not pinned goes on scrolling with the rows.
TEST_F(StackViewLayoutTest, FloatingHeadersPinTheLowestThatReachedTheTop)
{
    makeView(300, 200);
    show();
    auto rows = appendRows({30, 40, 30, 40, 200});
    rows[0]->setIsFloatingHeader(true);
    rows[2]->setIsFloatingHeader(true);
    settle();

    struct Case {
        double scroll;
        int pinnedIndex; // -1: none
    };
    const int visibleTop = view->content()->top();
    for (const Case& c : {Case{0, 0}, Case{25, 0}, Case{70, 2}, Case{90, 2}}) {
        SCOPED_TRACE(c.scroll);
        view->setScrollPosition(c.scroll);
        view->updateLayout(QStringLiteral("test"), true, false);
        const int natural1 = int(std::trunc(1 - c.scroll + 30));
        EXPECT_EQ(rows[1]->top(), natural1) << "rows after a header keep their places";
        for (int i : {0, 2}) {
            if (i == c.pinnedIndex)
                EXPECT_EQ(rows[i]->top(), visibleTop);
            else
                EXPECT_NE(rows[i]->top(), visibleTop);
        }
    }
    // The pinned header lies above the rows that scroll beneath it.
    const QObjectList children = view->content()->widget()->children();
    // Qt paints later children over earlier ones. At 90 row 3 lies at 11, beneath the pinned
    // header's 1 to 31, so the header's widget has to come later in the list.
    EXPECT_GT(children.indexOf(rows[2]->widget()), children.indexOf(rows[3]->widget()));
}

TEST_F(StackViewLayoutTest, RequestsCoalesceIntoOnePassAtTheNextPaint)
{
    makeView();
    show();
    auto rows = appendRows({40, 40});
    view->updateLayout(QStringLiteral("a"), false, false);
    view->updateLayout(QStringLiteral("b"), false, true);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2);
    // A plain request never downgrades a pending animated one.
    view->updateLayout(QStringLiteral("c"), false, false);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2);
    // This is the one call here that lowers a pending request, from animated to plain; the request
    // itself stays.
    view->temporarilyDisableAnimation();
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1);
    // The target is set directly, which asks for no layout of its own. Its arrival in the height
    // shows that the one pending request did run a pass.
    rows[0]->targetHeight = 70;
    settle();
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0);
    EXPECT_EQ(rows[0]->height(), 70);
    EXPECT_TRUE(view->animating.isEmpty()) << "the downgraded pass made no animator";
    EXPECT_EQ(TWControlAnimator::queuedCount(), 0);
}

TEST_F(StackViewLayoutTest, AnimatedPassRunsOneAnimatorAndLogsAPassDuringIt)
{
    makeView();
    show();
    auto rows = appendRows({40, 40});
    settle();
    kxtest::LogCapture log;
    // The pass gives the controls their final frames at once, so row 1 is already 80 below row 0
    // while the widgets still travel and the animator's name is set.
    rows[0]->setHeight(80, true);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2);
    settle();
    EXPECT_EQ(view->animating, "TWStackView.content.Paint");
    EXPECT_EQ(rows[1]->top(), rows[0]->top() + 80);
    // A pass during an animation is logged as a warning. The capture starts after the first
    // settling, so this is the single line it may hold.
    view->updateLayout(QStringLiteral("again"), true, false);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines()[0], QString::number(view->handle()) + QStringLiteral(" TWStackView.updateLayoutInternal ") + QChar(0x26A0) +
                                  QChar(0xFE0F) + QStringLiteral(" \"TWStackView.content.Paint\" animation is in progress."));
    run(400);
    EXPECT_TRUE(view->animating.isEmpty());
}

// The resize must not play as an animation, so the waiting request loses its animated kind. For a
// height of 300 the content is 298 high and the rows with the inset make 720, so the scroller's
// page is 298 and its maximum 720 - 298 = 422.
TEST_F(StackViewLayoutTest, ResizeTurnsAPendingAnimatedRequestPlainAndSetsTheScroller)
{
    makeView(300, 400);
    show();
    appendRows({300, 300, 100});
    settle();
    view->updateLayout(QStringLiteral("x"), false, true);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2);
    view->setHeight(300);
    settle();
    EXPECT_EQ(view->vScrollbar()->pageStep(), view->content()->height());
    EXPECT_EQ(view->vScrollbar()->maximum(), int(view->contentHeight()) - view->content()->height());
    EXPECT_TRUE(view->animating.isEmpty());
}

// A request made while the window is hidden is kept, not dropped, and is carried out when the
// window is shown. The tops tell the two states apart: 40 is plain stacking from 0, 41 includes
// the content's top of 1.
TEST_F(StackViewLayoutTest, RequestWaitsWhileTheWindowIsHidden)
{
    makeView();
    auto rows = appendRows({40, 40});
    settle();
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1);
    EXPECT_EQ(rows[1]->top(), 40) << "embedded at the previous row's bottom, not laid out";
    show();
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0);
    EXPECT_EQ(rows[1]->top(), 41);
    window->Hide();
    // The new height waits as a target too, so the row keeps 40 until the window is back.
    rows[1]->setHeight(90, false);
    settle();
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1);
    EXPECT_EQ(rows[1]->height(), 40);
    window->Show();
    settle();
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0);
    EXPECT_EQ(rows[1]->height(), 90);
}

// A row remembers its height in expandedHeight when setHeight() is first called, and 0 later means
// going back to it. The value survives other heights: after 120 the row still returns to 40.
// Fractions are cut off, 120.9 to 120.
TEST_F(StackViewLayoutTest, SetHeightRules)
{
    makeView();
    show();
    auto rows = appendRows({40});
    settle();
    TWStackViewItem* row = rows[0];

    // Height 0 on a row without a remembered height keeps its height.
    row->setHeight(0, false);
    EXPECT_EQ(row->expandedHeight, 40);
    EXPECT_EQ(row->targetHeight, 0);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1) << "the same height still asks for a layout";
    settle();

    row->setHeight(120.9, false);
    EXPECT_EQ(row->targetHeight, 120);
    EXPECT_EQ(row->height(), 40) << "a live view resizes at its next pass";
    settle();
    EXPECT_EQ(row->height(), 120);
    row->setHeight(0, false);
    settle();
    EXPECT_EQ(row->height(), 40) << "0 returns to the remembered height";

    // While the pass assigns the row's height a request changes nothing.
    row->mOptions = 1;
    row->setHeight(77, true);
    EXPECT_EQ(row->targetHeight, 0);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0);
    row->mOptions = 0;

    // A busy view, or none, resizes at once.
    view->updating = true;
    row->setHeight(55, true);
    view->updating = false;
    EXPECT_EQ(row->height(), 55);
    TWStackViewItem loose;
    loose.setFrame(0, 0, 10, 30);
    loose.setHeight(66.7, true);
    EXPECT_EQ(loose.height(), 66);
    EXPECT_EQ(loose.expandedHeight, 30);
}

} // namespace
