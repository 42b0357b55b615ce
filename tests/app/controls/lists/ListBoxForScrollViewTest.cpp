// The list box that a scroll view scrolls: many row changes coalesced into
// one resize a millisecond later, an immediate update that cancels the
// pending one, the height with and without a heading, the row rectangles,
// closing with an update pending, refused updates, the owner's events and
// the weak link to the scroll view with what it carries (scroll bars, keys,
// scrolling to a row).
#include "app/controls/lists/ListBoxForScrollView.h"
#include "app/controls/lists/TWScrollView.h"

#include "tests/app/controls/lists/ListsFixture.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/listbox/ListBoxPainter.h"
#include "platform/ui/listbox/ListBoxView.h"

namespace {

// Counts the list's resizes.
class CountingList : public ListBoxForScrollView {
public:
    // Placing the list in the fixture counts too, so tests compare with a value taken just before
    // the step they examine.
    int resizes = 0;

protected:
    void frameChanged() override
    {
        ++resizes;
        ListBoxForScrollView::frameChanged();
    }
};

// Counts what the list asks of its scroll view.
class CountingScrollView : public TWScrollView {
public:
    int scrollBarUpdates = 0;
    QList<QString> keys;
    QList<QRectF> scrolledTo;

    // Counts and then passes the call on, as the other overrides here do, so the scroll view under
    // test still behaves like the real one.
    void updateScrollBars() override
    {
        ++scrollBarUpdates;
        TWScrollView::updateScrollBars();
    }
    bool handleKeyDown(kx::ui::Control& control, const QString& key) override
    {
        keys << key;
        return TWScrollView::handleKeyDown(control, key);
    }
    // Keeps the rectangle as the list asked for it, before the base class works out where to
    // scroll.
    void scrollToRect(double left, double top, double width, double height, bool animated) override
    {
        scrolledTo << QRectF(left, top, width, height);
        TWScrollView::scrollToRect(left, top, width, height, animated);
    }
};

class ListBoxForScrollViewTest : public kxtest::ListsTest {
protected:
    // The list starts 100 high, so a height of 100 in the tests below means that no update has run
    // yet. The window owns the list; the returned pointer is only borrowed.
    CountingList* addList(int rowHeight = 26)
    {
        auto* list = window->addControl(std::make_unique<CountingList>());
        list->setFrame(0, 0, 200, 100);
        list->setRowHeight(rowHeight);
        return list;
    }
    // A scroll view hosting a new list, both shown.
    std::pair<CountingScrollView*, CountingList*> hosted()
    {
        auto* view = window->addControl(std::make_unique<CountingScrollView>());
        view->setFrame(0, 0, 220, 300);
        auto* list = window->addControl(std::make_unique<CountingList>());
        // The list starts only 10 high, so even a single row of 26 changes its height. Making it
        // the scroll view's document also sets the list's link back to that view.
        list->setFrame(0, 0, 220, 10);
        list->setRowHeight(26);
        window->Show();
        view->setDocument(list);
        return {view, list};
    }
};

TEST_F(ListBoxForScrollViewTest, ManyDeferredChangesGiveOneResizeAfterAMillisecond)
{
    auto* list = addList();
    const int before = list->resizes;
    for (int i = 0; i < 100; ++i)
        list->AddRow(QStringLiteral("row %1").arg(i));
    // This 100 is the height from the fixture, not the number of rows: a hundred rows of 26 would
    // give 2600.
    EXPECT_EQ(list->height(), 100) << "unchanged until the timer fires";
    EXPECT_TRUE(list->heightUpdatePending());
    // advance counts in microseconds, so 999 stops just short of the millisecond and the next 1
    // reaches it.
    clock.advance(999);
    EXPECT_EQ(list->height(), 100);
    clock.advance(1);
    EXPECT_EQ(list->height(), 100 * 26);
    EXPECT_EQ(list->resizes - before, 1);
    EXPECT_FALSE(list->heightUpdatePending());
    clock.advanceMilliseconds(50);
    EXPECT_EQ(list->resizes - before, 1) << "the timer fired once";
}

TEST_F(ListBoxForScrollViewTest, EveryRowOperationAsksForTheUpdate)
{
    auto* list = addList(20);
    using Step = std::function<void(ListBoxForScrollView&)>;
    // The steps run in this order on one list. RemoveRow needs the rows added before it, and
    // DeleteAllRows comes last and brings the expected height down to 0.
    const std::pair<const char*, Step> steps[] = {
        {"AddRow", [](auto& l) { l.AddRow(QStringLiteral("a")); }},
        {"addrow", [](auto& l) { l.addrow({QStringLiteral("b"), QStringLiteral("c")}); }},
        {"AddFolder", [](auto& l) { l.AddFolder(QStringLiteral("folder")); }},
        {"InsertRow", [](auto& l) { l.InsertRow(0, QStringLiteral("first")); }},
        {"InsertFolder", [](auto& l) { l.InsertFolder(1, QStringLiteral("second")); }},
        {"RemoveRow", [](auto& l) { l.RemoveRow(0); }},
        {"DeleteAllRows", [](auto& l) { l.DeleteAllRows(); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        // 7 is no multiple of the row height of 20, so a step that failed to ask for an update
        // could not pass by luck, not even the last one, which expects 0.
        list->setHeight(7);
        step(*list);
        EXPECT_TRUE(list->heightUpdatePending());
        clock.advanceMilliseconds(1);
        // The expected height comes from the list's own row count, so the table need not say how
        // many rows each step adds.
        EXPECT_EQ(list->height(), list->listCount() * 20);
    }
}

TEST_F(ListBoxForScrollViewTest, AnImmediateUpdateResizesAtOnceAndCancelsThePendingOne)
{
    auto* list = addList();
    for (int i = 0; i < 3; ++i)
        list->AddRow(QStringLiteral("row"));
    const int before = list->resizes;
    list->updateHeight(true);
    EXPECT_EQ(list->height(), 3 * 26);
    EXPECT_EQ(list->resizes - before, 1);
    EXPECT_FALSE(list->heightUpdatePending());
    // The alarm itself must be gone from the clock. A timer that was left running and merely
    // ignored would still be counted here.
    EXPECT_EQ(clock.pendingAlarms(), 0);
    // A height that no update would give: three rows make 78. If the pending update had survived,
    // the 5 would be overwritten.
    list->setHeight(5);
    clock.advanceMilliseconds(10);
    EXPECT_EQ(list->height(), 5) << "no second resize follows";
}

TEST_F(ListBoxForScrollViewTest, HeightCountsTheHeadingAndScrollPositionsReturnToZero)
{
    struct Case {
        const char* what;
        int rows;
        bool heading;
        int height;
    };
    // The height is rows times 26, plus 20 for a heading: three rows with a heading give 78 + 20 =
    // 98. An empty list without a heading comes to 0, with no minimum height.
    const Case cases[] = {
        {"empty, no heading", 0, false, 0},
        {"empty, heading", 0, true, 20},
        {"three rows, heading", 3, true, 3 * 26 + 20},
        {"ten rows", 10, false, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* list = addList();
        list->setHasHeading(c.heading);
        for (int i = 0; i < c.rows; ++i)
            list->AddRow(QStringLiteral("row"));
        list->setHeight(60);
        // Only the ten-row case is scrolled down: its 260 points do not fit in 60. Once the list
        // is as tall as its rows it has nothing left to scroll itself, so a position kept at 2
        // would hide the first rows.
        if (c.rows > 3)
            list->setScrollPosition(2);
        list->setScrollPositionX(5);
        list->updateHeight(true);
        EXPECT_EQ(list->height(), c.height);
        EXPECT_EQ(list->scrollPosition(), 0);
        EXPECT_EQ(list->scrollPositionX(), 0);
    }
}

TEST_F(ListBoxForScrollViewTest, RowRectanglesInTheListsOwnCoordinates)
{
    auto* list = addList();
    struct Case {
        int row, rowHeight;
        bool heading;
        QRectF rect;
    };
    // The top is row times rowHeight, plus 20 under a heading: 3 * 26 + 20 = 98. The list holds no
    // rows at all here, so the rectangle is plain arithmetic without a range check, and row -1
    // lies at -20, above the list.
    const Case cases[] = {
        {0, 26, false, QRectF(0, 0, 200, 26)},
        {3, 26, true, QRectF(0, 98, 200, 26)},
        {2, 22, false, QRectF(0, 44, 200, 22)},
        {-1, 20, false, QRectF(0, -20, 200, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        list->setRowHeight(c.rowHeight);
        list->setHasHeading(c.heading);
        EXPECT_EQ(list->rowAsRadoRect(c.row), c.rect);
        const Foundation::NSRect ns = list->rowAsNSRect(c.row);
        EXPECT_EQ(QRectF(ns.origin.x, ns.origin.y, ns.size.width, ns.size.height), c.rect);
    }
}

TEST_F(ListBoxForScrollViewTest, ClosingWithAnUpdatePendingRunsNoUpdate)
{
    auto* list = addList();
    window->Show();
    int closes = 0;
    list->Closing.attach([&](ListBoxForScrollView&) { ++closes; });
    list->AddRow(QStringLiteral("row"));
    ASSERT_TRUE(list->heightUpdatePending());
    list->Close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(list->heightUpdatePending());
    // Closing takes the timer off the clock, so nothing is left that could call into the list once
    // it is gone.
    EXPECT_EQ(clock.pendingAlarms(), 0);
    clock.advanceMilliseconds(5);
    // The list may still be read here because the window has not let go of it yet. After settle()
    // the pointer must not be used.
    EXPECT_EQ(list->height(), 100);
    // The window lets go of the closed list from the loop: it is gone after this.
    settle();
}

TEST_F(ListBoxForScrollViewTest, RefusedUpdatesLeaveNoStaleTimerBehind)
{
    auto* list = addList();
    list->AddRow(QStringLiteral("one"));
    // Set while the first row's timer is already running, so the test covers a pending update that
    // comes due while denied as well as new requests, deferred or immediate.
    list->updateHeightDenied = true;
    list->AddRow(QStringLiteral("two"));
    list->updateHeight(true);
    clock.advanceMilliseconds(1);
    EXPECT_EQ(list->height(), 100) << "refused while denied";
    EXPECT_FALSE(list->heightUpdatePending()) << "the timer that fired while denied was let go";

    list->updateHeightDenied = false;
    list->AddRow(QStringLiteral("three"));
    EXPECT_TRUE(list->heightUpdatePending()) << "a later deferred request schedules again";
    clock.advanceMilliseconds(1);
    // The height is worked out afresh from all the rows, so the two added before this request
    // count as well.
    EXPECT_EQ(list->height(), 3 * 26);
}

TEST_F(ListBoxForScrollViewTest, FoldersRaiseTheOwnersEventsBeforeTheUpdate)
{
    auto* list = addList(20);
    window->Show();
    QStringList seen;
    list->expandRow.attach([&](ListBoxForScrollView& l, int row) {
        // "pending 0" shows that the owner's handler runs before the list asks for its own update.
        // Rows the handler adds are then part of the same resize: the folder and two children at
        // 20 each make 60.
        seen << QStringLiteral("expand %1 pending %2").arg(row).arg(l.heightUpdatePending());
        l.AddRow(QStringLiteral("child 1"));
        l.AddRow(QStringLiteral("child 2"));
    });
    list->collapseRow.attach([&](ListBoxForScrollView&, int row) { seen << QStringLiteral("collapse %1").arg(row); });
    list->AddFolder(QStringLiteral("folder"));
    clock.advanceMilliseconds(1);
    ASSERT_EQ(list->height(), 20);
    list->setExpanded(0, true);
    clock.advanceMilliseconds(1);
    EXPECT_EQ(list->height(), 60);
    // Collapsing takes the two children away again, so the height goes back to the folder's own
    // 20.
    list->setExpanded(0, false);
    EXPECT_TRUE(list->heightUpdatePending());
    clock.advanceMilliseconds(1);
    EXPECT_EQ(list->height(), 20);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("expand 0 pending 0"), QStringLiteral("collapse 0")}));
    EXPECT_TRUE(list->isEventImplemented(QStringLiteral("KeyDown"))) << "the class handles its keys";
    // The class keeps the inherited KeyDown for itself, so attaching to it throws. An owner
    // attaches to the list's own keyDown instead.
    EXPECT_THROW(list->kx::ui::Control::KeyDown.attach([](kx::ui::Control&, const QString&) { return true; }),
                 kx::ui::EventHandlerException);
}

TEST_F(ListBoxForScrollViewTest, WritingTheScrollViewAlwaysRaisesScrollViewSet)
{
    auto* list = addList();
    int raised = 0;
    list->scrollViewSet.attach([&](ListBoxForScrollView&) { ++raised; });
    // The link is already null, and the event is raised all the same: it reports the write, not a
    // change.
    list->setScrollview(nullptr);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(list->scrollview(), nullptr);
    // Called once with no handler attached, which must pass quietly, before the same call is
    // counted with one.
    list->scrollViewStyleChanged();
    int styleChanges = 0;
    list->scrollViewStyleChangedEvent.attach([&](ListBoxForScrollView&) { ++styleChanges; });
    list->scrollViewStyleChanged();
    EXPECT_EQ(styleChanges, 1);
}

TEST_F(ListBoxForScrollViewTest, TheScrollViewFollowsTheHeightAndGetsTheUnhandledKeys)
{
    auto [view, list] = hosted();
    EXPECT_EQ(list->scrollview(), view);
    const int updates = view->scrollBarUpdates;
    for (int i = 0; i < 40; ++i)
        list->AddRow(QStringLiteral("row %1").arg(i));
    clock.advanceMilliseconds(1);
    EXPECT_EQ(list->height(), 40 * 26);
    EXPECT_EQ(view->scrollBarUpdates - updates, 1) << "one scroll-bar update for the whole batch";

    bool ownerTakes = true;
    // The lambda reads ownerTakes by reference, so changing the variable later changes the owner's
    // answer without attaching again.
    list->keyDown.attach([&](ListBoxForScrollView&, const QString&) { return ownerTakes; });
    EXPECT_TRUE(list->Event_KeyDown(QStringLiteral("a")));
    EXPECT_TRUE(view->keys.isEmpty()) << "a key the owner handled never reaches the scroll view";
    ownerTakes = false;
    list->Event_KeyDown(QString(QChar(31)));
    EXPECT_EQ(view->keys, QList<QString>{QString(QChar(31))});

    view->scrolledTo.clear();
    list->scrollToRow(10);
    ASSERT_EQ(view->scrolledTo.size(), 1);
    // The request is the row's rectangle in the list's own coordinates: 10 * 26 = 260 from the
    // top, across the full width.
    EXPECT_EQ(view->scrolledTo[0], QRectF(0, 260, list->width(), 26));
}

TEST_F(ListBoxForScrollViewTest, AGoneScrollViewReadsAsNothing)
{
    auto [view, list] = hosted();
    list->AddRow(QStringLiteral("row"));
    // The list leaves the scroll view's clip view before the scroll view goes.
    list->setParent(window.get());
    view->Close();
    // The closed scroll view is deleted from the event loop. Only after that can the weak link
    // read as null.
    settle();
    EXPECT_EQ(list->scrollview(), nullptr);
    // With no owner's handler and no scroll view left to ask, the key counts as not handled.
    // Scrolling to a row then has nothing to act on and must simply return.
    EXPECT_FALSE(list->Event_KeyDown(QString(QChar(30))));
    list->scrollToRow(0);
    list->AddRow(QStringLiteral("another"));
    clock.advanceMilliseconds(1);
    EXPECT_EQ(list->height(), 2 * 26) << "the list still resizes itself";
}

TEST_F(ListBoxForScrollViewTest, ATallListPaintsOnlyWhatShows)
{
    auto [view, list] = hosted();
    list->setLocks(true, true, true, false);
    view->setScrollbarHorizontally(false);
    for (int i = 0; i < 4000; ++i)
        list->AddRow(QStringLiteral("row %1").arg(i));
    list->updateHeight(true);
    ASSERT_EQ(list->height(), 4000 * 26);
    list->CellBackgroundPaint.attach([](kx::ui::ListBox&, kx::ui::Graphics& g, int row, int) {
        // The fourth component is 0 and the row still shows as full red, so it stands for
        // transparency and not for opacity.
        g.setDrawingColor(row == 2000 ? kx::Color{255, 0, 0, 0} : kx::Color{255, 255, 255, 0});
        g.FillRectangle(0, 0, g.Width(), g.Height());
        return true;
    });
    list->scrollToRow(2000);
    const QImage image = content();

    // The row's centre comes to the view's centre (300 high: 150).
    QList<int> red;
    // Walks down one column of the picture. Exactly 26 red points starting at 137 mean that row
    // 2000 is shown once, at its full height and centred.
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(150, y) == QColor(Qt::red))
            red << y;
    ASSERT_EQ(red.size(), 26);
    EXPECT_EQ(red.first(), 150 - 13);

    // A layer and cells for what shows, not for a list 104,000 points tall.
    kx::ui::ListBoxPainter& painter = list->view()->painter();
    // 300 / 26 is 11 in whole numbers. The two more allow for a row cut off at the top and another
    // at the bottom, so the bound holds wherever the view has scrolled.
    EXPECT_LE(painter.cellsPainted(), 300 / 26 + 2);
    // 52000 is 2000 * 26, so the clip begins exactly at a row's edge: 11 whole rows and one cut
    // off at the bottom make the 12 cells expected. The layer covers the clip alone, and its
    // origin tells where in the tall list it belongs.
    const QImage& layer = painter.paint(QSize(220, 4000 * 26), 1.0, QRect(0, 52000, 220, 300));
    EXPECT_EQ(layer.size(), QSize(220, 300));
    EXPECT_EQ(painter.layerOrigin(), QPoint(0, 52000));
    EXPECT_EQ(painter.cellsPainted(), 300 / 26 + 1);
}

} // namespace
