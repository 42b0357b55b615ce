// The scroll view's structure and geometry: the worked example in both
// styles, centring (and where it stops), insets, a document that shrinks
// while scrolled to the end, the scroll thief holding the document still,
// hosting twice and a second document, a list document, hidden bars,
// resetScroll, and scrollToRect with and without its glide.
#include "tests/app/controls/lists/ScrollViewFixture.h"

#include "tests/app/core/appkit/LogCapture.h"

#include "app/core/kit/NotificationBridge.h"
#include "shared/bridge/Foundation.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/listbox/ListBox.h"

#include <gtest/gtest.h>

namespace {

using AppKit::NSScrollerStyleValue;

// Pins down the numbers a 300 by 300 scroll view with 16-point bars arrives at. Frame, insets, bar
// style and document size give the frames of the bars and the clip view and the bars' maximums; a
// change of a bar's value then places the document at its origin minus that value. Fields that are
// merely assigned, and a new document size, are followed by a call that lays out, such as
// setDocument or updateScrollBars, before anything is measured. Where an effect arrives over time,
// the test moves the fixture's clock by hand.
class TWScrollViewLayoutTest : public kxtest::ScrollViewTest {};

TEST_F(TWScrollViewLayoutTest, WorkedExampleInBothStyles)
{
    // Legacy bars take their 16 points from the clip view (300 − 16 = 284) while the safe area
    // stays 300; with overlay bars the two figures change places. The page step comes out as three
    // tenths of the clip view's height with the fraction dropped: 284 × 0.3 = 85.2 gives 85, and
    // 300 × 0.3 gives 90.
    struct Row {
        NSScrollerStyleValue style;
        int clip;
        double safe;
        int pageStep;
    } rows[] = {
        {NSScrollerStyleValue::legacy, 284, 300, 85},
        {NSScrollerStyleValue::overlay, 300, 284, 90},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.style));
        TWScrollView* view = addScrollView();
        view->setScrollbarStyle(row.style);
        kx::ui::Canvas* doc = addDocument(200, 1000);
        view->setDocument(doc);

        // The bars' own frames do not depend on the style. Both stop 16 points short of the far
        // edge, which leaves the corner where they would meet free.
        EXPECT_EQ(view->vScrollbar()->frame(), QRect(284, 0, 16, 284));
        EXPECT_EQ(view->hScrollBar()->frame(), QRect(0, 284, 284, 16));
        EXPECT_EQ(view->clipView()->frame(), QRect(0, 0, row.clip, row.clip));
        EXPECT_EQ(view->contentSize(), QSizeF(row.clip, row.clip));
        EXPECT_EQ(view->safeAreaRect.size.width, row.safe);
        EXPECT_EQ(view->safeAreaRect.size.height, row.safe);
        // The range is measured against the bar's length, not the clip view's: 1000 − 284 = 716 in
        // both styles, although the overlay clip view is 300 high. The 200-point width fits, so
        // the horizontal range is empty.
        EXPECT_EQ(view->vScrollbar()->maximum(), 716);
        EXPECT_EQ(view->vScrollbar()->pageStep(), row.pageStep);
        EXPECT_EQ(view->hScrollBar()->maximum(), 0);
        EXPECT_EQ(doc->parent(), view->clipView());
        EXPECT_EQ(doc->frame().topLeft(), QPoint(0, 0));

        // Centred on the scroll view: 510 − 150 and 100 − 150. The horizontal
        // bar is given room below 0 to show the value as assigned.
        view->hScrollBar()->setMinimum(-100);
        view->hScrollBar()->setMaximum(100);
        // The aim is the middle of the rectangle: 500 + 20 / 2 = 510 down and 0 + 200 / 2 = 100
        // across. The document moves against the value, so −50 on the horizontal bar puts it 50
        // points to the right.
        view->scrollToRect(0, 500, 200, 20, false);
        EXPECT_EQ(view->vScrollbar()->value(), 360);
        EXPECT_EQ(view->hScrollBar()->value(), -50);
        EXPECT_EQ(view->documentTop(), -360);
        EXPECT_EQ(view->documentLeft(), 50);
        view->Close();
        doc->Close();
        settle();
    }
}

TEST_F(TWScrollViewLayoutTest, CentringAppliesOnlyToAStrictlySmallerDocument)
{
    TWScrollView* view = addScrollView();
    view->setScrollbarStyle(NSScrollerStyleValue::overlay);
    view->contentsCenterHorizontally = true;
    view->contentsCenterVertically = true;
    // The width leaves 284 − 200 = 84 points over, half of which is the 42 expected on the left.
    // The height equals the safe area's 284 exactly and so tests the boundary: equal is not
    // smaller.
    kx::ui::Canvas* doc = addDocument(200, 284);
    view->setDocument(doc);
    EXPECT_EQ(view->safeAreaRect.size.width, 284);
    EXPECT_EQ(view->documentLeft(), 42);
    EXPECT_DOUBLE_EQ(view->scrollPosBase.x, 42);
    EXPECT_EQ(view->documentTop(), 0) << "as high as the safe area: not centred";

    // One point wider than the safe area ends the centring and gives a horizontal range of 285 −
    // 284 = 1. The bar's value was 0 and is still 0, so no value change moves the document;
    // setValue(1) below does, and it lands at the new origin minus one.
    doc->setWidth(285);
    view->updateScrollBars();
    EXPECT_DOUBLE_EQ(view->scrollPosBase.x, 0);
    EXPECT_EQ(view->documentLeft(), 42) << "the origin resets, the document waits for a value change";
    EXPECT_EQ(view->hScrollBar()->maximum(), 285 - view->hScrollBar()->width());
    view->hScrollBar()->setValue(1);
    EXPECT_EQ(view->documentLeft(), -1);
}

TEST_F(TWScrollViewLayoutTest, InsetsMoveTheBarsAndTheOriginButNotTheClipView)
{
    TWScrollView* view = addScrollView(30, 40);
    // The order is top, left, bottom, right. All four differ, so a mix-up of two sides shows in
    // the frames below.
    view->insets = Foundation::NSEdgeInsets{10, 20, 5, 8};
    kx::ui::Canvas* doc = addDocument(600, 1000);
    view->setDocument(doc);
    // The vertical bar loses the right inset from its position and both vertical insets from its
    // length: left 276, height 300 − 16 − (10 + 5) = 269. The horizontal bar likewise is 300 − 16
    // − (20 + 8) = 256 wide and sits at 279.
    EXPECT_EQ(view->vScrollbar()->frame(), QRect(300 - 16 - 8, 10, 16, 300 - 16 - 15));
    EXPECT_EQ(view->hScrollBar()->frame(), QRect(20, 300 - 16 - 5, 300 - 16 - 28, 16));
    EXPECT_EQ(view->clipView()->frame().topLeft(), QPoint(0, 0));
    EXPECT_EQ(view->clipView()->width(), view->vScrollbar()->left());
    // The base adds the scroll view's own position to the insets, so documentLeft answers in the
    // same space as view->left(). The document's frame leaves that position out: 50 − 30 = 20
    // across and 50 − 40 = 10 down.
    EXPECT_DOUBLE_EQ(view->scrollPosBase.x, 30 + 20);
    EXPECT_DOUBLE_EQ(view->scrollPosBase.y, 40 + 10);
    EXPECT_EQ(view->documentLeft(), 50) << "in the space of the scroll view's own Left";
    EXPECT_EQ(doc->frame().topLeft(), QPoint(20, 10)) << "inside the scroll view";
    EXPECT_EQ(doc->widget()->geometry().topLeft(), QPoint(20, 10));
    // The insets shorten the bar, which lengthens the range: 1000 − 269 = 731.
    EXPECT_EQ(view->vScrollbar()->maximum(), 1000 - view->vScrollbar()->height());
    view->vScrollbar()->setValue(100);
    EXPECT_EQ(doc->frame().top(), 10 - 100);
    EXPECT_EQ(doc->widget()->geometry().top(), -90);
}

TEST_F(TWScrollViewLayoutTest, ShrinkingDocumentPullsTheValueBackAndTheDocumentFollows)
{
    TWScrollView* view = addScrollView();
    kx::ui::Canvas* doc = addDocument(200, 1000);
    view->setDocument(doc);
    // Scrolling to the very end first is what makes the shrink matter, since 716 lies beyond the
    // next maximum of 500 − 284 = 216. The bar has to lower its value, and that change carries the
    // document along.
    view->vScrollbar()->setValue(716);
    ASSERT_EQ(view->documentTop(), -716);
    doc->setHeight(500);
    view->updateScrollBars();
    EXPECT_EQ(view->vScrollbar()->maximum(), 216);
    EXPECT_EQ(view->vScrollbar()->value(), 216);
    EXPECT_EQ(view->documentTop(), -216);

    // 100 is less than the bar's 284 points, so the difference would be negative; the maximum
    // stops at 0 instead.
    doc->setHeight(100);
    view->updateScrollBars();
    EXPECT_EQ(view->vScrollbar()->maximum(), 0);
    EXPECT_EQ(view->documentTop(), 0) << "smaller than the bar: at the origin";
}

TEST_F(TWScrollViewLayoutTest, ResizingKeepsTheArrangementAndPullsTheValueBack)
{
    TWScrollView* view = addScrollView();
    kx::ui::Canvas* doc = addDocument(200, 1000);
    view->setDocument(doc);
    view->vScrollbar()->setValue(716);
    // No explicit update follows: setFrame alone must relay out. The bar becomes 500 − 16 = 484
    // long, the range 1000 − 484 = 516, and the old value 716 is cut to that. The page step
    // follows the clip view, 484 × 0.3 = 145.2 giving 145.
    view->setFrame(0, 0, 400, 500);
    EXPECT_EQ(view->vScrollbar()->frame(), QRect(384, 0, 16, 484)) << "the bars follow their locks";
    EXPECT_EQ(view->clipView()->frame(), QRect(0, 0, 384, 484));
    EXPECT_EQ(view->scrollThief()->frame(), QRect(0, 0, 400, 500));
    EXPECT_EQ(view->vScrollbar()->maximum(), 516);
    EXPECT_EQ(view->vScrollbar()->value(), 516);
    EXPECT_EQ(view->documentTop(), -516);
    EXPECT_EQ(view->vScrollbar()->pageStep(), 145);
    EXPECT_EQ(view->safeAreaRect.size.height, 500);
}

TEST_F(TWScrollViewLayoutTest, VisibleThiefKeepsTheDocumentAndTheRectangleWhereTheyAre)
{
    TWScrollView* view = addScrollView();
    kx::ui::Canvas* doc = addDocument(200, 1000);
    view->setDocument(doc);
    EXPECT_EQ(view->scrollThief()->frame(), QRect(0, 0, 300, 300)) << "covers the view from its opening";
    EXPECT_FALSE(view->scrollThief()->visible());
    view->scrollThief()->setVisible(true);
    const QRect selection = view->selectionRect()->frame();
    // The bar accepts the value while the thief is visible; only the document and the selection
    // rectangle stay put.
    view->vScrollbar()->setValue(200);
    EXPECT_EQ(view->documentTop(), 0);
    EXPECT_EQ(view->selectionRect()->frame(), selection);
    view->scrollThief()->setVisible(false);
    // 201 rather than 200, because the bar already holds 200 and the document moves on a change of
    // value. The document then goes to the full −201, so the scrolling held back earlier is made
    // up in one step.
    view->vScrollbar()->setValue(201);
    EXPECT_EQ(view->documentTop(), -201);
    EXPECT_EQ(view->selectionRect()->top(), selection.top() - 201) << "the rectangle scrolls with the document";
}

TEST_F(TWScrollViewLayoutTest, HostingAgainPlacesTheDocumentAtTheOriginAndAnotherLeavesTheFirstAlone)
{
    kxtest::LogCapture log;
    TWScrollView* view = addScrollView();
    kx::ui::Canvas* first = addDocument(200, 1000);
    view->setDocument(first);
    EXPECT_TRUE(view->registeredMouseWheelEvent);
    EXPECT_TRUE(first->MouseWheel.isAttached());
    view->vScrollbar()->setValue(300);
    // Puts the document out of place on purpose, so that hosting it again has something to
    // correct.
    first->setLeft(77);

    // Hosting the same document again must not take the scroll view's own wheel handler for a
    // foreign one, so registeredMouseWheelEvent has to stay true. The document returns to the
    // origin while the bar keeps 300; they agree again at the next value change.
    view->setDocument(first);
    EXPECT_EQ(first->frame().topLeft(), QPoint(0, 0)) << "back at the clip view's corner";
    EXPECT_EQ(view->vScrollbar()->value(), 300) << "hosting keeps the values";
    EXPECT_TRUE(view->registeredMouseWheelEvent);

    // A value other than 0 is needed before the swap: the second document then forces the bar back
    // to 0, and the first one's unchanged frame shows that it no longer follows the bar.
    view->vScrollbar()->setValue(100);
    const QRect firstFrame = first->frame();
    auto owned = std::make_unique<kx::ui::Canvas>();
    owned->setFrame(400, 400, 100, 100);
    kx::ui::Canvas* second = window->addControl(std::move(owned));
    // Attached before hosting, so the scroll view finds the wheel event taken, logs that and
    // leaves the owner's handler in place.
    second->MouseWheel.attach([](kx::ui::Control&, int, int, int, int) { return false; });
    view->setDocument(second);
    EXPECT_EQ(first->parent(), view->clipView());
    EXPECT_EQ(first->frame(), firstFrame);
    EXPECT_FALSE(first->MouseWheel.isAttached()) << "only the scroll view's handler goes";
    EXPECT_FALSE(view->registeredMouseWheelEvent) << "the owner's handler was there first";
    EXPECT_TRUE(log.lines().contains(QStringLiteral("TWScrollView.document.Set mouseWheel event already handled by the control.")));
    EXPECT_EQ(view->vScrollbar()->value(), 0) << "a small document pulls the value back";

    // The null document is stored before the exception is raised, so document() no longer returns
    // the second canvas afterwards.
    EXPECT_THROW(view->setDocument(nullptr), kx::NilObjectException);
    EXPECT_EQ(view->document(), nullptr);
}

TEST_F(TWScrollViewLayoutTest, LockedDocumentsTakeTheClipViewsSizeAndListsLoseTheirOwnScrolling)
{
    TWScrollView* view = addScrollView();
    kx::ui::Canvas* doc = addDocument(120, 80);
    // Locked at the left, top and bottom but not the right. Being held at both top and bottom
    // stretches the height from 80 to the clip view's 284, while the width stays.
    doc->setLocks(true, true, false, true);
    view->setDocument(doc);
    EXPECT_EQ(doc->width(), 120) << "locked on the left only";
    EXPECT_EQ(doc->height(), 284);

    auto made = std::make_unique<kx::ui::ListBox>();
    made->setFrame(400, 400, 200, 1000);
    made->setRowHeight(26);
    for (int i = 0; i < 50; ++i)
        made->AddRow(QStringList{QString::number(i)});
    kx::ui::ListBox* list = window->addControl(std::move(made));
    // Gives the list a scroll position of its own, which hosting must return to 0. From then on
    // the scroll view's bars do the scrolling, over the list's full 1000 points.
    list->setScrollPosition(10);
    view->setDocument(list);
    EXPECT_EQ(list->scrollPosition(), 0);
    EXPECT_FALSE(list->hasVerticalScrollbar());
    EXPECT_FALSE(list->hasBorder());
    EXPECT_EQ(view->vScrollbar()->pageStep(), 85) << "the row height lasts until the update";

    view->vScrollbar()->setValue(500);
    view->hScrollBar()->setValue(3);
    // Scrolls the list behind the scroll view's back, to show that resetScroll returns the
    // document's own position to the top as well as the bars.
    list->setScrollPosition(5);
    view->resetScroll();
    EXPECT_EQ(view->vScrollbar()->value(), 0);
    EXPECT_EQ(list->scrollPosition(), 0);
    EXPECT_EQ(view->documentTop(), 0);
    EXPECT_EQ(view->vScrollbar()->maximum(), 716);
}

TEST_F(TWScrollViewLayoutTest, BarVisibilityAndStyleDriveTheLayout)
{
    TWScrollView* view = addScrollView();
    view->insets = Foundation::NSEdgeInsets{0, 4, 0, 6};
    view->setScrollbarVertically(false);
    EXPECT_FALSE(view->scrollbarVertically());
    // With the vertical bar hidden, the horizontal one no longer leaves 16 points for the corner
    // and loses only the left and right insets. The clip view ignores the insets and takes the
    // full 300.
    EXPECT_EQ(view->hScrollBar()->width(), 300 - 4 - 6);
    EXPECT_EQ(view->clipView()->width(), 300);
    view->setScrollbarStyle(NSScrollerStyleValue::overlay);
    EXPECT_EQ(view->clipView()->width(), 300);
    EXPECT_EQ(view->clipView()->height(), 300);
    EXPECT_EQ(int(view->scrollbarStyle()), 1);

    // A hidden bar's style change lays nothing out; a visible one's does.
    view->setScrollbarHorizontally(false);
    // 10 is a marker that no layout would produce: if it survives the style change, nothing was
    // laid out.
    view->clipView()->setHeight(10);
    view->hScrollBar()->setStyle(NSScrollerStyleValue::legacy);
    EXPECT_EQ(view->clipView()->height(), 10);
    view->setScrollbarVertically(true);
    view->vScrollbar()->setStyle(NSScrollerStyleValue::legacy);
    // Only visible bars take room. The horizontal bar is legacy but hidden, so the full height
    // returns, while the visible vertical bar limits the width.
    EXPECT_EQ(view->clipView()->height(), 300);
    EXPECT_EQ(view->clipView()->width(), view->vScrollbar()->left());

    // Steps below 1 are raised to 1, and both bars receive the same step.
    view->setScrollingLineStep(-3);
    EXPECT_EQ(view->vScrollbar()->lineStep(), 1);
    EXPECT_EQ(view->hScrollBar()->lineStep(), 1);
    view->setScrollingLineStep(7);
    EXPECT_EQ(view->scrollingLineStep(), 7);
    EXPECT_EQ(view->hScrollBar()->lineStep(), 7);
}

TEST_F(TWScrollViewLayoutTest, ScrollToRectGlidesOnTheClock)
{
    TWScrollView* view = addScrollView();
    kx::ui::Canvas* doc = addDocument(200, 1000);
    view->setDocument(doc);
    view->scrollToRect(0, 500, 200, 20, true);
    EXPECT_EQ(view->vScrollbar()->value(), 360);
    EXPECT_EQ(doc->frame().top(), -360) << "the stored place is the new one at once";
    EXPECT_EQ(doc->widget()->geometry().top(), 0) << "the view starts where it was";
    // The glide runs on the fixture's clock, so no real time passes. At 150 ms the widget must be
    // strictly between 0 and −360, and at 350 ms in all it must have arrived. The exact place
    // midway is left open, as it depends on the easing.
    clock.advanceMilliseconds(150);
    const int halfway = doc->widget()->geometry().top();
    EXPECT_LT(halfway, 0);
    EXPECT_GT(halfway, -360);
    clock.advanceMilliseconds(200);
    EXPECT_EQ(doc->widget()->geometry().top(), -360);
}

} // namespace

namespace {

TEST_F(TWScrollViewLayoutTest, BarsFollowingTheSystemRelayOutWhenThePreferenceChanges)
{
    // Both bars at style 3 hear of the preference through the scroller
    // machinery's one subscription; the scroll view gives up or takes back
    // the room beside the content.
    const auto prefer = [](const char* value) {
        auto global = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
        global->setObject(kx::ns::String::make(QString::fromLatin1(value)), QStringLiteral("AppleShowScrollBars"));
        kx::ui::Theme::instance().refresh();
    };
    NSScroller::hack();
    // The observer queue's checker is process-wide; a subscription re-arms it
    // on this test's clock.
    Tarnkit::NSNotificationCenterAddObserver(kx::ns::handleOf(Foundation::NSNotificationCenterDefaultCenter()),
                                             QStringLiteral("NSPreferredScrollerStyleDidChangeNotification"),
                                             [](const QString&, kx::ns::Handle) {}, 0);
    // Sets a known preference before the view exists, so the view starts out with overlay bars.
    // Each change is followed by 500 ms on the clock, the time given for the notification to be
    // delivered.
    prefer("WhenScrolling");
    clock.advanceMilliseconds(500);

    TWScrollView* view = addScrollView();
    view->setDocument(addDocument(600, 1000));
    view->setScrollbarStyle(NSScrollerStyleValue::system);
    ASSERT_TRUE(view->vScrollbar()->overlaysContent());
    EXPECT_EQ(view->clipView()->width(), 300);
    EXPECT_EQ(view->clipView()->height(), 300);

    prefer("Always");
    clock.advanceMilliseconds(500);
    EXPECT_FALSE(view->vScrollbar()->overlaysContent());
    EXPECT_FALSE(view->hScrollBar()->overlaysContent());
    EXPECT_EQ(view->clipView()->width(), 284);
    EXPECT_EQ(view->clipView()->height(), 284);
    // The stored style stays at 3 whatever the preference is; the look in force is read from
    // overlaysContent instead.
    EXPECT_EQ(int(view->scrollbarStyle()), 3);

    prefer("Automatic");
    clock.advanceMilliseconds(500);
    EXPECT_EQ(view->clipView()->width(), 300);
    EXPECT_EQ(view->clipView()->height(), 300);
}

} // namespace
