// Backgrounds: the rows' alternation (hidden and own-colour rows skipped),
// the stripes of the filler below the last row, the box behind the content
// for each style and own colour, the border's placement of the children,
// and one grab checked at chosen pixels so the boxes are seen to draw.
#include "tests/app/controls/views/StackViewFixture.h"

namespace {

using kxtest::StackViewTest;

// The stripes are native boxes without controls of their own, so the tests reach them through
// handles and messages.
class StackViewBackgroundTest : public StackViewTest {
protected:
    // The stripes' distances from the filler's top (frames are bottom-up).
    std::vector<int> stripeOffsets() const
    {
        std::vector<int> offsets;
        const int H = view->altRowFillerPost()->height();
        for (kx::ns::Handle box : view->rowbackgrounds()) {
            const QRectF frame = kx::ns::sendMessage(box, "frame").toRectF();
            // The box's upper edge is y + height measured from the bottom, so its distance from
            // the top is H less that. In a filler of 698, a 44-point stripe with y = 610 gives 698
            // - 654 = 44.
            offsets.push_back(int(H - (frame.y() + frame.height())));
        }
        return offsets;
    }
};

// Rows 1 and 3 do not take part: one is hidden, the other has its own colour. Rows 0, 2 and 4 get
// the indexes 0, 1 and 2, so the first colour, the second and the first again. Counting by
// position in the list would give all three the same colour.
TEST_F(StackViewBackgroundTest, AlternationSkipsHiddenAndOwnColourRows)
{
    makeView();
    show();
    auto rows = appendRows({30, 30, 30, 30, 30});
    rows[1]->setVisible(false);
    rows[3]->setHasBackgroundColor(true);
    rows[3]->setBackgroundColor(kx::Color{0, 128, 0, 0});
    settle();
    // The two colours have to differ for the checks below to mean anything; with equal ones any
    // order would pass.
    ASSERT_NE(colourOf(alternating(0)).rgba(), colourOf(alternating(1)).rgba());
    EXPECT_EQ(colourOf(rows[0]->backgroundColorSystem()).rgba(), colourOf(alternating(0)).rgba());
    EXPECT_EQ(colourOf(rows[2]->backgroundColorSystem()).rgba(), colourOf(alternating(1)).rgba());
    EXPECT_EQ(colourOf(rows[4]->backgroundColorSystem()).rgba(), colourOf(alternating(0)).rgba());
    // The index counts the rows that took an alternating colour, three of five, and is the index
    // the next row would get. The filler's stripes go on from it.
    EXPECT_EQ(view->alternatingRowIndex(), 3);
    ASSERT_NE(rows[2]->NSBackgroundHandle, 0u);
    EXPECT_EQ(fillOf(rows[2]->NSBackgroundHandle).rgba(), colourOf(alternating(1)).rgba());
    EXPECT_EQ(fillOf(rows[3]->NSBackgroundHandle).rgb(), QColor(0, 128, 0).rgb());
}

// The filler is 398 + 300 = 698 high. With index 0 its plain box stands for the first colour, and
// stripes are laid only for the second: from 44 on, every 88 points, eight in all with the last at
// 660.
TEST_F(StackViewBackgroundTest, PostFillerStripesFollowTheAlternation)
{
    makeView(300, 400);
    view->defaultRowHeight = 44;
    show();
    const int H = view->content()->height() + 300;
    EXPECT_EQ(view->altRowFillerPost()->height(), H);
    EXPECT_EQ(view->alternatingRowIndex(), 0);
    std::vector<int> expected;
    for (int y = 44; y <= H; y += 88)
        expected.push_back(y);
    EXPECT_EQ(stripeOffsets(), expected) << "the next row would take the first colour";
    for (kx::ns::Handle box : view->rowbackgrounds())
        EXPECT_EQ(kx::ns::sendMessage(box, "autoresizingMask").toInt(), 10);

    appendRows({30, 30, 30});
    settle();
    // Three rows leave an odd index, so the band right below them must take the second colour and
    // the first stripe moves from 44 to 0.
    EXPECT_EQ(view->alternatingRowIndex(), 3);
    EXPECT_EQ(stripeOffsets().front(), 0);
    // The extra one is the plain box under the stripes. Comparing the real subviews with the
    // view's own list shows boxes that were dropped from the list but left in the filler.
    EXPECT_EQ(subviews(view->altRowFillerPost()->handle()).size(), qsizetype(view->rowbackgrounds().size()) + 1)
        << "old stripes are taken out";
    // The pre filler's stripes were made once, on opening: its plain box and every other band.
    EXPECT_EQ(subviews(view->altRowFillerPre()->handle()).size(), 1 + 4); // y = 0, 88, 176, 264
}

TEST_F(StackViewBackgroundTest, StylesMakeAndRemoveTheContentBox)
{
    makeView();
    show();
    auto rows = appendRows({30, 30});
    settle();
    // The handle is kept so that the box can be looked up again after its removal;
    // contentBackground() alone would show only that the view has forgotten it.
    const kx::ns::Handle first = view->contentBackground();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(fillOf(first).rgba(), colourOf(alternating(0)).rgba());
    const auto order = subviews(view->handle());
    EXPECT_EQ(order.indexOf(first) + 1, order.indexOf(view->content()->handle())) << "directly below the content";

    // Leaving the alternating style has to undo three things together: the box behind the content,
    // the colour handed to each row, and the two fillers.
    view->setBackgroundStyle(TWStackView::noBackground);
    EXPECT_EQ(view->contentBackground(), 0u);
    EXPECT_EQ(kx::ui::appkit::viewOfHandle(first), nullptr) << "the removed box is gone, not leaked";
    EXPECT_EQ(rows[0]->backgroundColorSystem(), nullptr);
    EXPECT_FALSE(view->altRowFillerPre()->visible());
    EXPECT_FALSE(view->altRowFillerPost()->visible());

    view->setBackgroundStyle(TWStackView::alternatingRows);
    ASSERT_NE(view->contentBackground(), 0u);
    EXPECT_TRUE(view->altRowFillerPost()->visible());

    // Own colour in force in any style; none given means no box at all.
    view->setBackgroundStyle(TWStackView::noBackground);
    // The flag and the colour are separate. With the flag on and no colour set there is nothing to
    // draw, so the box appears only with the colour.
    view->setHasBackgroundColor(true);
    EXPECT_EQ(view->contentBackground(), 0u);
    view->setBackgroundColor(kx::Color{10, 20, 200, 0});
    ASSERT_NE(view->contentBackground(), 0u);
    EXPECT_EQ(fillOf(view->contentBackground()).rgb(), QColor(10, 20, 200).rgb());
    view->setBackgroundColor(kx::Color{200, 20, 10, 0});
    EXPECT_EQ(fillOf(view->contentBackground()).rgb(), QColor(200, 20, 10).rgb()) << "the box takes the new colour";
    view->setBackgroundStyle(TWStackView::alternatingRows);
    // The flag stays on here, so the null own colour is what counts, and the view does not fall
    // back to the style's first colour for its box. The rows get their colours independently of
    // that.
    view->background_setNSColor(nullptr);
    EXPECT_EQ(view->contentBackground(), 0u);
    settle();
    EXPECT_EQ(colourOf(rows[1]->backgroundColorSystem()).rgba(), colourOf(alternating(1)).rgba()) << "the rows still alternate";
}

// In a view of 300 by 400 the border takes one point on each side, leaving 298 by 398. The
// scroller is 15 wide and stands at 300 - 15 - 1 = 284, or at 285 without a border. A legacy
// scroller takes its width from the content, 298 - 15 = 283, while an overlay one lies over it.
TEST_F(StackViewBackgroundTest, BorderPlacesTheChildrenForEachScrollerStyle)
{
    makeView(300, 400);
    show();
    NSScroller* bar = view->vScrollbar();
    struct Case {
        bool border;
        AppKit::NSScrollerStyleValue style;
        int left, top, width, height, barLeft;
    };
    const Case cases[] = {
        {true, AppKit::NSScrollerStyleValue::overlay, 1, 1, 298, 398, 284},
        {true, AppKit::NSScrollerStyleValue::legacy, 1, 1, 283, 398, 284},
        {false, AppKit::NSScrollerStyleValue::overlay, 0, 0, 300, 400, 285},
        {false, AppKit::NSScrollerStyleValue::legacy, 0, 0, 285, 400, 285},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.border << int(c.style));
        bar->setStyle(c.style);
        view->setDrawsBorder(c.border);
        EXPECT_EQ(view->content()->frame(), QRect(c.left, c.top, c.width, c.height));
        EXPECT_EQ(bar->left(), c.barLeft);
        EXPECT_EQ(bar->top(), c.top);
        EXPECT_EQ(bar->height(), c.height);
    }
}

// With a view height of 0 the border makes the content -2 high. The filler counts that as 0, so it
// is 0 + 300 = 300 and not 298.
TEST_F(StackViewBackgroundTest, FillersWithoutStripesAndANegativeContent)
{
    makeView(300, 0);
    show();
    EXPECT_EQ(view->content()->height(), -2);
    view->defaultRowHeight = 20;
    view->updatePostAltRowbackground();
    EXPECT_EQ(view->altRowFillerPost()->height(), 300);
    // The pre filler was built on opening, before this test gave any row height, so the 20 set in
    // between has added no stripes to it.
    view->defaultRowHeight = 0;
    EXPECT_EQ(subviews(view->altRowFillerPre()->handle()).size(), 1) << "one plain first-colour box";
}

// Rows of 40 lie at 1, 41, 81 and 121, so 20, 60, 100 and 140 fall well inside them. The filler
// begins at 161 with index 4: its first band reaches to 201 and its second to 241, which 180 and
// 220 hit. Row 2 is selected and covers its own stripe, but still counts in the alternation.
TEST_F(StackViewBackgroundTest, GrabShowsStripesSelectionAndTheBorder)
{
    makeView(300, 400);
    view->defaultRowHeight = 40;
    view->vScrollbar()->setStyle(AppKit::NSScrollerStyleValue::legacy);
    show();
    auto rows = appendRows({40, 40, 40, 40});
    rows[2]->setSelected(true);
    settle();
    const QImage image = screenshot(window->contentWidget(), QStringLiteral("stack-view-background"));
    auto pixel = [&](int y) { return image.pixelColor(100, y); };
    EXPECT_TRUE(near(pixel(20), colourOf(alternating(0))));
    EXPECT_TRUE(near(pixel(60), colourOf(alternating(1))));
    EXPECT_TRUE(near(pixel(100), colourOf(AppKit::NSColor_selectedContentBackgroundColor())));
    EXPECT_TRUE(near(pixel(140), colourOf(alternating(1))));
    // Below the last row the filler carries the stripes on: first colour, then second.
    EXPECT_TRUE(near(pixel(180), colourOf(alternating(0))));
    EXPECT_TRUE(near(pixel(220), colourOf(alternating(1))));
    // A counter-check on the tolerance: if near() accepted either colour for the other, the checks
    // above would prove nothing.
    EXPECT_FALSE(near(pixel(20), colourOf(alternating(1))));
    // The view's paint draws the 1-point border in the separator colour.
    const QColor separator = colourOf(AppKit::NSColor_seperatorColorToUse());
    const double a = separator.alphaF();
    // The separator may be translucent, so the expected pixel is its mix with white. Black at
    // alpha 0.1, for example, gives 255 × 0.9 = 229 after truncation.
    const QColor onWhite(int(separator.red() * a + 255 * (1 - a)), int(separator.green() * a + 255 * (1 - a)),
                         int(separator.blue() * a + 255 * (1 - a)));
    EXPECT_TRUE(near(image.pixelColor(0, 300), onWhite));
}

} // namespace

namespace {

class StackViewHeaderGrabTest : public kxtest::StackViewTest {};

// The header's natural place after scrolling is 1 - 50 = -49; pinned, it covers 1 to 31. Row 0
// ends at 17, so the pixel at 15 lies in both and shows which one is on top.
TEST_F(StackViewHeaderGrabTest, PinnedHeaderIsDrawnOverTheRowsScrolledBeneathIt)
{
    makeView(300, 300);
    view->defaultRowHeight = 36;
    show();
    TWStackViewItem* header = makeRow(30);
    header->setIsFloatingHeader(true);
    header->setHasBackgroundColor(true);
    // The fourth component is 0 and the header still comes out in its full colour in the grab.
    // Having its own colour also keeps the header out of the alternation, so row 0 takes the first
    // colour.
    header->setBackgroundColor(kx::Color{60, 60, 70, 0});
    view->append(header, false);
    std::vector<TWStackViewItem*> rows;
    for (int i = 0; i < 12; ++i) {
        rows.push_back(makeRow(36));
        view->append(rows.back(), false);
    }
    rows[3]->setSelected(true);
    settle();
    // The content is 30 + 12 × 36 + 20 = 482 high against 298 visible, so a position of 50 is
    // within range and is not clamped.
    view->setScrollPosition(50);
    settle();
    EXPECT_EQ(header->top(), view->content()->top());
    const QImage image = screenshot(window->contentWidget(), QStringLiteral("stack-view-floating-header"));
    EXPECT_TRUE(near(image.pixelColor(100, 15), QColor(60, 60, 70))) << "the header, not the row beneath it";
    // Row 3 spans 1 - 50 + 30 + 3 × 36 = 89 .. 125.
    EXPECT_TRUE(near(image.pixelColor(100, 100), colourOf(AppKit::NSColor_selectedContentBackgroundColor())));
    // Rows 0 (first colour) and 1 (second) lie at -19..17 and 17..53: under the header, then visible.
    EXPECT_TRUE(near(image.pixelColor(100, 40), colourOf(alternating(1))));
}

} // namespace
