// The row list and the collapse record: where added rows start for each
// arrival kind, deferred and repeated removal, move, look-ups, the record
// (lost before open, kept from Open, shared identifiers, stray values), the
// selection events, and the row's selection box for each state.
#include "tests/app/controls/views/StackViewFixture.h"

#include "tests/app/core/appkit/LogCapture.h"

#include "app/core/appkit/macOSThemeColors.h"

#include "platform/core/JSONItem.h"
#include "platform/ui/appkit/AnimationEffect.h"
#include "platform/core/RuntimeException.h"

namespace {

using kxtest::StackViewTest;

class StackViewRowsTest : public StackViewTest {};

// The starting frame is taken from the slot at 41. The top kinds put the new row its own height
// higher, at 41 - 30 = 11; the bottom kind puts it at the view's height of 400; the sideways kinds
// move it by one content width. The none and fade kinds leave it in the slot.
TEST_F(StackViewRowsTest, AddedRowStartsWhereItsArrivalKindSays)
{
    struct Case {
        std::int64_t kind;
        int left;
        int top;
    };
    makeView(300, 400);
    show();
    const int w = view->content()->width();
    // One row already at 1..41 (content top 1); the new one's slot starts at 41.
    const Case cases[] = {
        {TWStackView::fromTop, 0, 41 - 30},
        {TWStackView::fromBottom, 0, 400},
        {TWStackView::fromTopAsBlock, 0, 41 - 30},
        {TWStackView::fromLeft, -w, 41},
        {TWStackView::fromRight, w, 41},
        {TWStackView::none, 0, 41},
        {TWStackView::fade, 0, 41},
    };
    appendRows({40});
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        view->animationInsert = c.kind;
        TWStackViewItem* row = makeRow(30);
        view->append(row, true);
        EXPECT_EQ(row->left(), c.left);
        EXPECT_EQ(row->top(), c.top);
        EXPECT_EQ(row->width(), w);
        // The request is the animated one for every kind in the table, even for none, where the
        // row already stands in its slot.
        EXPECT_EQ(view->awaitingLayoutUpdate(), 2);
        // Removing the row at once and running a pass brings the view back to one row with nothing
        // pending. Otherwise the next slot would start at 71 and the request would already read 2.
        view->remove(row, true);
        view->updateLayout(QStringLiteral("test"), true, false);
    }
    // Without animation the row starts in its slot, and the request stays plain.
    view->animationShouldUse = false;
    view->animationInsert = TWStackView::fromLeft;
    TWStackViewItem* row = makeRow(30);
    view->append(row, true);
    EXPECT_EQ(row->left(), 0);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1);
}

// lastIndex is the place of the row added last, not the end of the list: after inserting at 0 it
// is 0 although three rows exist.
TEST_F(StackViewRowsTest, InsertAndAppendKeepCountAndLastIndex)
{
    makeView();
    show();
    auto rows = appendRows({40, 40});
    EXPECT_EQ(view->count, 2);
    EXPECT_EQ(view->lastIndex, 1);
    TWStackViewItem* first = makeRow(20);
    view->insert(0, first, false);
    EXPECT_EQ(view->item(0), first);
    EXPECT_EQ(view->lastIndex, 0);
    EXPECT_EQ(view->count, 3);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2) << "insert asks for the animated kind whenever the view animates";
    // Both limits are exceeded with three rows in the list. The insert must throw before it
    // changes anything, which the unchanged count shows.
    EXPECT_THROW(view->insert(5, makeRow(10), false), kx::OutOfBoundsException);
    EXPECT_EQ(view->count, 3);
    EXPECT_THROW(view->item(3), kx::OutOfBoundsException);
    settle();
    // The inserted row of 20 pushes the others down, to 1 + 20 = 21 and 21 + 40 = 61.
    EXPECT_EQ(tops(), (std::vector<int>{1, 21, 61}));
}

// With false as second argument the removal is put off, and until then the row stays in the list
// and counts. A second request for the same row before that must not lead to a second event or
// take out a neighbour.
TEST_F(StackViewRowsTest, DeferredRemovalRunsOnceAfterOneMillisecond)
{
    makeView();
    show();
    auto rows = appendRows({40, 40, 40});
    settle();
    std::vector<TWStackViewItem*> removed;
    view->itemRemoved.attach([&](TWStackView&, TWStackViewItem& row) { removed.push_back(&row); });
    view->remove(rows[1], false);
    view->remove(rows[1], false);
    EXPECT_EQ(view->count, 3) << "the row stays until the deferred call";
    run(4);
    EXPECT_EQ(removed, (std::vector<TWStackViewItem*>{rows[1]}));
    EXPECT_EQ(view->count, 2);
    // The rows behind the removed one move up, so an index read before the deferred call no longer
    // fits after it.
    EXPECT_EQ(view->itemIndex(rows[2]), 1);
    settle();
    EXPECT_EQ(tops(), (std::vector<int>{1, 41}));

    // A removal left pending when the view closes never runs.
    view->remove(rows[2], false);
    window->Close();
    run(4);
    EXPECT_EQ(removed.size(), 1u);
}

// The content is 98 high and the rows make 180, so 50 is a real scroll position. Going from the
// last row to the first means that no remaining row changes its index during the loop.
TEST_F(StackViewRowsTest, DeleteAllItemsRemovesFromTheLastAndScrollsHome)
{
    makeView(300, 100);
    show();
    auto rows = appendRows({60, 60, 60});
    settle();
    view->vScrollbar()->setValue(50);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 50);
    int scrollEvents = 0;
    view->scrollChanged.attach([&](TWStackView&) { ++scrollEvents; });
    std::vector<TWStackViewItem*> removed;
    view->itemRemoved.attach([&](TWStackView&, TWStackViewItem& row) { removed.push_back(&row); });
    view->deleteAllItems();
    // The events have all arrived by the time the call returns; unlike a single deferred removal,
    // nothing is left for later.
    EXPECT_EQ(removed, (std::vector<TWStackViewItem*>{rows[2], rows[1], rows[0]}));
    EXPECT_EQ(view->count, 0);
    EXPECT_DOUBLE_EQ(view->scrollPosition(), 0);
    EXPECT_EQ(view->vScrollbar()->value(), 0);
    // The position goes back to 0 without the scroll event, so an owner that follows scrolling
    // through this event hears only of the removed rows.
    EXPECT_EQ(scrollEvents, 0);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1);
}

// The index given is the one the row has afterwards. Moving the first row to 2 gives the heights
// 20, 30, 10 and thus the tops 1, 21 and 51. An index past the end, such as 99, means the last
// place.
TEST_F(StackViewRowsTest, MoveReordersClampsAndIgnoresStrangers)
{
    makeView();
    show();
    auto rows = appendRows({10, 20, 30});
    settle();
    view->move(rows[0], 2, false);
    EXPECT_EQ(view->items, (std::vector<TWStackViewItem*>{rows[1], rows[2], rows[0]}));
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1);
    settle();
    EXPECT_EQ(tops(), (std::vector<int>{1, 21, 51}));
    view->move(rows[1], 99, false);
    EXPECT_EQ(view->items.back(), rows[1]);
    settle();
    // The row is already at 2, so this is no move, and asking for animation does not change that.
    view->move(rows[1], 2, true);
    TWStackViewItem stranger;
    view->move(&stranger, 0, true);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0) << "no move, no layout";
    EXPECT_EQ(view->itemIndex(&stranger), -1);
    // A row that is not in the list is passed over even by an immediate removal, and the count
    // stays as it was.
    view->remove(&stranger, true);
    EXPECT_EQ(view->count, 3);
}

// Opening replaces the record, so one given before it is lost. An owner that restores saved state
// has to hand it over from the Open handler or later, and before adding the rows that should take
// their state from it.
TEST_F(StackViewRowsTest, CollapseRecordIsLostBeforeOpenAndKeptFromOpen)
{
    auto early = kx::JSONItem::newObject();
    early.setValue(QStringLiteral("a"), true);
    makeView();
    view->setCollapsed(early);
    kx::JSONItem fromOpen = kx::JSONItem::newObject();
    fromOpen.setValue(QStringLiteral("b"), true);
    view->Open.attach([&](kx::ui::Control&) { view->setCollapsed(fromOpen); });
    show();
    EXPECT_FALSE(view->collapsed().hasKey(QStringLiteral("a")));
    EXPECT_TRUE(view->collapsed().hasKey(QStringLiteral("b")));

    int recorded = 0;
    view->itemCollapsedChanged.attach([&](TWStackView&, TWStackViewItem&) { ++recorded; });
    TWStackViewItem* b = makeRow(20, QStringLiteral("b"));
    bool rowEventUpdating = false;
    // The row's updating flag is set while its state is restored. A handler can thus tell a
    // restored state from a change made by the user or by code.
    b->collapsedChanged.attach([&](TWStackViewItem& row, bool) { rowEventUpdating = row.updating; });
    view->append(b, false);
    EXPECT_TRUE(b->collapsed()) << "restored from the record";
    EXPECT_TRUE(rowEventUpdating);
    EXPECT_EQ(recorded, 0) << "restoring writes nothing back";

    // The getter hands out the record itself; a change is seen by the owner's copy.
    b->setCollapsed(false);
    EXPECT_EQ(recorded, 1);
    // The record shares its data with the owner's object, so the change made through the row shows
    // up there without a new call to setCollapsed().
    EXPECT_FALSE(fromOpen.value(QStringLiteral("b")).toBool());
}

// Applying a record touches only rows whose state differs from a boolean found under their
// identifier. The count of events and the pending request show whether any row was changed.
TEST_F(StackViewRowsTest, RecordAppliesOnlyBooleansAndSharesIdentifiers)
{
    makeView();
    show();
    TWStackViewItem* a1 = makeRow(20, QStringLiteral("a"));
    TWStackViewItem* a2 = makeRow(20, QStringLiteral("a"));
    TWStackViewItem* c = makeRow(20, QStringLiteral("c"));
    TWStackViewItem* anonymous = makeRow(20);
    for (TWStackViewItem* row : {a1, a2, c, anonymous})
        view->append(row, false);
    settle();
    int recorded = 0;
    view->itemCollapsedChanged.attach([&](TWStackView&, TWStackViewItem&) { ++recorded; });

    // Nothing differs: no event, no layout.
    view->setCollapsed(kx::JSONItem::parse(QStringLiteral(R"({"a": false, "c": false})")));
    EXPECT_EQ(recorded, 0);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0);

    // Stray values from saved state leave the row alone.
    view->setCollapsed(kx::JSONItem::parse(QStringLiteral(R"({"a": true, "c": "yes", "": true})")));
    EXPECT_TRUE(a1->collapsed());
    EXPECT_TRUE(a2->collapsed());
    EXPECT_FALSE(c->collapsed());
    EXPECT_FALSE(anonymous->collapsed());
    EXPECT_EQ(recorded, 2);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2);

    // Rows sharing an identifier share one member.
    a1->setCollapsed(false);
    EXPECT_FALSE(view->collapsed().value(QStringLiteral("a")).toBool());
    const int members = view->collapsed().count();
    anonymous->setCollapsed(true);
    EXPECT_EQ(view->collapsed().count(), members) << "a row without an identifier records nothing";
}

// The rows' own handlers set the heights, and they ask for animation each time. During the call
// the view takes those heights at once, so all rows are 20 high when it returns, and one layout
// request stands for all of them.
TEST_F(StackViewRowsTest, SetCollapsedForAllResizesAtOnceAndLaysOutOnce)
{
    makeView();
    show();
    std::vector<TWStackViewItem*> rows;
    for (const char* id : {"x", "y", ""}) {
        TWStackViewItem* row = makeRow(60, QString::fromLatin1(id));
        // Expanding passes 0, which brings back the height remembered when the row first
        // collapsed, here 60. The handler need not store it.
        row->collapsedChanged.attach([](TWStackViewItem& r, bool collapsed) { r.setHeight(collapsed ? 20 : 0, true); });
        view->append(row, false);
        rows.push_back(row);
    }
    settle();
    int recorded = 0;
    view->itemCollapsedChanged.attach([&](TWStackView&, TWStackViewItem&) { ++recorded; });
    view->setCollapsedForAll(true, false);
    for (TWStackViewItem* row : rows)
        EXPECT_EQ(row->height(), 20);
    EXPECT_EQ(recorded, 2);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2);
    // With true as second argument the layout runs within the call, so nothing is pending and the
    // tops are already those of rows of 60: 1, 61 and 121.
    view->setCollapsedForAll(false, true);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 0);
    EXPECT_EQ(tops(), (std::vector<int>{1, 61, 121}));
}

// The events differ in whether a repeated value raises them. Selection on the view and the row
// index are reported at each call, selection on the row and the collapsed state only when they
// change.
TEST_F(StackViewRowsTest, RowStateEvents)
{
    makeView();
    show();
    auto rows = appendRows({40});
    TWStackViewItem* row = rows[0];
    int viewSelections = 0, rowSelections = 0, indexEvents = 0, collapseEvents = 0;
    view->selectionChanged.attach([&](TWStackView&, TWStackViewItem& r) { EXPECT_EQ(&r, row); ++viewSelections; });
    row->selectionChanged.attach([&](TWStackViewItem&) { ++rowSelections; });
    row->indexChanged.attach([&](TWStackViewItem&) { ++indexEvents; });
    row->collapsedChanged.attach([&](TWStackViewItem&, bool) { ++collapseEvents; });
    int colourEvents = 0;
    row->updateColors.attach([&](TWStackViewItem&) { ++colourEvents; });
    // The flag is shared by the whole program and set here by hand. repaint() paints within the
    // call, so the refresh and the event can be checked on the next lines.
    macOSThemeColors::needsUpdating = true;
    row->widget()->repaint();
    EXPECT_GE(colourEvents, 1);
    EXPECT_FALSE(macOSThemeColors::needsUpdating) << "stale theme colours are refreshed before the event";
    row->setSelected(true);
    // The repeated call raises the view's event a second time but not the row's, hence 2 and 1
    // below.
    row->setSelected(true);
    EXPECT_EQ(viewSelections, 2);
    EXPECT_EQ(rowSelections, 1);
    row->setRowIndex(0);
    row->setRowIndex(0);
    EXPECT_EQ(indexEvents, 2);
    row->setCollapsed(false);
    EXPECT_EQ(collapseEvents, 0);
    // The default sets the state without the event, so a handler that resizes the row on
    // collapsing is not run by it.
    row->setDefaultCollapsed(true);
    EXPECT_EQ(collapseEvents, 0);
    EXPECT_TRUE(row->collapsed());
    // A row in no view records nothing and does not fail.
    TWStackViewItem loose;
    loose.identifier = QStringLiteral("loose");
    loose.setCollapsed(true);
    EXPECT_TRUE(loose.collapsed());
}

// The box is made up from three flags. Selection gives the fill; a highlight gives a 3-point
// border with corners of 8 in the selection colour. The ring adds a border only to a selected row
// and shows nothing alone. With highlight and selection together the border changes colour, as it
// would not stand out from the same fill.
TEST_F(StackViewRowsTest, SelectionBoxFollowsTheRowsState)
{
    makeView();
    show();
    auto rows = appendRows({40});
    settle();
    TWStackViewItem* row = rows[0];
    const QColor selected = colourOf(AppKit::NSColor_selectedContentBackgroundColor());
    // The system colours are asked for by selector name when the table is built, so they match the
    // appearance in force during the test.
    auto named = [](const char* selector) {
        return colourOf(kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSColorClass(), selector)));
    };
    struct Case {
        bool selected, highlighted, ring;
        bool shown;
        QColor fill;
        double border;
        double radius;
        QColor borderColour;
    };
    // The border colour is compared in the second case too, where the width is 0: it is set even
    // when no border is drawn.
    const Case cases[] = {
        {false, false, true, false, {}, 0, 0, {}},
        {true, false, false, true, selected, 0, 0, named("keyboardFocusIndicatorColor")},
        {true, false, true, true, selected, 3, 0, named("keyboardFocusIndicatorColor")},
        {false, true, false, true, QColor(0, 0, 0, 0), 3, 8, selected},
        {true, true, true, true, selected, 3, 8, named("highlightColor")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << c.highlighted << c.ring);
        // The flags are set one by one on the same row, so the box passes through mixed states and
        // must end by the final three alone, with nothing kept from the case before.
        row->setDrawDropRing(c.ring);
        row->setHighlighted(c.highlighted);
        row->setSelected(c.selected);
        const kx::ns::Handle box = row->NSHighlightHandle;
        if (!c.shown) {
            // Both forms of not shown are accepted: a box never made, and one made earlier and
            // hidden.
            EXPECT_TRUE(box == 0 || kx::ns::sendMessage(box, "isHidden").toBool());
            continue;
        }
        ASSERT_NE(box, 0u);
        EXPECT_FALSE(kx::ns::sendMessage(box, "isHidden").toBool());
        EXPECT_EQ(fillOf(box).rgba(), c.fill.rgba());
        EXPECT_DOUBLE_EQ(kx::ns::sendMessage(box, "borderWidth").toDouble(), c.border);
        EXPECT_DOUBLE_EQ(kx::ns::sendMessage(box, "cornerRadius").toDouble(), c.radius);
        EXPECT_EQ(colourOf(kx::ns::objectFromValue(kx::ns::sendMessage(box, "borderColor"))).rgba(), c.borderColour.rgba());
    }
    // One box, reused; directly above the background box.
    EXPECT_EQ(subviews(row->handle()).count(row->NSHighlightHandle), 1);
    const auto order = subviews(row->handle());
    EXPECT_EQ(order.indexOf(row->NSHighlightHandle), order.indexOf(row->NSBackgroundHandle) + 1);
}

// Before opening there is no native view, so the two layers behave differently: the background
// colour is stored and its box made on opening, while the attempt at a selection box is given up
// with a log line.
TEST_F(StackViewRowsTest, RowLayersBeforeAndAfterOpen)
{
    kxtest::LogCapture log;
    TWStackViewItem* row = makeRow(40);
    row->setSelected(true);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("TWStackViewItem.mUpdateSelection abandoning; handle = 0")});
    row->setHasBackgroundColor(true);
    row->setBackgroundColor(kx::Color{200, 10, 10, 0});
    makeView();
    view->append(row, false);
    show();
    ASSERT_NE(row->NSBackgroundHandle, 0u) << "a colour given before opening shows once the row opens";
    EXPECT_EQ(fillOf(row->NSBackgroundHandle).rgb(), QColor(200, 10, 10).rgb());
    EXPECT_EQ(row->NSHighlightHandle, 0u) << "opening does not build the selection";

    // The system colour waits while the user colour is in force.
    row->setBackgroundColorSystem(alternating(1));
    EXPECT_EQ(fillOf(row->NSBackgroundHandle).rgb(), QColor(200, 10, 10).rgb());
    row->setHasBackgroundColor(false);
    EXPECT_EQ(fillOf(row->NSBackgroundHandle).rgb(), colourOf(alternating(1)).rgb());
    row->setHasBackgroundColor(true);
    // With the flag on, a null own colour does not let the system colour through; the box is
    // removed instead.
    row->background_setNSColor(nullptr);
    EXPECT_EQ(row->NSBackgroundHandle, 0u) << "no colour in force removes the box";
}

} // namespace

namespace {

// Covers what the view does as a container, apart from its rows: its opening, the scroll thief and
// file drops.
class StackViewContainerTest : public kxtest::StackViewTest {};

TEST_F(StackViewContainerTest, OpeningSetsInsetThiefAndFileDropsOnTheContent)
{
    makeView(300, 400);
    // The drop type is given before the window is shown, so it has to be remembered and reach the
    // content on opening. The content covers the view's area and is where a dragged file arrives.
    view->acceptFileDrop(QStringLiteral("????"));
    show();
    EXPECT_DOUBLE_EQ(view->insets.bottom, 20.0);
    EXPECT_TRUE(view->isReady());
    // The thief spans the full 300 by 400, border included, and stays hidden until it is needed.
    EXPECT_EQ(view->scrollThief()->frame(), QRect(0, 0, 300, 400));
    EXPECT_FALSE(view->scrollThief()->visible());
    EXPECT_FALSE(view->content()->acceptedFileTypes().isEmpty());
    EXPECT_FALSE(view->content()->Event_MouseDown(5, 5)) << "a press on the empty content is not consumed";
}

// A dragEnter handler that returns true refuses the drag, and that answer is passed on and keeps
// the ring away. The exit and drop events come after the ring is switched off, so a handler
// already sees the view without it.
TEST_F(StackViewContainerTest, DropRingShowsUnlessTheOwnerRefusesAndIsGoneBeforeTheEvents)
{
    makeView(300, 400);
    show();
    bool refuse = true;
    int drops = 0;
    // Both start as true, so the checks for false also fail if a handler is never called.
    bool ringAtExit = true, ringAtDrop = true;
    view->dragEnter.attach([&](TWStackView&, kx::ui::DragItem&, int) { return refuse; });
    view->dragExit.attach([&](TWStackView& v, kx::ui::DragItem&, int) { ringAtExit = v.dropRing()->shouldDraw(); });
    view->dropObject.attach([&](TWStackView& v, kx::ui::DragItem&, int) {
        ringAtDrop = v.dropRing()->shouldDraw();
        ++drops;
    });
    kx::ui::DragItem item(nullptr, QPoint(10, 10));
    EXPECT_TRUE(view->content()->Event_DragEnter(item, 0)) << "refused";
    EXPECT_FALSE(view->dropRing()->shouldDraw());
    refuse = false;
    EXPECT_FALSE(view->content()->Event_DragEnter(item, 0));
    EXPECT_TRUE(view->dropRing()->shouldDraw());
    view->content()->Event_DragExit(item, 0);
    EXPECT_FALSE(ringAtExit);
    // This time the drag comes in through the view itself and not its content. Both ways must lead
    // to the same ring and the same events.
    EXPECT_FALSE(view->Event_DragEnter(item, 0));
    view->Event_DropObject(item, 0);
    EXPECT_FALSE(ringAtDrop);
    EXPECT_EQ(drops, 1);
}

} // namespace

namespace {

// These cases turn on timing: whether a change takes effect within the call or waits for the next
// pass.
class StackViewRowChangesTest : public kxtest::StackViewTest {};

// The same handler runs in both calls. In append() the view counts as busy, so 90 is set at once.
// In insert() it does not, so the row keeps 30 and carries 90 as its target until the layout pass.
// Code that reads the height right after adding a row gets different answers.
TEST_F(StackViewRowChangesTest, HeightChangeWhileAddedIsAtOnceInAppendAndDeferredInInsert)
{
    makeView();
    show();
    view->itemAdded.attach([](TWStackView&, TWStackViewItem& row) { row.setHeight(90, false); });
    TWStackViewItem* appended = makeRow(30);
    view->append(appended, false);
    EXPECT_EQ(appended->height(), 90) << "append holds the view's updating flag";
    TWStackViewItem* inserted = makeRow(30);
    view->insert(0, inserted, false);
    EXPECT_EQ(inserted->height(), 30);
    EXPECT_EQ(inserted->targetHeight, 90);
    settle();
    EXPECT_EQ(inserted->height(), 90);
}

// The effect and the kind of request go together: with animation off there is no effect window and
// a plain request, with it on there is a window and an animated one. The removal itself is
// immediate in both cases.
TEST_F(StackViewRowChangesTest, RemovalShowsThePoofOnlyWhileTheViewAnimates)
{
    makeView();
    show();
    auto rows = appendRows({40, 40});
    settle();
    view->animationShouldUse = false;
    view->remove(rows[0], true);
    EXPECT_EQ(kx::ui::appkit::animationEffectWindow(), nullptr);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 1);
    settle();
    view->animationShouldUse = true;
    view->remove(rows[1], true);
    EXPECT_NE(kx::ui::appkit::animationEffectWindow(), nullptr);
    EXPECT_EQ(view->awaitingLayoutUpdate(), 2);
    // The wait lets the effect and the animation play on before the test is over.
    run(400);
}

} // namespace
