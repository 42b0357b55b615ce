// Wheel, trackpad and keys of the scroll view: the deltas (lines by the page
// step, precise points truncated after the subtraction), which axes may
// move, the elastic overscroll damped to 150 points and its 0.5 s return,
// momentum that starts from a displaced document, a gesture seen without its
// beginning, momentum drawn one delta ahead, the selection rectangle kept at
// its offset, and the key table. Gestures come as Qt wheel events with their
// phases, the way the input layer turns them into native events.
#include "tests/app/controls/lists/ScrollViewFixture.h"

#include "app/controls/lists/ListBoxForScrollView.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "tests/app/core/appkit/LogCapture.h"

#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/listbox/ListBoxView.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using kx::ui::NativeEvent;

class TWScrollViewWheelTest : public kxtest::ScrollViewTest {
protected:
    void SetUp() override
    {
        ScrollViewTest::SetUp();
        TWControlAnimator::defaultTimingFunction = QStringLiteral("linear");
        view = addScrollView();
        doc = addDocument(200, 1000);
        view->setDocument(doc);
    }

    // A trackpad event with its Qt phase, given where the pointer is: on the
    // thief while it covers the view, else on the document.
    void trackpad(int dy, Qt::ScrollPhase phase)
    {
        QWidget* target = view->scrollThief()->visible() ? view->scrollThief()->widget() : doc->widget();
        const QPointF at(50, 50);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(0, dy), QPoint(0, dy * 4), Qt::NoButton, Qt::NoModifier, phase, false);
        QApplication::sendEvent(target, &event);
    }
    int resting() const { return int(view->scrollPosBase.y) - view->vScrollbar()->value(); }
    int shownTop() const { return doc->widget()->geometry().top(); }

    TWScrollView* view = nullptr;
    kx::ui::Canvas* doc = nullptr;
};

TEST_F(TWScrollViewWheelTest, DeltasAreLinesOrPointsTruncatedAfterTheSubtraction)
{
    struct Row {
        const char* what;
        int from;
        double delta;
        bool precise;
        int to;
    } rows[] = {
        {"one line down is 30 % of the clip view", 100, -1, false, 185},
        {"one line up", 100, 1, false, 15},
        {"precise 3.6", 100, 3.6, true, 96},
        {"precise -3.6", 100, -3.6, true, 103},
        {"at the top the value stays", 0, 2, false, 0},
    };
    for (const Row& row : rows) {
        view->vScrollbar()->setValue(row.from);
        EXPECT_TRUE(wheel(view, row.delta, row.precise)) << row.what;
        EXPECT_EQ(view->vScrollbar()->value(), row.to) << row.what;
        EXPECT_EQ(view->documentTop(), -row.to) << row.what;
    }

    // Horizontal deltas wait for a document wider than the clip view.
    wheel(view, 0, true, 0, 0, -40);
    EXPECT_EQ(view->hScrollBar()->value(), 0);
    doc->setWidth(600);
    view->updateScrollBars();
    wheel(view, 0, true, 0, 0, -40);
    EXPECT_EQ(view->hScrollBar()->value(), 40);
    EXPECT_EQ(view->documentLeft(), -40);

    // A list document scrolled inside itself is put back to its first row.
    auto made = std::make_unique<kx::ui::ListBox>();
    made->setFrame(400, 400, 200, 600);
    for (int i = 0; i < 40; ++i)
        made->AddRow(QStringList{QString::number(i)});
    kx::ui::ListBox* list = window->addControl(std::move(made));
    view->setDocument(list);
    list->setScrollPosition(4);
    wheel(view, -5, true);
    EXPECT_EQ(list->scrollPosition(), 0);
}

// A list on the scrolled page (a settings page's list box) takes a wheel
// only when it has something to scroll that way; otherwise the page under
// it scrolls, as under a native list. The wheel comes as Qt gives it to the
// list's rows.
TEST_F(TWScrollViewWheelTest, AListWithNothingToScrollThatWayLetsThePageScroll)
{
    struct Row {
        const char* what;
        int rows;
        bool atEnd;
        int notches; // positive up
        bool listMoves;
        bool pageMoves;
    } rows[] = {
        {"a list shorter than its box, down", 3, false, -1, false, true},
        {"a list shorter than its box, up", 3, false, 1, false, true},
        {"a long list at its top, down", 40, false, -1, true, false},
        {"a long list at its top, up", 40, false, 1, false, true},
        {"a long list at its end, down", 40, true, -1, false, true},
        {"a long list at its end, up", 40, true, 1, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto made = std::make_unique<kx::ui::ListBox>();
        made->setFrame(10, 10, 150, 100);
        for (int i = 0; i < row.rows; ++i)
            made->AddRow(QStringList{QString::number(i)});
        kx::ui::ListBox* list = doc->addControl(std::move(made), true);
        ASSERT_NE(list->view(), nullptr);
        list->view()->layoutNow();
        QScrollBar* own = list->view()->verticalScrollBar();
        if (row.atEnd)
            own->setValue(own->maximum());
        const int listBefore = own->value();
        view->vScrollbar()->setValue(100);

        currentWheel(row.notches, false);
        QWidget* cells = list->view()->viewport();
        const QPointF at(20, 20);
        QWheelEvent wheel(at, cells->mapToGlobal(at), QPoint(), QPoint(0, 120 * row.notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(cells, &wheel);

        EXPECT_EQ(own->value() != listBefore, row.listMoves) << own->value();
        EXPECT_EQ(view->vScrollbar()->value() != 100, row.pageMoves) << view->vScrollbar()->value();
        list->Close();
    }
}

TEST_F(TWScrollViewWheelTest, WithoutADocumentNothingMovesAndTheEventPasses)
{
    TWScrollView* empty = addScrollView(0, 310, 100, 100);
    kxtest::ScrollViewTest::currentWheel(-3, false);
    EXPECT_FALSE(empty->Event_MouseWheel(0, 0, 0, -3));
    empty->scrollThief()->setVisible(true);
    empty->handleMouseWheelScrollEnded();
    EXPECT_FALSE(empty->scrollThief()->visible());
}

TEST_F(TWScrollViewWheelTest, OverscrollIsDampedAndSpringsBackOverHalfASecond)
{
    trackpad(10, Qt::ScrollBegin);
    ASSERT_TRUE(view->scrollThief()->visible());
    int previous = view->documentTop();
    int steps = 0;
    for (int dragged = 10; dragged < 300; dragged += 10) {
        trackpad(10, Qt::ScrollUpdate);
        EXPECT_GE(view->documentTop(), previous);
        EXPECT_LE(view->documentTop() - previous, 10);
        previous = view->documentTop();
        ++steps;
    }
    EXPECT_EQ(view->vScrollbar()->value(), 0) << "the bar holds at its limit";
    EXPECT_GT(view->documentTop(), 60);
    EXPECT_LT(view->documentTop(), 150) << "300 points of drag move it less than 150";
    const int displaced = view->documentTop();
    EXPECT_EQ(view->selectionRect()->top() - view->documentTop(), 20) << "the rectangle keeps its offset";

    // The fingers lift and nothing follows: the document springs back.
    trackpad(0, Qt::ScrollEnd);
    EXPECT_FALSE(view->scrollThief()->visible());
    EXPECT_EQ(view->documentTop(), 0) << "the stored place is the resting one at once";
    EXPECT_EQ(shownTop(), displaced);
    clock.advanceMilliseconds(250);
    EXPECT_LT(shownTop(), displaced);
    EXPECT_GT(shownTop(), 0);
    clock.advanceMilliseconds(300);
    EXPECT_EQ(shownTop(), 0);
    EXPECT_EQ(view->selectionRect()->widget()->geometry().top(), 20);

    // Plain wheels move the document through the bars again.
    currentWheel(-1, false);
    view->handleMouseWheel(*doc, 0, 0, 0, 0);
    EXPECT_EQ(view->documentTop(), -85);
}

TEST_F(TWScrollViewWheelTest, DampingReachesItsLimitAt150Points)
{
    view->scrollThief()->setVisible(true);
    // Already 150 beyond the resting place: a further delta moves nothing.
    view->setDocumentTop(150);
    EXPECT_TRUE(wheel(view, 40, true, NativeEvent::PhaseChanged));
    EXPECT_EQ(view->documentTop(), 150 + 0);
    view->setDocumentTop(75);
    wheel(view, 30, true, NativeEvent::PhaseChanged);
    // |75 + 30 − 0| = 105 → factor 0.3 → 75 + 9.
    EXPECT_EQ(view->documentTop(), 84);
}

TEST_F(TWScrollViewWheelTest, MomentumStartingDisplacedSpringsBackAndIsSwallowed)
{
    trackpad(10, Qt::ScrollBegin);
    for (int i = 0; i < 5; ++i)
        trackpad(10, Qt::ScrollUpdate);
    const int displaced = view->documentTop();
    ASSERT_GT(displaced, 0);

    // Momentum is about to start: the look-ahead sees a wheel event waiting.
    NativeEvent::Fields waiting;
    waiting.type = NativeEvent::ScrollWheel;
    kx::ui::InputState::scriptNextEvent(NativeEvent::make(waiting));
    trackpad(0, Qt::ScrollEnd);
    EXPECT_TRUE(view->scrollThief()->visible());
    EXPECT_EQ(view->documentTop(), displaced);

    trackpad(8, Qt::ScrollMomentum);
    EXPECT_FALSE(view->scrollThief()->visible()) << "the first momentum event springs it back";
    EXPECT_EQ(view->documentTop(), 0);
    trackpad(8, Qt::ScrollMomentum);
    trackpad(8, Qt::ScrollMomentum);
    EXPECT_EQ(view->documentTop(), 0) << "the rest of the momentum is swallowed";
    EXPECT_EQ(view->vScrollbar()->value(), 0);
}

TEST_F(TWScrollViewWheelTest, GestureWithoutItsBeginningIsSwallowed)
{
    view->vScrollbar()->setValue(100);
    EXPECT_TRUE(wheel(view, -20, true, NativeEvent::PhaseChanged));
    EXPECT_EQ(view->vScrollbar()->value(), 100);
    EXPECT_EQ(view->documentTop(), -100);
    trackpad(-20, Qt::ScrollUpdate);
    EXPECT_EQ(view->vScrollbar()->value(), 100);
}

TEST_F(TWScrollViewWheelTest, MomentumAtRestIsDrawnOneDeltaAheadAndItsEndKeepsTheOffset)
{
    view->vScrollbar()->setValue(700);
    trackpad(0, Qt::ScrollBegin);
    trackpad(-10, Qt::ScrollUpdate);
    EXPECT_EQ(view->vScrollbar()->value(), 710);
    ASSERT_EQ(view->documentTop(), resting()) << "inside the range the value and the document move together";
    NativeEvent::Fields waiting;
    waiting.type = NativeEvent::ScrollWheel;
    kx::ui::InputState::scriptNextEvent(NativeEvent::make(waiting));
    trackpad(0, Qt::ScrollEnd);
    trackpad(0, Qt::ScrollMomentum);
    EXPECT_TRUE(view->scrollThief()->visible()) << "at rest: the momentum goes on";
    trackpad(-6, Qt::ScrollMomentum);
    EXPECT_EQ(view->vScrollbar()->value(), 716);
    EXPECT_EQ(view->documentTop(), resting() - 6) << "one delta beyond the end";
    trackpad(0, Qt::ScrollEnd);
    EXPECT_FALSE(view->scrollThief()->visible());
    EXPECT_EQ(view->documentTop(), resting() - 6) << "the small offset stays until the next scroll";
}

TEST_F(TWScrollViewWheelTest, KeysMoveTheSelectionAndScroll)
{
    auto made = std::make_unique<kx::ui::ListBox>();
    made->setFrame(400, 400, 200, 26 * 40);
    made->setRowHeight(26);
    for (int i = 0; i < 40; ++i)
        made->AddRow(QStringList{QString::number(i)});
    kx::ui::ListBox* list = window->addControl(std::move(made));
    view->setDocument(list);

    struct Row {
        const char* what;
        QString key;
        bool handled;
        int index;
        int value;
    } rows[] = {
        {"End", QString(QChar(4)), true, 39, 26 * 40 - 284},
        {"down on the last row", QString(QChar(31)), false, 39, 26 * 40 - 284},
        {"Home", QString(QChar(1)), true, 0, 0},
        {"up on row 0", QString(QChar(30)), false, 0, 0},
        {"down", QString(QChar(31)), true, 1, 0},
        {"another key", QStringLiteral("a"), false, 1, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(view->handleKeyDown(*list, row.key), row.handled) << row.what;
        EXPECT_EQ(list->listIndex(), row.index) << row.what;
        EXPECT_EQ(view->vScrollbar()->value(), row.value) << row.what;
    }
    // Down to row 20 brings it to the middle: 20 × 26 + 13 − 150.
    list->setListIndex(19);
    EXPECT_TRUE(view->handleKeyDown(*list, QString(QChar(31))));
    EXPECT_EQ(view->vScrollbar()->value(), 20 * 26 + 13 - 150);
    EXPECT_FALSE(view->handleKeyDown(*doc, QString(QChar(31)))) << "not a list";

    list->DeleteAllRows();
    list->setListIndex(-1);
    EXPECT_FALSE(view->handleKeyDown(*list, QString(QChar(1)))) << "Home on an empty list";
    EXPECT_EQ(list->listIndex(), -1);
}

TEST_F(TWScrollViewWheelTest, CapturingKeysAttachesOnceAndIsRefusedByAListThatForwardsItsOwn)
{
    kxtest::LogCapture log;
    EXPECT_TRUE(view->captureKeyDownEvents());
    EXPECT_TRUE(doc->KeyDown.isAttached());
    EXPECT_TRUE(view->captureKeyDownEvents()) << "a second call attaches nothing more";
    view->setDocument(doc);
    EXPECT_FALSE(view->registeredKeyEvents);
    EXPECT_FALSE(doc->KeyDown.isAttached()) << "hosting again detaches it";

    ListBoxForScrollView* list = window->addControl(std::make_unique<ListBoxForScrollView>());
    view->setDocument(list);
    EXPECT_EQ(list->scrollview(), view);
    EXPECT_FALSE(view->captureKeyDownEvents());
    EXPECT_FALSE(view->registeredKeyEvents);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("TWScrollView.captureKeyDownEvents keydown event already handled by the control.")));
}

} // namespace
