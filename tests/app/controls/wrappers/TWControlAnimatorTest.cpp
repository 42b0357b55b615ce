// The control animator on the manual clock: the shared animator and how it
// was obtained, a change shown at its old value on return and animated from
// 1 ms later over the duration, unchanged views and snapshots replaced by a
// second registration, two transactions started in one pass in order, the
// Option key's slow motion, the "no-id: " identifier, each group's own
// completion, views that go before their animation starts, animation off,
// and the log lines.
#include "app/controls/wrappers/TWControlAnimator.h"

#include "app/core/kit/AnimationPreferences.h"
#include "tests/app/core/appkit/LogCapture.h"
#include "tests/support/GuiFixture.h"

#include "platform/core/Clock.h"
#include "platform/core/ManualClock.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AnimationContext.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using kx::ui::appkit::AnimationContext;

// Drives the control animator on a manual clock, so that a change can be checked before, during
// and after its animation. Typically a test registers views with an animator, changes them and
// lets the animator's scope end, which queues a group; the next clock step starts that group and
// later steps finish it. The defaults and the queued and running counts are static, so one test's
// leftovers would reach the next. SetUp therefore sets the defaults again, and TearDown expects
// the counts to be back at zero.
class TWControlAnimatorTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        // The midpoint and end checks below are worked out for a linear curve over 0.3 s. Some
        // tests change the curve or turn the log on and don't put them back, so these lines must
        // run before each test.
        TWControlAnimator::defaultTimingFunction = QStringLiteral("linear");
        TWControlAnimator::defaultAnimationDuration = 0.3;
        TWControlAnimator::debugAnimations = false;
        m_window = std::make_shared<kx::ui::Window>();
        m_window->setBounds(100, 100, 400, 300);
        m_window->Show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The animators are the process's: a group left running would end
        // in the next test, on its clock and in its log.
        EXPECT_EQ(TWControlAnimator::queuedCount(), 0);
        EXPECT_EQ(TWControlAnimator::runningCount(), 0);
        EXPECT_EQ(AnimationContext::runningCount(), 0);
        // A scripted Option key still held here would make the next test's animations ten times
        // longer.
        kx::ui::InputState::resetScript();
        if (m_window->isOpen())
            m_window->Close();
        m_window.reset();
        GuiTest::TearDown();
    }

    // The window takes ownership, so the returned pointer is good only while the canvas lives. The
    // frame is set before the canvas is added, which gives later registrations a starting place to
    // record.
    kx::ui::Canvas* addCanvas(int left, int top, int width = 100, int height = 40)
    {
        auto canvas = std::make_unique<kx::ui::Canvas>();
        canvas->setFrame(left, top, width, height);
        return m_window->addControl(std::move(canvas));
    }
    // Runs the clock in frame-sized steps.
    void run(int milliseconds) { clock.advanceMilliseconds(milliseconds); }

    // Declared before m_window and so destroyed after it. A test that makes a second ManualClock
    // has to install this one again before calling run().
    kx::ManualClock clock;
    std::shared_ptr<kx::ui::Window> m_window;
};

TEST_F(TWControlAnimatorTest, CurrentAnimatorIsSharedWhileHeldAndNewAfterwards)
{
    // A weak pointer watches the animator without holding it, so expired() below shows that
    // nothing else, the class itself included, keeps the shared one alive.
    std::weak_ptr<TWControlAnimator> first;
    {
        auto outer = TWControlAnimator::currentAnimator();
        EXPECT_EQ(outer->debugInfo, "createdFromCurrentAnimator");
        EXPECT_EQ(outer->identifier, "TWControlAnimator.currentAnimator.Get");
        auto inner = TWControlAnimator::currentAnimator();
        EXPECT_EQ(inner, outer);
        // The second call rewrites debugInfo on the same object, so the new text is seen through
        // the first pointer too.
        EXPECT_EQ(outer->debugInfo, "sharedFromCurrentAnimator");
        first = outer;
    }
    EXPECT_TRUE(first.expired());
    auto next = TWControlAnimator::currentAnimator();
    EXPECT_EQ(next->debugInfo, "createdFromCurrentAnimator");
    // A private animator is not the shared one.
    auto own = std::make_shared<TWControlAnimator>(QStringLiteral("Test.own"));
    // The variable next still holds the shared animator, so this call returns that one and not a
    // fresh object that would differ from own in any case.
    EXPECT_NE(TWControlAnimator::currentAnimator(), own);
}

TEST_F(TWControlAnimatorTest, AWidthChangeShowsTheOldFrameOnReturnAndAnimatesFromOneMillisecondLater)
{
    kx::ui::Canvas* canvas = addCanvas(20, 30);
    QWidget* widget = canvas->widget();
    {
        auto animator = TWControlAnimator::currentAnimator();
        // Registration takes the snapshot that the end of the transaction compares with, so it has
        // to come before the change. The 0 forces no property to take part.
        animator->register_(canvas, 0);
        canvas->setWidth(300);
        EXPECT_EQ(widget->width(), 300); // the change is made at once ...
        // The parent repaints once, when the transaction ends.
        EXPECT_FALSE(widget->parentWidget()->updatesEnabled());
    }
    EXPECT_TRUE(widget->parentWidget()->updatesEnabled());
    // ... and undone when the transaction ends; the stored value stays.
    EXPECT_EQ(widget->width(), 100);
    EXPECT_EQ(canvas->width(), 300);
    EXPECT_EQ(TWControlAnimator::queuedCount(), 1);
    // Queued is not yet animating: the view sits at its old frame until the clock moves.
    EXPECT_FALSE(AnimationContext::isAnimating(widget, AnimationContext::Property::Frame));

    run(1);
    EXPECT_EQ(TWControlAnimator::queuedCount(), 0);
    EXPECT_EQ(TWControlAnimator::runningCount(), 1);
    EXPECT_TRUE(AnimationContext::isAnimating(widget, AnimationContext::Property::Frame));
    run(150); // halfway through 0.3 s on a linear curve
    // 100 + (300 - 100) * 150 / 300 = 200. The width grows by about 0.67 points a millisecond, so
    // the tolerance of 12 allows about 18 ms, roughly one frame.
    EXPECT_NEAR(widget->width(), 200, 12);
    EXPECT_EQ(widget->x(), 20);
    // 1 + 150 + 170 = 321 ms in all, past the end at about 301 ms.
    run(170);
    EXPECT_EQ(widget->geometry(), QRect(20, 30, 300, 40));
    EXPECT_EQ(TWControlAnimator::runningCount(), 0);
    EXPECT_EQ(canvas->width(), 300);
}

TEST_F(TWControlAnimatorTest, AlphaAndForcedBoundsTakePartButUnforcedBoundsDoNot)
{
    kx::ui::Canvas* faded = addCanvas(10, 10);
    kx::ui::Canvas* scrolled = addCanvas(10, 60);
    kx::ui::Canvas* forced = addCanvas(10, 110);
    const auto handle = [](kx::ui::Control* control) { return control->handle(); };
    {
        // An animator on the stack is a transaction of its own: it ends at the closing brace,
        // where the old values are put back and the group is queued.
        TWControlAnimator animator(QStringLiteral("Test.alpha"));
        animator.register_(faded, 0);
        animator.registerNSView(handle(scrolled), 0);
        animator.registerNSView(handle(forced), TWControlAnimator::kBoundsMask);
        kx::ui::appkit::setViewAlpha(faded->widget(), 0.0);
        kx::ui::appkit::setViewBounds(scrolled->widget(), QRectF(0, 25, 100, 40));
        kx::ui::appkit::setViewBounds(forced->widget(), QRectF(0, 25, 100, 40));
    }
    EXPECT_EQ(kx::ui::appkit::viewAlpha(faded->widget()), 1.0);
    // A change of bounds alone animates only when the registration forced it.
    EXPECT_EQ(kx::ui::appkit::viewBounds(scrolled->widget()).y(), 25);
    // The forced view is back at its old origin of 0, while the unforced one above has already
    // jumped to 25.
    EXPECT_EQ(kx::ui::appkit::viewBounds(forced->widget()).y(), 0);
    run(1);
    EXPECT_TRUE(AnimationContext::isAnimating(faded->widget(), AnimationContext::Property::Alpha));
    EXPECT_TRUE(AnimationContext::isAnimating(forced->widget(), AnimationContext::Property::Bounds));
    EXPECT_FALSE(AnimationContext::isAnimating(scrolled->widget(), AnimationContext::Property::Bounds));
    run(400);
    EXPECT_EQ(kx::ui::appkit::viewAlpha(faded->widget()), 0.0);
    EXPECT_EQ(kx::ui::appkit::viewBounds(forced->widget()).y(), 25);
}

TEST_F(TWControlAnimatorTest, MoveAndResizeRegisterBeforeTheyChangeAndContainersAnimateToo)
{
    kx::ui::Canvas* canvas = addCanvas(10, 10);
    auto embedded = std::make_unique<kx::ui::ContainerControl>();
    embedded->setFrame(10, 100, 120, 50);
    kx::ui::ContainerControl* container = m_window->addControl(std::move(embedded));
    {
        TWControlAnimator animator(QStringLiteral("Test.move"));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // These helpers register the canvas themselves before they change it, so no register_ call
        // is needed for it here.
        animator.moveRectControl(canvas, 50, 60);
        animator.resizeRectControl(canvas, 30, 20);
        animator.moveRectControl(nullptr, 1, 1);
#pragma GCC diagnostic pop
        animator.register_(container, 0);
        container->setWidth(200);
        // The canvas was registered twice and the container once, but the count goes by view. The
        // null control added nothing.
        EXPECT_EQ(animator.registeredCount(), 2);
    }
    EXPECT_EQ(canvas->frame(), QRect(50, 60, 30, 20));
    // The resize registered again after the move: only the resize animates.
    EXPECT_EQ(canvas->widget()->geometry(), QRect(50, 60, 100, 40));
    EXPECT_EQ(container->widget()->width(), 120);
    run(1);
    run(400);
    EXPECT_EQ(canvas->widget()->geometry(), QRect(50, 60, 30, 20));
    EXPECT_EQ(container->widget()->width(), 200);
}

TEST_F(TWControlAnimatorTest, UnchangedViewsAndReplacedSnapshotsQueueNothing)
{
    kxtest::LogCapture log;
    TWControlAnimator::debugAnimations = true;
    kx::ui::Canvas* still = addCanvas(10, 10);
    kx::ui::Canvas* twice = addCanvas(10, 60);
    {
        TWControlAnimator animator(QStringLiteral("Test.nothing"));
        animator.register_(still, 0);
        animator.register_(twice, 0);
        twice->setLeft(200);
        // The second registration's state replaces the first: the move made
        // in between is where the view starts from, so it does not animate.
        animator.register_(twice, 0);
        EXPECT_EQ(animator.registeredCount(), 2);
        // Nil controls, unplaced controls and a handle of 0 are ignored.
        animator.register_(static_cast<kx::ui::Control*>(nullptr), 0);
        // A bare nullptr would fit both pointer overloads, so the casts choose which one is
        // tested.
        animator.register_(static_cast<kx::ui::ContainerControl*>(nullptr), 0);
        // Declared after the animator and so destroyed before it: a pointer to this canvas kept by
        // the animator would dangle when the transaction ends.
        kx::ui::Canvas unplaced;
        animator.register_(&unplaced, 0);
        animator.registerNSView(0, 0);
        EXPECT_EQ(animator.registeredCount(), 2);
    }
    EXPECT_EQ(twice->widget()->x(), 200);
    EXPECT_EQ(TWControlAnimator::queuedCount(), 0);
    // One line stands for the whole transaction, however many unchanged views it held, and it is
    // written when the transaction ends, before the clock moves.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("TWControlAnimator.skip \"Test.nothing\" animation as no items changed")});
    run(50);
    EXPECT_EQ(AnimationContext::runningCount(), 0);
}

TEST_F(TWControlAnimatorTest, TwoTransactionsStartInOnePassInTheOrderTheyEnded)
{
    kxtest::LogCapture log;
    TWControlAnimator::debugAnimations = true;
    kx::ui::Canvas* a = addCanvas(10, 10);
    kx::ui::Canvas* b = addCanvas(10, 60);
    kx::ui::Canvas* c = addCanvas(10, 110);
    {
        // The outer transaction begins first but ends last. The inner one is therefore queued
        // ahead of it, and the start lines below follow that order.
        TWControlAnimator second(QStringLiteral("Test.second"));
        second.register_(b, 0);
        b->setLeft(150);
        {
            TWControlAnimator first(QStringLiteral("Test.first"));
            // Sets the curve of this animator alone; the outer one stays on the linear default, as
            // its start line shows.
            first.setTimingFunction(QStringLiteral("easeOut"));
            first.register_(a, 0);
            first.register_(c, 0);
            a->setTop(20);
            c->setWidth(50);
        }
    }
    EXPECT_EQ(TWControlAnimator::queuedCount(), 2);
    EXPECT_TRUE(log.lines().isEmpty());
    run(1);
    EXPECT_EQ(log.lines(), (QStringList{
                               QStringLiteral("TWControlAnimator.start \"Test.first\" easeOut 2 items"),
                               QStringLiteral("TWControlAnimator.start \"Test.second\" linear 1 items"),
                           }));
    EXPECT_EQ(TWControlAnimator::runningCount(), 2);
    run(400);
    // Skips the two start lines. Both groups run for the default 0.3 s from the same step, so they
    // end in the order they started.
    EXPECT_EQ(log.lines().mid(2), (QStringList{
                                      QStringLiteral("TWControlAnimator.ended \"Test.first\"."),
                                      QStringLiteral("TWControlAnimator.ended \"Test.second\"."),
                                  }));
    EXPECT_EQ(a->widget()->y(), 20);
    EXPECT_EQ(b->widget()->x(), 150);
    EXPECT_EQ(c->widget()->width(), 50);
}

TEST_F(TWControlAnimatorTest, HoldingOptionMakesTheDurationTenTimesLonger)
{
    kx::ui::Canvas* canvas = addCanvas(10, 10);
    // The key has to be down before the animator is made, since its duration is already 0.3 * 10 =
    // 3.0 s when first read.
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    {
        TWControlAnimator animator(QStringLiteral("Test.slow"));
        EXPECT_DOUBLE_EQ(animator.duration(), 3.0);
        animator.register_(canvas, 0);
        canvas->setLeft(110);
    }
    // Releasing the key before the animation starts doesn't shorten it: the halfway check below
    // still counts on 3 s.
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    run(1);
    run(1500);
    // 10 + (110 - 10) * 1500 / 3000 = 60. At this pace 3 points are 90 ms.
    EXPECT_NEAR(canvas->widget()->x(), 60, 3);
    run(1600);
    EXPECT_EQ(canvas->widget()->x(), 110);

    // Set while Option is up: as given.
    TWControlAnimator animator(QStringLiteral("Test.fast"));
    animator.setDuration(0.5);
    EXPECT_DOUBLE_EQ(animator.duration(), 0.5);
}

TEST_F(TWControlAnimatorTest, ABlankIdentifierBecomesNoIdAndTheTickCount)
{
    kxtest::LogCapture log;
    TWControlAnimator::debugAnimations = true;
    kx::ui::Canvas* canvas = addCanvas(10, 10);
    run(5000); // 300 ticks
    // The clock stands still until both transactions have ended, so one reading serves for both
    // identifiers.
    const QString ticks = QString::number(qint64(kx::Clock::current().ticks()));
    {
        TWControlAnimator animator(QStringLiteral(" \t"));
        animator.register_(canvas, 0);
    }
    {
        // Braces are needed here: with round brackets the line would declare a function instead of
        // an animator.
        TWControlAnimator animator{QString()};
        animator.register_(canvas, 0);
        canvas->setHeight(80);
    }
    run(1);
    // Stops the test here if a line is missing, since the checks below index into the list. The
    // skip line dates from the end of its transaction, the start line from the clock step.
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines()[0], "TWControlAnimator.skip \"no-id: " + ticks + "\" animation as no items changed");
    EXPECT_EQ(log.lines()[1], "TWControlAnimator.start \"no-id: " + ticks + "\" linear 1 items");
    run(400);   // ended before the next test
}

TEST_F(TWControlAnimatorTest, EachGroupCallsItsOwnCompletionWhenItsAnimationEnds)
{
    kxtest::LogCapture log;
    TWControlAnimator::debugAnimations = true;
    kx::ui::Canvas* slow = addCanvas(10, 10);
    kx::ui::Canvas* quick = addCanvas(10, 60);
    QStringList done;
    {
        TWControlAnimator animator(QStringLiteral("Test.slow"));
        animator.setDuration(1.0);
        // The handler runs from a later run(), long after this scope has closed, so what it
        // captures by reference must outlive the animation. That is why done is declared outside.
        animator.completionHandler = [&] { done << QStringLiteral("slow"); };
        animator.register_(slow, 0);
        slow->setLeft(200);
    }
    run(1);
    {
        TWControlAnimator animator(QStringLiteral("Test.quick"));
        animator.setDuration(0.2);
        animator.completionHandler = [&] { done << QStringLiteral("quick"); };
        animator.register_(quick, 0);
        quick->setLeft(200);
    }
    run(1);
    log.clear();
    // The later, shorter group ends first and runs its own handler; the
    // first group is still moving.
    run(250);
    EXPECT_EQ(done, QStringList{QStringLiteral("quick")});
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("TWControlAnimator.ended \"Test.quick\".")});
    EXPECT_EQ(quick->widget()->x(), 200);
    // About 252 of 1000 ms have passed, so the view is near 10 + 190 * 0.252, or 58.
    EXPECT_LT(slow->widget()->x(), 200);
    EXPECT_EQ(TWControlAnimator::runningCount(), 1);
    run(800);
    EXPECT_EQ(done, (QStringList{QStringLiteral("quick"), QStringLiteral("slow")}));
    EXPECT_EQ(slow->widget()->x(), 200);
    EXPECT_EQ(TWControlAnimator::runningCount(), 0);
}

TEST_F(TWControlAnimatorTest, AViewThatGoesBeforeItsAnimationStartsIsSkipped)
{
    kx::ui::Canvas* going = addCanvas(10, 10);
    kx::ui::Canvas* staying = addCanvas(10, 60);
    int completions = 0;
    {
        TWControlAnimator animator(QStringLiteral("Test.gone"));
        animator.completionHandler = [&] { ++completions; };
        animator.register_(going, 0);
        animator.register_(staying, 0);
        going->setLeft(90);
        staying->setLeft(90);
    }
    QPointer<QWidget> goingWidget = going->widget();
    going->Close();
    // Closing leaves the widget to a deferred delete. Delivering that event now makes sure the
    // widget is gone before the clock starts the group.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(goingWidget.isNull());
    run(1);
    run(400);
    EXPECT_EQ(staying->widget()->x(), 90);
    // The missing view neither holds back the completion nor causes a second one: it is called
    // once for the group.
    EXPECT_EQ(completions, 1);
}

TEST_F(TWControlAnimatorTest, AGroupQueuedOnAClockThatWentStartsWithTheNextOne)
{
    kx::ui::Canvas* first = addCanvas(10, 10);
    kx::ui::Canvas* second = addCanvas(10, 60);
    {
        // Declared before the animator, so this clock still lives when the transaction ends and
        // queues its group, and goes right after.
        kx::ManualClock gone;
        // Puts this clock 5 s ahead of the fixture's, which is still at its start. A group that
        // waited for a time read from this clock would not begin within the 401 ms run below.
        gone.advanceSeconds(5);
        TWControlAnimator animator(QStringLiteral("Test.gone"));
        animator.register_(first, 0);
        first->setLeft(90);
    }
    EXPECT_EQ(TWControlAnimator::queuedCount(), 1);
    kx::Clock::install(&clock);
    {
        TWControlAnimator animator(QStringLiteral("Test.next"));
        animator.register_(second, 0);
        second->setLeft(90);
    }
    run(1);
    EXPECT_EQ(TWControlAnimator::queuedCount(), 0);
    run(400);
    EXPECT_EQ(first->widget()->x(), 90);
    EXPECT_EQ(second->widget()->x(), 90);
}

TEST_F(TWControlAnimatorTest, WithAnimationOffTheViewsKeepTheCallersValues)
{
    // The switch holds for the whole application. It is turned on again inside the second
    // transaction, which later tests depend on.
    Tarnkit::animationDisabledForApplication(true);
    kx::ui::Canvas* canvas = addCanvas(10, 10);
    const int depth = AnimationContext::groupDepth();
    int completions = 0;
    {
        TWControlAnimator animator(QStringLiteral("Test.off"));
        EXPECT_EQ(AnimationContext::groupDepth(), depth); // no context group opened
        animator.completionHandler = [&] { ++completions; };
        animator.register_(canvas, 0);
        canvas->setWidth(250);
    }
    EXPECT_EQ(canvas->widget()->width(), 250);
    EXPECT_EQ(TWControlAnimator::queuedCount(), 0);
    run(400);
    // With no group queued there is no animation to end, so the handler isn't called at all.
    EXPECT_EQ(completions, 0);

    // Off when the transaction began, on at its end: no group to close, but
    // the change still animates through a queued group.
    {
        TWControlAnimator animator(QStringLiteral("Test.onAtEnd"));
        animator.register_(canvas, 0);
        canvas->setWidth(150);
        // Runs before the animator's destructor, so the transaction begins with animation off and
        // ends with it on.
        Tarnkit::animationDisabledForApplication(false);
    }
    // A close without a matching open would leave the depth out of step for whatever opens a group
    // next.
    EXPECT_EQ(AnimationContext::groupDepth(), depth);
    EXPECT_EQ(canvas->widget()->width(), 250);
    run(400);
    EXPECT_EQ(canvas->widget()->width(), 150);
}

TEST_F(TWControlAnimatorTest, TheEaseOutBackCurveRunsPastItsEndAndSettles)
{
    TWControlAnimator::defaultTimingFunction = QStringLiteral("twanimationtimingeaseoutback");
    kx::ui::Canvas* canvas = addCanvas(0, 10);
    {
        auto animator = TWControlAnimator::currentAnimator();
        EXPECT_EQ(animator->timingFunction(), "twanimationtimingeaseoutback");
        animator->setDuration(1.0);
        animator->register_(canvas, 0);
        canvas->setLeft(100);
    }
    run(1);
    int furthest = 0;
    // 70 steps of 16 ms make 1120 ms, enough for the 1 s animation. The position is read after
    // each step because the overshoot shows only on the way, never in the final value.
    for (int i = 0; i < 70; ++i) {
        run(16);
        furthest = std::max(furthest, canvas->widget()->x());
    }
    EXPECT_GT(furthest, 100);
    EXPECT_EQ(canvas->widget()->x(), 100);
}

} // namespace
