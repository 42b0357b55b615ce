// The grid's item and container: the item's state drawing and events, where
// added items start and when the owner hears of them, removal with the poof,
// deleting all and closing, the synchronous move, look-ups, and drops with
// the ring (refused drags included).
#include "tests/app/controls/views/GridViewFixture.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/appkit/AnimationEffect.h"

namespace {

using kxtest::GridViewTest;

class GridViewItemTest : public GridViewTest {};

// The grid is shown and settled first, so the counters start after the paints and events of adding
// the item.
TEST_F(GridViewItemTest, SelectedAnnouncesChangesOnlyAndHighlightedAlwaysRepaints)
{
    makeView();
    show();
    TWGridViewItem* item = appendItems({{80, 60}})[0];
    settle();
    int paints = 0, changes = 0;
    item->Paint.attach([&](kx::ui::ContainerControl&, kx::ui::PaintContext&, const QList<QRect>&) { ++paints; });
    item->selectionChanged.attach([&](TWGridViewItem& i) {
        EXPECT_TRUE(i.selected()) << "stored before the event";
        ++changes;
    });
    // The changes column is a running total, never reset between steps: the second select still
    // expects 1 because no further event may come. The paint counter is zeroed before each step,
    // so repaints speaks for that step alone.
    struct Step {
        const char* what;
        std::function<void()> change;
        int changes;
        bool repaints;
    };
    const Step steps[] = {
        {"select", [&] { item->setSelected(true); }, 1, true},
        {"select again", [&] { item->setSelected(true); }, 1, false},
        {"highlight", [&] { item->setHighlighted(true); }, 1, true},
        {"highlight again", [&] { item->setHighlighted(true); }, 1, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        paints = 0;
        step.change();
        // Paints are read only after settling, so that a repaint arriving after the setter has
        // returned still counts.
        settle();
        EXPECT_EQ(changes, step.changes);
        EXPECT_EQ(paints > 0, step.repaints);
    }
    EXPECT_EQ(item->gridView(), view);
    TWGridViewItem loose;
    EXPECT_EQ(loose.gridView(), nullptr) << "not embedded: no grid";
}

// The items here belong to no grid or window. Event_Paint is called directly on an image, and
// single pixels show which state was drawn.
TEST_F(GridViewItemTest, DrawsTheFillOrTheRingBelowTheSubclassContent)
{
    macOSThemeColors::updateColors();
    const QColor fill = qcolour(macOSThemeColors::listSelectedBackgroundColor);
    const QColor accent = qcolour(macOSThemeColors::controlAccentColor);
    // If the two colours were within 10 of each other, the probes below could not tell a ring from
    // a fill.
    ASSERT_FALSE(near(fill, accent, 10));
    // The centre colour is probed at (10, 20), inside the ring but clear of the dot; the edge
    // colour at (1, 20) and (58, 20), on the ring's outermost columns.
    struct Case {
        bool selected, highlighted;
        QColor centre, edge;
    };
    const QColor none(255, 255, 255);
    const Case cases[] = {
        {false, false, none, none},
        {true, false, fill, fill},
        {false, true, none, accent},
        {true, true, fill, fill}, // the fill only, no ring
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << c.highlighted);
        TWGridViewItem item;
        item.setFrame(0, 0, 60, 40);
        item.setSelected(c.selected);
        item.setHighlighted(c.highlighted);
        // The subclass's content: a dot in the middle, drawn last.
        item.Paint.attach([](kx::ui::ContainerControl&, kx::ui::PaintContext& g, const QList<QRect>&) {
            g.setDrawingColor(kx::Color{10, 200, 10, 0});
            // The dot covers columns 28 to 31 and rows 18 to 21. The probe at (30, 20) must find
            // it in all four cases, which proves that the Paint handler runs after the fill.
            g.FillRectangle(28, 18, 4, 4);
        });
        QImage image(60, 40, QImage::Format_ARGB32);
        // White is also the value of none, so an untouched pixel reads as nothing drawn.
        image.fill(Qt::white);
        kx::ui::Graphics g(&image);
        item.Event_Paint(g, {});
        g.end();
        EXPECT_TRUE(near(image.pixelColor(10, 20), c.centre));
        // The 2-point ring is inset by one point: all of it inside the item.
        EXPECT_TRUE(near(image.pixelColor(1, 20), c.edge, 40));
        // On a 60-point width the ring takes columns 1 and 2 on the left, 57 and 58 on the right.
        EXPECT_TRUE(near(image.pixelColor(58, 20), c.edge, 40));
        EXPECT_TRUE(near(image.pixelColor(30, 20), QColor(10, 200, 10)));
    }
}

class GridViewListTest : public GridViewTest {};

// An item passes through two placements: a provisional one at the moment it is added, and its real
// slot once the requested pass has run.
TEST_F(GridViewListTest, AddedItemsStartBelowTheLastAndTheNextPaintPutsThemInARow)
{
    makeView();
    show();
    std::vector<std::tuple<std::int64_t, std::int64_t, bool>> seen; // count, index, embedded
    view->itemAdded.attach([&](TWGridView& v, TWGridViewItem& item) {
        seen.emplace_back(v.count, v.itemIndex(&item), item.parent() != nullptr);
    });
    auto items = appendItems({{50, 40}, {50, 30}});
    EXPECT_EQ(items[0]->frame(), QRect(0, 0, 50, 40));
    EXPECT_EQ(items[1]->frame(), QRect(0, 40, 50, 30)) << "at the first item's bottom";
    EXPECT_EQ(items[0]->parent(), view->content());
    EXPECT_TRUE(items[0]->lockLeft());
    EXPECT_FALSE(items[0]->lockRight());
    EXPECT_TRUE(kx::ns::sendMessage(items[0]->handle(), "wantsLayer").toBool());
    // During the event the item can already be found by index, but count has not grown and the
    // item has no parent yet. The first item therefore reports count 0 and index 0. A handler must
    // not rely on either count or parent.
    EXPECT_EQ(seen, (std::vector<std::tuple<std::int64_t, std::int64_t, bool>>{{0, 0, false}, {1, 1, false}}));
    // 1 stands for a plain request, 2 for an animated one, 0 for none.
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1);
    settle();
    EXPECT_EQ(places(), (std::vector<QPoint>{{0, 1}, {50, 1}}));

    // Insert places below the entry at count - 1 of the new list, and leaves the view unlayered.
    TWGridViewItem* first = makeItem(20, 20);
    view->insert(0, first);
    // The new list is first, items[0], items[1]. With count still 2, the entry at index 1 is
    // items[0], whose bottom is 1 + 40 = 41.
    EXPECT_EQ(first->top(), items[0]->top() + 40);
    EXPECT_FALSE(kx::ns::sendMessage(first->handle(), "wantsLayer").toBool());
    EXPECT_EQ(view->count, 3);
    EXPECT_THROW(view->insert(5, makeItem(10, 10)), kx::OutOfBoundsException);
    EXPECT_THROW(view->item(3), kx::OutOfBoundsException);
    EXPECT_THROW(view->item(-1), kx::OutOfBoundsException);
    // The refused insert must leave the count as it was.
    EXPECT_EQ(view->count, 3);
    settle();
    EXPECT_EQ(places(), (std::vector<QPoint>{{0, 1}, {20, 1}, {70, 1}}));
}

TEST_F(GridViewListTest, RemoveShowsThePoofFirstWhateverItsFlagAndRunsOnce)
{
    makeView();
    show();
    auto items = appendItems({{50, 40}, {50, 40}, {50, 40}});
    settle();
    std::vector<TWGridViewItem*> removed;
    bool poofBeforeEvent = false;
    view->itemRemoved.attach([&](TWGridView&, TWGridViewItem& item) {
        poofBeforeEvent = kx::ui::appkit::animationEffectWindow() != nullptr;
        removed.push_back(&item);
    });
    // The flag chooses only the kind of layout pass that follows; with false the poof still
    // appears.
    view->remove(items[1], false);
    EXPECT_TRUE(poofBeforeEvent);
    // The pointer is passed to remove again below, so the item object has to outlive its closing.
    EXPECT_TRUE(items[1]->isClosed());
    EXPECT_EQ(view->count, 2);
    EXPECT_EQ(view->itemIndex(items[2]), 1);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1) << "plain as asked";
    // The puff is centred on the item as it stood on the screen.
    const QWidget* puff = kx::ui::appkit::animationEffectWindow();
    // The item stood at (50, 1) and measured 50 by 40, which puts its centre at (75, 21) in the
    // window's content.
    const QPoint centre = window->contentWidget()->mapToGlobal(QPoint(50 + 25, 1 + 20));
    EXPECT_LE((puff->geometry().center() - centre).manhattanLength(), 2);
    view->remove(items[1], true);
    EXPECT_EQ(removed.size(), 1u) << "gone already: nothing happens";
    // Still 1: had the second call requested its animated pass, this would be 2.
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1);
    settle();
    EXPECT_EQ(places(), (std::vector<QPoint>{{0, 1}, {50, 1}}));
    run(400);
    view->remove(items[0], true);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2);
    // The window closes after this body, reporting the items left to a
    // handler whose locals would be gone by then.
    view->itemRemoved.detach();
}

TEST_F(GridViewListTest, DeleteAllAndCloseReportEveryItemLastFirst)
{
    makeView(300, 100);
    show();
    std::vector<TWGridViewItem*> removed;
    view->itemRemoved.attach([&](TWGridView&, TWGridViewItem& item) { removed.push_back(&item); });
    view->deleteAllItems();
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(view->count, 0);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1) << "an empty grid still asks for a pass";
    settle();

    // Two 200-point items do not fit side by side, so each takes a row: 240 points of content in a
    // 98-point area. That leaves a maximum of 142, and the value 50 below is within range.
    auto items = appendItems({{200, 80}, {200, 80}, {200, 80}});
    settle();
    view->vScrollbar()->setValue(50);
    view->deleteAllItems();
    EXPECT_EQ(removed, (std::vector<TWGridViewItem*>{items[2], items[1], items[0]}));
    EXPECT_EQ(kx::ui::appkit::animationEffectWindow(), nullptr) << "no poof";
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 50) << "the position is left alone";
    for (TWGridViewItem* item : items)
        EXPECT_TRUE(item->isClosed());

    removed.clear();
    items = appendItems({{50, 40}, {50, 40}});
    // There is no settling before the close, so items whose first pass is still pending must be
    // reported too.
    window->Close();
    EXPECT_EQ(removed, (std::vector<TWGridViewItem*>{items[1], items[0]}));
}

TEST_F(GridViewListTest, ItemMoveLaysOutAtOnceAndAnnouncesOnlyARealMove)
{
    makeView();
    show();
    auto items = appendItems({{100, 40}, {100, 40}, {100, 40}, {100, 40}});
    settle();
    ASSERT_EQ(places(), (std::vector<QPoint>{{0, 1}, {100, 1}, {0, 41}, {100, 41}}));
    int orderEvents = 0;
    std::vector<QPoint> placesAtEvent;
    view->itemOrderChanged.attach([&](TWGridView&) {
        ++orderEvents;
        placesAtEvent = places();
    });
    // A pending request is taken along by the pass itemMove runs.
    view->updateLayout(true);
    view->itemMove(items[0], 3, false);
    // Nothing stays queued, so no second pass follows the synchronous one.
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0);
    EXPECT_EQ(orderEvents, 1);
    EXPECT_EQ(view->itemIndex(items[0]), 3);
    // The places are read in list order, so they equal those before the move. The move itself
    // shows in items[0], which now stands in the fourth slot at (100, 41).
    const std::vector<QPoint> expected{{0, 1}, {100, 1}, {0, 41}, {100, 41}};
    EXPECT_EQ(places(), expected) << "read as soon as itemMove returns";
    EXPECT_EQ(placesAtEvent, expected) << "the event comes after the pass";
    EXPECT_EQ(items[0]->frame().topLeft(), QPoint(100, 41));

    view->itemMove(items[0], 3, false);
    TWGridViewItem stranger;
    view->itemMove(&stranger, 0, false);
    view->remove(&stranger, false);
    EXPECT_EQ(view->itemIndex(&stranger), -1);
    EXPECT_EQ(orderEvents, 1) << "own index or a stranger: nothing";
    // The order is now 1, 2, 3, 0, so items[1] goes from index 0 to 3.
    view->itemMove(items[1], 99, false);
    EXPECT_EQ(view->itemIndex(items[1]), 3) << "beyond the list: the last place";
}

TEST_F(GridViewListTest, DragsShowTheRingUnlessRefusedAndHideItBeforeTheEvents)
{
    makeView(300, 200);
    view->acceptFileDrop(QStringLiteral("????"));
    show();
    // The grid hands the accepted types to its content and keeps none itself.
    EXPECT_FALSE(view->content()->acceptedFileTypes().isEmpty());
    EXPECT_TRUE(view->acceptedFileTypes().isEmpty());
    bool refuse = true;
    int exits = 0, drops = 0;
    bool ringAtExit = true, ringAtDrop = true;
    // Returning true refuses the drag, and Event_DragEnter passes that answer on.
    view->dragEnter.attach([&](TWGridView&, kx::ui::DragItem&, int) { return refuse; });
    view->dragExit.attach([&](TWGridView& v, kx::ui::DragItem&, int) {
        // The ring is read inside the handler because a check after the call could not show that
        // hiding comes before the event.
        ringAtExit = v.dropRing()->shouldDraw();
        ++exits;
    });
    view->dropObject.attach([&](TWGridView& v, kx::ui::DragItem&, int) {
        ringAtDrop = v.dropRing()->shouldDraw();
        ++drops;
    });
    kx::ui::DragItem item(nullptr, QPoint(10, 10));
    EXPECT_TRUE(view->content()->Event_DragEnter(item, 0)) << "refused";
    EXPECT_FALSE(view->dropRing()->shouldDraw());
    view->content()->Event_DragExit(item, 0);
    view->content()->Event_DropObject(item, 0);
    // A refused drag still reports its exit and drop to the owner.
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(drops, 1);

    refuse = false;
    EXPECT_FALSE(view->content()->Event_DragEnter(item, 0));
    EXPECT_TRUE(view->dropRing()->shouldDraw());
    EXPECT_EQ(view->dropRing()->widget()->parentWidget(), view->widget()) << "over the content: the ring marks the whole grid";
    EXPECT_EQ(view->dropRing()->widget()->geometry(), QRect(0, 0, 300, 200));
    view->content()->Event_DragExit(item, 0);
    EXPECT_FALSE(ringAtExit);

    // The same ring moves to another parent, depending on whether the content or the grid itself
    // received the drag.
    EXPECT_FALSE(view->Event_DragEnter(item, 0));
    EXPECT_EQ(view->dropRing()->widget()->parentWidget(), view->content()->widget()) << "over the grid: the ring marks the content";
    view->Event_DropObject(item, 0);
    EXPECT_FALSE(ringAtDrop);
    EXPECT_EQ(drops, 2);
}

} // namespace
