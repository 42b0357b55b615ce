// Frames, locks and handles of controls in windows, group boxes, panels,
// canvases and embedded containers.
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/kernel/GuardedReference.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/windows/Window.h"
#include "tests/support/GuiFixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QVBoxLayout>

#include <functional>

namespace {

using kx::ui::Canvas;
using kx::ui::ContainerControl;
using kx::ui::Control;
using kx::ui::Window;

// A group box: children sit on the box itself, in window coordinates.
class GroupBox : public Control {
protected:
    // The base's childArea() is left as it is, so children are parented on the box's own widget.
    // Their stored frames still count from the window: a child at (60, 70) in a box at (50, 40)
    // has its widget at (10, 30).
    QWidget* createWidget(QWidget* parent) override { return new QGroupBox(QStringLiteral("Group"), parent); }
};

// A panel whose pages sit inside a frame: children go into the page, which
// lies 10 points right and 24 down from the panel's corner.
class Panel : public Control {
public:
    // Null until createWidget() has run. The frame is its Qt parent and deletes it, so this
    // pointer must not be used once the widget is gone.
    QWidget* page = nullptr;

protected:
    // Returns the outer frame, which the control treats as its widget, while the page inside it is
    // handed out by childArea(). Both are made here, so neither exists before the panel is placed.
    QWidget* createWidget(QWidget* parent) override
    {
        auto* frame = new QWidget(parent);
        page = new QWidget(frame);
        page->move(10, 24);
        return frame;
    }
    // Keeps the page inside its margins whenever the panel's size changes: 10 points at the left,
    // right and bottom and 24 at the top. A panel of 200×150 gets a page of 180×116.
    void frameChanged() override
    {
        // place() sets the panel's frame before the panel has a widget, when there is no page to
        // resize yet.
        if (page && widget())
            page->resize(widget()->width() - 20, widget()->height() - 34);
    }
    // Tells the base where child widgets go. The page's offset is then taken off as well as the
    // panel's corner: a child stored at (70, 80) in a panel at (50, 40) lands at (70 - 50 - 10, 80
    // - 40 - 24) = (10, 16) in the page.
    QWidget* childArea() const override { return page; }
};

// Children of a container count from its own corner, unlike those of the other parents here: with
// the container at (50, 40), a child frame of (10, 10) also puts the widget at (10, 10).
class Container : public ContainerControl {};

// The window owns both controls, since addControl() takes them by unique_ptr, so the two plain
// pointers are good just as long as the window is held. The parent is null when the child sits
// directly on the window.
struct Placed {
    std::shared_ptr<Window> window;
    Control* parent = nullptr;
    Control* child = nullptr;
};

enum class ParentKind { Window, GroupBox, Panel, Canvas, Container };

// A window of 400×300 with a parent control at (50, 40, 200, 150) and a child.
Placed place(ParentKind kind, QRect childFrame, std::array<bool, 4> locks)
{
    Placed placed;
    placed.window = std::make_shared<Window>();
    // The size comes before the controls because the locks are judged against it: a child at x 300
    // and 80 wide has 20 points to the right edge of 400, and a right lock keeps those 20.
    placed.window->setBounds(100, 100, 400, 300);
    std::unique_ptr<Control> parent;
    switch (kind) {
    // No parent control is made; the null pointer later sends the child straight to the window.
    case ParentKind::Window: break;
    case ParentKind::GroupBox: parent = std::make_unique<GroupBox>(); break;
    case ParentKind::Panel: parent = std::make_unique<Panel>(); break;
    case ParentKind::Canvas: parent = std::make_unique<Canvas>(); break;
    case ParentKind::Container: parent = std::make_unique<Container>(); break;
    }
    auto child = std::make_unique<Control>();
    // Frame and locks are set while the child is still loose, so placing it has to turn stored
    // values into widget geometry, which is what the rows check.
    child->setFrame(childFrame.x(), childFrame.y(), childFrame.width(), childFrame.height());
    child->setLocks(locks[0], locks[1], locks[2], locks[3]);
    if (parent) {
        parent->setFrame(50, 40, 200, 150);
        // Locked on all four sides, the parent grows with the window, from 200×150 to 240×180 when
        // the window gains 40×30. Without this the child's right and bottom locks would have
        // nothing to follow.
        parent->setLocks(true, true, true, true);
        placed.parent = placed.window->addControl(std::move(parent));
        placed.child = placed.parent->addControl(std::move(child));
    } else {
        placed.child = placed.window->addControl(std::move(child));
    }
    return placed;
}

class ControlLayoutTest : public kxtest::GuiTest {};

TEST_F(ControlLayoutTest, FramesAndLocksInEveryKindOfParent)
{
    struct Row {
        const char* what;
        ParentKind parent;
        QRect frame;                 // as set: window or container coordinates
        std::array<bool, 4> locks;   // left, top, right, bottom
        QRect widgetAt;              // the widget in its parent widget
        QRect afterGrowth;           // the stored frame once the window grew by 40×30
    };
    // On each axis, locks at both ends stretch the child, the far lock alone moves it, and the
    // near lock alone leaves it in place. In "group box, stretching" the box gains 40×30, so 50×20
    // becomes 90×50; in "panel, right lock" the width stays 50 and x goes from 70 to 110. The
    // widget's place is the stored frame less the parent's corner, and less the page offset in a
    // panel; a child left of its parent gets negative widget coordinates.
    const Row rows[] = {
        {"window, locked left and top", ParentKind::Window, {10, 20, 80, 22}, {true, true, false, false}, {10, 20, 80, 22}, {10, 20, 80, 22}},
        {"window, stretching", ParentKind::Window, {10, 20, 80, 22}, {true, true, true, true}, {10, 20, 80, 22}, {10, 20, 120, 52}},
        {"window, right and bottom", ParentKind::Window, {300, 250, 80, 22}, {false, false, true, true}, {300, 250, 80, 22}, {340, 280, 80, 22}},
        {"window, negative place", ParentKind::Window, {-5, -8, 30, 20}, {true, true, false, false}, {-5, -8, 30, 20}, {-5, -8, 30, 20}},
        {"group box: window coordinates", ParentKind::GroupBox, {60, 70, 50, 20}, {true, true, false, false}, {10, 30, 50, 20}, {60, 70, 50, 20}},
        {"group box, stretching", ParentKind::GroupBox, {60, 70, 50, 20}, {true, true, true, true}, {10, 30, 50, 20}, {60, 70, 90, 50}},
        {"group box, left of it", ParentKind::GroupBox, {20, 30, 50, 20}, {true, true, false, false}, {-30, -10, 50, 20}, {20, 30, 50, 20}},
        {"panel page offset", ParentKind::Panel, {70, 80, 50, 20}, {true, true, false, false}, {10, 16, 50, 20}, {70, 80, 50, 20}},
        {"panel, right lock", ParentKind::Panel, {70, 80, 50, 20}, {false, true, true, false}, {10, 16, 50, 20}, {110, 80, 50, 20}},
        {"canvas", ParentKind::Canvas, {60, 50, 40, 40}, {true, true, true, false}, {10, 10, 40, 40}, {60, 50, 80, 40}},
        {"container: its own coordinates", ParentKind::Container, {10, 10, 40, 40}, {true, true, false, true}, {10, 10, 40, 40}, {10, 10, 40, 70}},
        {"container, negative", ParentKind::Container, {-10, -4, 40, 40}, {false, false, true, true}, {-10, -4, 40, 40}, {30, 26, 40, 40}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new window for each row, so no growth or lock carries over from the row before.
        Placed placed = place(row.parent, row.frame, row.locks);
        // The geometry check below goes through this pointer, so a missing widget has to end the
        // test here.
        ASSERT_TRUE(placed.child->widget());
        EXPECT_EQ(placed.child->frame(), row.frame);
        EXPECT_EQ(placed.child->widget()->geometry(), row.widgetAt);
        // 40 wider and 30 higher than the design size. The stored frame itself follows the locks,
        // not just the widget.
        placed.window->setBounds(100, 100, 440, 330);
        EXPECT_EQ(placed.child->frame(), row.afterGrowth);
        // Growing back gives the design again.
        placed.window->setBounds(100, 100, 400, 300);
        // Resizing must not pile up errors: after growing and shrinking, the frame is exactly the
        // one first set.
        EXPECT_EQ(placed.child->frame(), row.frame);
    }
}

TEST_F(ControlLayoutTest, WholePointsCutTowardZero)
{
    auto window = std::make_shared<Window>();
    Control* control = window->addControl(std::make_unique<Control>());
    // Cutting toward zero differs from rounding down for negative values: -3.7 gives -3, not -4,
    // and -0.5 gives 0.
    const struct {
        double value;
        int stored;
    } rows[] = {{10.9, 10}, {-3.7, -3}, {0.5, 0}, {-0.5, 0}, {7.0, 7}};
    for (const auto& row : rows) {
        control->setLeft(row.value);
        control->setTop(row.value);
        EXPECT_EQ(control->left(), row.stored) << row.value;
        EXPECT_EQ(control->top(), row.stored) << row.value;
    }
    // Sizes are cut like positions; rounding to the nearest point would give 100.
    control->setWidth(99.99);
    EXPECT_EQ(control->width(), 99);
}

TEST_F(ControlLayoutTest, ChildrenMoveWithTheirParentAndLaterControlsLieOnTop)
{
    Placed placed = place(ParentKind::GroupBox, {60, 70, 50, 20}, {true, true, false, false});
    // A box within a box, so that a move has to pass through two levels to reach the grandchild.
    auto* inner = placed.parent->addControl(std::make_unique<GroupBox>());
    inner->setFrame(100, 100, 80, 60);
    Control* grandchild = inner->addControl(std::make_unique<Control>());
    grandchild->setFrame(110, 120, 10, 10);

    // Stored frames count from the window at any depth, so moving the box must rewrite those of
    // its children and grandchildren too. The box goes from (50, 40) to (80, 30), which adds (30,
    // -10) to each: the grandchild's (110, 120) becomes (140, 110).
    placed.parent->setLeft(80);   // 30 to the right
    placed.parent->setTop(30);    // 10 up
    EXPECT_EQ(placed.child->frame(), QRect(90, 60, 50, 20));
    EXPECT_EQ(inner->frame().topLeft(), QPoint(130, 90));
    EXPECT_EQ(grandchild->frame().topLeft(), QPoint(140, 110));
    // Checks the real widgets against the stored numbers. Each is placed within its parent widget,
    // and the offsets add up: 80 + 50 + 10 = 140 across and 30 + 60 + 20 = 110 down.
    EXPECT_EQ(grandchild->widget()->mapTo(placed.window->contentWidget(), QPoint(0, 0)), QPoint(140, 110));

    // A frame given relative to the parent (as some design tables are written).
    auto relative = std::make_unique<Control>();
    relative->setFrame(5, 6, 10, 10);
    // The second argument says that the frame counts from the parent's corner. The box is at (80,
    // 30) by now, so (5, 6) is stored as (85, 36) and reads like any other frame from then on.
    Control* placedRelative = placed.parent->addControl(std::move(relative), true);
    EXPECT_EQ(placedRelative->frame().topLeft(), QPoint(85, 36));

    // Stacking: the one made last is above its earlier siblings.
    const QObjectList& order = placed.parent->widget()->children();
    // Qt keeps sibling widgets in stacking order with the topmost last, so a higher index means
    // lying above.
    EXPECT_GT(order.indexOf(placedRelative->widget()), order.indexOf(placed.child->widget()));
}

TEST_F(ControlLayoutTest, StoredFrameKeepsWhatWasSetWhileTheWidgetIsMovedElsewhere)
{
    auto window = std::make_shared<Window>();
    Control* control = window->addControl(std::make_unique<Control>());
    control->setFrame(10, 10, 50, 20);
    // An animation moves the widget, not the stored values.
    control->widget()->setGeometry(200, 150, 10, 10);
    // frame() answers from the stored values and not from the widget's geometry, so layout can go
    // on from the design while the widget is elsewhere.
    EXPECT_EQ(control->frame(), QRect(10, 10, 50, 20));
}

TEST_F(ControlLayoutTest, ParentChangesAtRunTime)
{
    auto window = std::make_shared<Window>();
    window->setBounds(0, 0, 400, 300);
    auto* box = window->addControl(std::make_unique<GroupBox>());
    box->setFrame(100, 100, 200, 100);
    Control* control = window->addControl(std::make_unique<Control>());
    control->setFrame(150, 120, 20, 20);
    // Shown before any parent changes, because Qt hides a widget when it gets a new parent; the
    // visibility check at the end needs a window that was already on screen.
    window->Show();

    // The stored frame stays (150, 120) and the widget is placed anew within the box at (100,
    // 100), hence (50, 20).
    control->setParent(box);
    EXPECT_EQ(control->parent(), box);
    EXPECT_EQ(control->widget()->parentWidget(), box->widget());
    EXPECT_EQ(control->widget()->geometry().topLeft(), QPoint(50, 20)) << "the stored frame is kept in window coordinates";
    // The control has left the window's own list, which now holds just the box.
    EXPECT_EQ(window->controls().size(), 1u);
    // The control now belongs to the box and moves with it: 10 to the right takes it from 150 to
    // 160.
    box->setLeft(110);
    EXPECT_EQ(control->left(), 160);

    // Back on the window there is no parent control, so parent() is null, and the widget's place
    // equals the stored frame again.
    control->setParent(window.get());
    EXPECT_EQ(control->parent(), nullptr);
    EXPECT_EQ(control->widget()->parentWidget(), window->contentWidget());
    EXPECT_EQ(control->widget()->geometry().topLeft(), QPoint(160, 120));
    EXPECT_TRUE(control->widget()->isVisible());
}

TEST_F(ControlLayoutTest, HandlesAreRegisteredWhenPlacedAndGoneWhenClosed)
{
    auto window = std::make_shared<Window>();
    auto loose = std::make_unique<Canvas>();
    EXPECT_EQ(loose->handle(), 0u) << "no handle until placed";
    Canvas* canvas = window->addControl(std::move(loose));
    auto* container = new Container;
    container->EmbedWithin(*window, 0, 0, 50, 50);
    // The container is already in the window, so the label is placed, and has a handle, as soon as
    // it is added.
    Control* inside = container->addControl(std::make_unique<kx::ui::Label>());

    const kx::ns::Class* canvasClass = kx::ns::NativeHandles::classOf(canvas->handle());
    ASSERT_TRUE(canvasClass);
    EXPECT_EQ(canvasClass->name(), QStringLiteral("RDOCanvasView"));
    // A container answers with the same class name as a canvas.
    EXPECT_EQ(kx::ns::NativeHandles::classOf(container->handle())->name(), QStringLiteral("RDOCanvasView"));
    EXPECT_TRUE(kx::ns::NativeHandles::classOf(inside->handle()));
    EXPECT_EQ(kx::ns::NativeHandles::classOf(window->handle())->name(), QStringLiteral("RDOWindow"));
    EXPECT_EQ(kx::ns::NativeHandles::classOf(window->controllerHandle())->name(), QStringLiteral("RDOWindowController"));
    // These classes are looked up by name alone; the test places no control for them, so the names
    // must be known without one.
    EXPECT_TRUE(kx::ns::Class::named(QStringLiteral("RDOScroller")));
    EXPECT_TRUE(kx::ns::Class::named(QStringLiteral("RDOToolbarDelegate")));
    EXPECT_TRUE(kx::ns::Class::named(QStringLiteral("RDOTextView")));
    EXPECT_TRUE(kx::ns::Class::named(QStringLiteral("RDOScrollView")));

    // Copied before closing, since a closed control's handle() reads 0 and the old numbers could
    // no longer be looked up.
    const kx::ns::Handle canvasHandle = canvas->handle(), insideHandle = inside->handle(), windowHandle = window->handle();
    window->Show();
    ASSERT_TRUE(window->Close());
    EXPECT_FALSE(kx::ns::NativeHandles::classOf(canvasHandle));
    EXPECT_FALSE(kx::ns::NativeHandles::classOf(insideHandle));
    EXPECT_FALSE(kx::ns::NativeHandles::classOf(windowHandle));
    // The canvas object can still be asked after the close; it has just given up its handle.
    EXPECT_EQ(canvas->handle(), 0u);
}

TEST_F(ControlLayoutTest, GuardedReferencesReadNilOnceTheObjectIsGone)
{
    auto window = std::make_shared<Window>();
    auto* label = window->addControl(std::make_unique<kx::ui::Label>());
    // The variants refer to the objects without keeping them alive, which the checks after Close()
    // and reset() depend on.
    const kx::Variant windowValue = kx::ui::toVariant(*window);
    const kx::Variant labelValue = kx::ui::toVariant(*label);
    EXPECT_EQ(kx::ui::windowFrom(windowValue), window.get());
    EXPECT_EQ(kx::ui::controlFrom(labelValue), label);
    EXPECT_FALSE(labelValue.isNil());

    label->Close();
    QApplication::processEvents(); // the window lets go of the closed control from the loop
    EXPECT_TRUE(labelValue.isNil());
    EXPECT_EQ(kx::ui::controlFrom(labelValue), nullptr);
    // The kind changes as well, so code that looks at kind() sees an ordinary nil and not a dead
    // reference.
    EXPECT_EQ(labelValue.kind(), kx::Variant::Nil);
    // This drops the last shared pointer to the window. Were the variant holding one too, it would
    // not turn nil.
    window.reset();
    EXPECT_TRUE(windowValue.isNil());
    EXPECT_FALSE(windowValue.toBool());
}

TEST_F(ControlLayoutTest, ControlSetMembersCopyTheDesignAndHandlersOfMemberZero)
{
    auto window = std::make_shared<Window>();
    auto first = std::make_unique<kx::ui::Label>();
    first->setName(QStringLiteral("row"));
    first->setIndex(0);
    // Text is stored with its ampersands doubled, and the copy must carry it in that form; halving
    // them is left to displayText().
    first->setText(QStringLiteral("A && B"));
    first->setFrame(10, 10, 100, 20);
    first->setLocks(true, true, true, false);
    auto* member0 = window->addControl(std::move(first));
    auto gap = std::make_unique<kx::ui::Label>();
    gap->setName(QStringLiteral("row"));
    gap->setIndex(3);   // sets may have gaps
    window->addControl(std::move(gap));

    QList<int> pressedBy;
    // Attached before newMember(), so the new member has a handler to copy. The sender it is given
    // must be the member that was pressed, not member 0.
    member0->MouseDown.attach([&](Control& sender, int, int) {
        pressedBy << sender.index();
        return true;
    });
    auto* made = dynamic_cast<kx::ui::Label*>(member0->newMember());
    ASSERT_TRUE(made);
    // The new index is one past the highest in the set, 3 + 1 = 4; the free places 1 and 2 are not
    // filled.
    EXPECT_EQ(made->index(), 4);
    EXPECT_EQ(made->name(), QStringLiteral("row"));
    EXPECT_EQ(made->text(), QStringLiteral("A && B"));
    EXPECT_EQ(made->frame(), member0->frame());
    EXPECT_TRUE(made->lockRight());
    // Control names are matched without regard to case: "ROW" finds the set named "row".
    EXPECT_EQ(window->findControl(QStringLiteral("ROW"), 4), made);
    made->Event_MouseDown(1, 1);
    member0->Event_MouseDown(1, 1);
    // Each press ran the handler once, with the pressed member as its sender: the copy first, then
    // member 0.
    EXPECT_EQ(pressedBy, (QList<int>{4, 0}));
    EXPECT_THROW(Control().newMember(), kx::RuntimeException) << "a class without makeEmpty cannot make members";
}

TEST_F(ControlLayoutTest, LabelShowsDoubledAmpersandsOnce)
{
    EXPECT_EQ(kx::ui::Label::displayText(QStringLiteral("Save && Quit")), QStringLiteral("Save & Quit"));
    EXPECT_EQ(kx::ui::Label::displayText(QStringLiteral("A & B")), QStringLiteral("A & B"));
    // Pairs are taken from left to right and the result is not looked at again; repeating the
    // replacement would leave a single ampersand.
    EXPECT_EQ(kx::ui::Label::displayText(QStringLiteral("&&&&")), QStringLiteral("&&"));
    // A carriage return followed by a line feed counts as one line end, so "b\r\nc" gets no empty
    // line in between.
    EXPECT_EQ(kx::ui::Label::displayText(QStringLiteral("a\rb\r\nc\nd")), QStringLiteral("a\nb\nc\nd"));
}

} // namespace
