// The input state: native events made from Qt's input events as they are
// delivered (types, modifier bits, clicks, scroll phases), the scroll
// look-ahead, event monitors, and the keys and buttons scripted by tests.
#include "platform/ui/kernel/InputState.h"

#include "platform/core/EventBoundary.h"

#include "tests/support/GuiFixture.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <stdexcept>
#include <vector>

using kx::ui::InputState;
using kx::ui::NativeEvent;

namespace {

// A widget that notes the current native event inside each handler.
class Probe : public QWidget {
public:
    using QWidget::QWidget;
    // Keeps references, so tests can look at events after delivery and compare them by identity.
    // An entry may be null if no native event was current, which is why the wheel test asserts on
    // it.
    std::vector<kx::ns::Ref<NativeEvent>> seen;
    // When false, mouse events are ignored, and Qt then offers them to the parent widget. Key and
    // wheel events are accepted regardless, so they stop at the child.
    bool acceptMouse = true;

protected:
    void note(QEvent* event, bool accept)
    {
        // Must be read inside the handler: the point is which native event is current while Qt
        // delivers this one.
        seen.push_back(InputState::currentEvent());
        event->setAccepted(accept);
    }
    void mousePressEvent(QMouseEvent* e) override { note(e, acceptMouse); }
    void mouseReleaseEvent(QMouseEvent* e) override { note(e, acceptMouse); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { note(e, acceptMouse); }
    void mouseMoveEvent(QMouseEvent* e) override { note(e, acceptMouse); }
    void keyPressEvent(QKeyEvent* e) override { note(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { note(e, true); }
    void wheelEvent(QWheelEvent* e) override { note(e, true); }
};

class InputStateTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        InputState::install();
        // The input state is reached through static functions and outlives a single test, so
        // scripted keys, buttons and events are cleared both here and in TearDown.
        InputState::resetScript();
        m_window.setGeometry(100, 80, 400, 300);
        // The window is the parent and deletes the child, so m_child is a plain pointer with
        // nothing to free.
        m_child = new Probe(&m_window);
        m_child->setGeometry(30, 40, 200, 100);
        m_child->setFocusPolicy(Qt::StrongFocus);
        // Without tracking, Qt sends a widget its real mouse moves only while a button is held.
        m_child->setMouseTracking(true);
        m_window.show();
        m_child->setFocus();
        // Showing and focusing can themselves cause input events. They are delivered here and then
        // dropped from both lists, so each test starts with empty ones.
        QApplication::processEvents();
        m_child->seen.clear();
        m_window.seen.clear();
    }
    void TearDown() override
    {
        InputState::resetScript();
        GuiTest::TearDown();
    }

    kx::ns::Ref<NativeEvent> last() const
    {
        return m_child->seen.empty() ? nullptr : m_child->seen.back();
    }

    // sendEvent delivers at once, so what the child noted is ready when this returns. The global
    // position is worked out from the local one to keep the two consistent.
    void wheel(QPoint pixel, QPoint angle, Qt::ScrollPhase phase)
    {
        const QPointF local(10, 10);
        QWheelEvent event(local, m_child->mapToGlobal(local), pixel, angle, Qt::NoButton, Qt::NoModifier, phase, false);
        QApplication::sendEvent(m_child, &event);
    }

    Probe m_window;
    Probe* m_child = nullptr;
};

// One wheel event: the first three fields are what Qt is given, the rest what the native event
// must say. In the tables, 1, 4 and 8 stand for began, changed and ended in both phase columns,
// and 0 for no phase.
struct WheelStep {
    QPoint pixel;
    QPoint angle;
    Qt::ScrollPhase qtPhase;
    // expected
    double scrollingDeltaY;
    bool precise;
    int subtype;
    int phase;
    int momentumPhase;
};

// The steps of a case are sent in order and build on each other, because the meaning of a step can
// depend on the one before it.
struct WheelCase {
    const char* name;
    std::vector<WheelStep> steps;
};

TEST_F(InputStateTest, WheelEventsCarryTheirDeltasSubtypeAndPhases)
{
    const QPoint none;
    // Without a pixel delta, the angle is divided by 120, Qt's value for one notch: 60 gives 0.5
    // and -240 gives -2, not precise. With one, the pixels are taken as they are and the angle is
    // not used: (0, 7) with angle 56 gives 7. Qt has a single momentum phase, so the first such
    // event must answer began (1) and the following ones changed (4). ScrollEnd ends whichever was
    // running: phase 8 after an update, momentum phase 8 after momentum. A plain wheel event in
    // between makes the next momentum event a beginning again.
    const std::vector<WheelCase> cases = {
        {"a notch of a classic wheel is a line", {{none, {0, 120}, Qt::NoScrollPhase, 1, false, 0, 0, 0}}},
        {"two notches down", {{none, {0, -240}, Qt::NoScrollPhase, -2, false, 0, 0, 0}}},
        {"a partial notch", {{none, {0, 60}, Qt::NoScrollPhase, 0.5, false, 0, 0, 0}}},
        {"pixel deltas are precise, even without phases", {{{0, 7}, {0, 56}, Qt::NoScrollPhase, 7, true, 0, 0, 0}}},
        {"a gesture without momentum",
         {{{0, 3}, {0, 24}, Qt::ScrollBegin, 3, true, 1, 1, 0},
          {{0, 5}, {0, 40}, Qt::ScrollUpdate, 5, true, 1, 4, 0},
          {{0, -2}, {0, -16}, Qt::ScrollUpdate, -2, true, 1, 4, 0},
          {none, none, Qt::ScrollEnd, 0, false, 1, 8, 0}}},
        {"a gesture with momentum",
         {{{0, 3}, {0, 24}, Qt::ScrollBegin, 3, true, 1, 1, 0},
          {{0, 9}, {0, 72}, Qt::ScrollUpdate, 9, true, 1, 4, 0},
          {{0, 8}, {0, 64}, Qt::ScrollMomentum, 8, true, 1, 0, 1},
          {{0, 8}, {0, 64}, Qt::ScrollMomentum, 8, true, 1, 0, 4},
          {{0, 4}, {0, 32}, Qt::ScrollMomentum, 4, true, 1, 0, 4},
          {none, none, Qt::ScrollEnd, 0, false, 1, 0, 8},
          // The next gesture starts afresh.
          {{0, 1}, {0, 8}, Qt::ScrollBegin, 1, true, 1, 1, 0},
          {none, none, Qt::ScrollEnd, 0, false, 1, 8, 0}}},
        {"a plain wheel after momentum has none",
         {{{0, 8}, {0, 64}, Qt::ScrollMomentum, 8, true, 1, 0, 1},
          {none, {0, 120}, Qt::NoScrollPhase, 1, false, 0, 0, 0},
          {{0, 8}, {0, 64}, Qt::ScrollMomentum, 8, true, 1, 0, 1}}},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset between cases but not between steps, since the later steps of a case rely on the
        // state left by the earlier ones.
        InputState::resetScript();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const WheelStep& step = c.steps[i];
            m_child->seen.clear();
            wheel(step.pixel, step.angle, step.qtPhase);
            // Exactly one handler call for each event sent. This also makes sure that last() reads
            // the event of this step and not nothing.
            ASSERT_EQ(m_child->seen.size(), 1u);
            const kx::ns::Ref<NativeEvent> e = last();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->type(), NativeEvent::ScrollWheel);
            EXPECT_DOUBLE_EQ(e->scrollingDeltaY(), step.scrollingDeltaY);
            EXPECT_EQ(e->hasPreciseScrollingDeltas(), step.precise);
            EXPECT_EQ(e->subtype(), step.subtype);
            EXPECT_EQ(e->phase(), step.phase);
            EXPECT_EQ(e->momentumPhase(), step.momentumPhase);
            // The same answers through the selectors the message table serves.
            EXPECT_EQ(e->answer("phase").toInt(), step.phase);
            EXPECT_EQ(e->answer("momentumPhase").toInt(), step.momentumPhase);
            EXPECT_EQ(e->answer("subtype").toInt(), step.subtype);
            EXPECT_DOUBLE_EQ(e->answer("scrollingDeltaY").toDouble(), step.scrollingDeltaY);
            EXPECT_EQ(e->answer("hasPreciseScrollingDeltas").toBool(), step.precise);
        }
    }
}

TEST_F(InputStateTest, ScrollLookAheadAnswersNoneUnlessScripted)
{
    const std::uint64_t scrollMask = 0x400000;
    // The mask is a single bit, here bit 22. It is written out as a number to pin the value that
    // callers pass in, not just the agreement between two functions.
    ASSERT_EQ(NativeEvent::maskFor(NativeEvent::ScrollWheel), scrollMask);

    // A gesture's fingers lift with no momentum after them: nothing follows.
    wheel({0, 3}, {0, 24}, Qt::ScrollBegin);
    wheel({}, {}, Qt::ScrollEnd);
    // The end keeps phase ended because no momentum event came in between, and the look-ahead then
    // has nothing to offer.
    EXPECT_EQ(last()->phase(), NativeEvent::PhaseEnded);
    EXPECT_FALSE(InputState::nextEventMatchingMask(scrollMask, 1.0 / 30));

    // Scripted: a momentum event is waiting, then nothing, then an event the
    // mask does not ask for (answered as none); each answer is used once.
    NativeEvent::Fields momentum;
    momentum.type = NativeEvent::ScrollWheel;
    momentum.subtype = 1;
    momentum.momentumPhase = NativeEvent::PhaseBegan;
    const auto waiting = NativeEvent::make(momentum);
    NativeEvent::Fields key;
    key.type = NativeEvent::KeyDown;
    // Three answers are queued for four calls. The first call must return the very same object,
    // the second gets the scripted nothing, the third meets the key event that its mask leaves
    // out, and the fourth runs past the end of the script.
    InputState::scriptNextEvent(waiting);
    InputState::scriptNextEvent(nullptr);
    InputState::scriptNextEvent(NativeEvent::make(key));

    EXPECT_EQ(InputState::nextEventMatchingMask(scrollMask, 1.0 / 30).get(), waiting.get());
    EXPECT_FALSE(InputState::nextEventMatchingMask(scrollMask, 1.0 / 30));
    EXPECT_FALSE(InputState::nextEventMatchingMask(scrollMask, 1.0 / 30));
    EXPECT_FALSE(InputState::nextEventMatchingMask(scrollMask, 1.0 / 30));
}

TEST_F(InputStateTest, KeyEventsCarryTypesFlagsAndCharacters)
{
    // One key event: key, modifiers and press go into the Qt event, the remaining fields are
    // expected of the native one.
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool press;
        NativeEvent::Type type;
        std::uint64_t flags;
        int keyCode;
        QString characters;
    };
    // The flag bits add up: Option 0x80000 with Command 0x100000 gives 0x180000, and Option with
    // Shift 0x20000 gives 0xA0000. A modifier key arrives as FlagsChanged for press and release
    // alike, and its flags describe the state after the event. So Meta pressed with no modifiers
    // gives 0x40000, and Meta released while Qt still reports MetaModifier gives 0.
    const std::vector<Row> rows = {
        {"a letter", Qt::Key_A, Qt::NoModifier, true, NativeEvent::KeyDown, 0, 0, "a"},
        {"its release", Qt::Key_A, Qt::NoModifier, false, NativeEvent::KeyUp, 0, 0, "a"},
        {"Command (Ctrl) with a letter", Qt::Key_S, Qt::ControlModifier, true, NativeEvent::KeyDown, 0x100000, 1, "s"},
        {"Shift with a letter", Qt::Key_Q, Qt::ShiftModifier, true, NativeEvent::KeyDown, 0x20000, 12, "Q"},
        {"Option (Alt) with Command", Qt::Key_W, Qt::AltModifier | Qt::ControlModifier, true, NativeEvent::KeyDown,
         0x180000, 13, "w"},
        {"Return", Qt::Key_Return, Qt::NoModifier, true, NativeEvent::KeyDown, 0, 36, "\r"},
        {"Backspace is the Mac's Delete", Qt::Key_Backspace, Qt::NoModifier, true, NativeEvent::KeyDown, 0, 51, "\x7f"},
        {"an arrow key", Qt::Key_Up, Qt::NoModifier, true, NativeEvent::KeyDown, 0, 126, QString(QChar(0xF700))},
        {"Control (Meta) pressed", Qt::Key_Meta, Qt::NoModifier, true, NativeEvent::FlagsChanged, 0x40000, 59, ""},
        {"Control released", Qt::Key_Meta, Qt::MetaModifier, false, NativeEvent::FlagsChanged, 0, 59, ""},
        {"Option pressed while Shift is held", Qt::Key_Alt, Qt::ShiftModifier, true, NativeEvent::FlagsChanged,
         0xA0000, 58, ""},
        {"Command pressed", Qt::Key_Control, Qt::NoModifier, true, NativeEvent::FlagsChanged, 0x100000, 55, ""},
        {"Shift released", Qt::Key_Shift, Qt::ShiftModifier, false, NativeEvent::FlagsChanged, 0, 56, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_child->seen.clear();
        // The text Qt gives: the letter as typed, a control character with Command.
        QString text;
        // With Ctrl, S becomes 0x53 - 0x41 + 1 = 0x13, a control character, yet the native event
        // must say "s". Backspace, the arrow and the modifier keys get no text at all, so the
        // characters expected for them have to come from the key itself.
        if (row.key == Qt::Key_Return)
            text = "\r";
        else if (row.key >= Qt::Key_A && row.key <= Qt::Key_Z)
            text = row.modifiers & Qt::ControlModifier ? QString(QChar(char16_t(row.key - Qt::Key_A + 1)))
                   : row.modifiers & Qt::ShiftModifier ? QString(QChar(char16_t(row.key)))
                                                         : QString(QChar(char16_t(row.key))).toLower();
        QKeyEvent event(row.press ? QEvent::KeyPress : QEvent::KeyRelease, row.key, row.modifiers, text);
        QApplication::sendEvent(m_child, &event);
        ASSERT_EQ(m_child->seen.size(), 1u);
        const auto e = last();
        EXPECT_EQ(e->type(), row.type);
        EXPECT_EQ(e->modifierFlags(), row.flags);
        EXPECT_EQ(e->fields().keyCode, row.keyCode);
        EXPECT_EQ(e->fields().characters, row.characters);
        EXPECT_EQ(e->objectClass()->name(), "NSEvent");
        // Looking the class up by name must give the same class that the event type reports, not a
        // second one with an equal name.
        EXPECT_EQ(kx::ns::Class::named("NSEvent"), NativeEvent::nativeClass());
    }
}

TEST_F(InputStateTest, MouseEventsCarryTypesLocationAndButtons)
{
    // As in Qt, button is the one that caused the event and buttons are those held after it. A
    // move therefore has no button, and a release no longer lists its own.
    struct Row {
        const char* name;
        QEvent::Type qtType;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        NativeEvent::Type type;
    };
    // Moves have nothing but the held buttons to go by: left held gives LeftMouseDragged, middle
    // held OtherMouseDragged, and none MouseMoved.
    const std::vector<Row> rows = {
        {"left down", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, NativeEvent::LeftMouseDown},
        {"left dragged", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, NativeEvent::LeftMouseDragged},
        {"left up", QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, NativeEvent::LeftMouseUp},
        {"moved", QEvent::MouseMove, Qt::NoButton, Qt::NoButton, NativeEvent::MouseMoved},
        {"right down", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, NativeEvent::RightMouseDown},
        {"right dragged", QEvent::MouseMove, Qt::NoButton, Qt::RightButton, NativeEvent::RightMouseDragged},
        {"right up", QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, NativeEvent::RightMouseUp},
        {"middle down", QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, NativeEvent::OtherMouseDown},
        {"middle dragged", QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, NativeEvent::OtherMouseDragged},
        {"middle up", QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, NativeEvent::OtherMouseUp},
    };
    const QPointF local(12, 7);
    int timestamp = 1000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_child->seen.clear();
        QMouseEvent event(row.qtType, local, m_child->mapToGlobal(local), row.button, row.buttons, Qt::NoModifier);
        // The time is advanced before it is used, so the first event is stamped 2000 and each
        // later one 1000 ms after the one before.
        event.setTimestamp(timestamp += 1000);
        QApplication::sendEvent(m_child, &event);
        ASSERT_EQ(m_child->seen.size(), 1u);
        const auto e = last();
        EXPECT_EQ(e->type(), row.type);
        // Window coordinates: the child lies at (30, 40) in its window.
        EXPECT_EQ(e->fields().locationInWindow, QPointF(42, 47));
        // The window is identified by the address of the top-level widget, even though the child
        // received the event.
        EXPECT_EQ(e->fields().window, std::uint64_t(reinterpret_cast<std::uintptr_t>(&m_window)));
        EXPECT_EQ(InputState::mouseButtons(), row.buttons);
        EXPECT_EQ(InputState::isMouseDown(), row.buttons != Qt::NoButton);
    }
}

TEST_F(InputStateTest, ClicksCountWithinTheDoubleClickInterval)
{
    // Set explicitly so that the times below don't depend on the desktop's own setting. Qt takes
    // milliseconds, while doubleClickInterval() answers in seconds.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
    EXPECT_DOUBLE_EQ(InputState::doubleClickInterval(), 0.4);
    const QPointF local(20, 20);
    // Sends one left-button event with a chosen timestamp and returns the click count. The native
    // event can still be read after delivery, so the count needs no handler.
    auto send = [&](QEvent::Type type, int time) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, m_child->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(time);
        QApplication::sendEvent(m_child, &event);
        return InputState::currentEvent()->clickCount();
    };
    // Each press 200 ms after the one before raises the count, 1000, 1200 and 1400 giving 1, 2 and
    // 3, and a release repeats the count of its press.
    EXPECT_EQ(send(QEvent::MouseButtonPress, 1000), 1);
    EXPECT_EQ(send(QEvent::MouseButtonRelease, 1050), 1);
    EXPECT_EQ(send(QEvent::MouseButtonPress, 1200), 2);
    // Qt's extra double-click event is the same press, not a third click.
    const auto press = InputState::currentEvent();
    EXPECT_EQ(send(QEvent::MouseButtonDblClick, 1200), 2);
    EXPECT_EQ(InputState::currentEvent().get(), press.get());
    EXPECT_EQ(send(QEvent::MouseButtonRelease, 1250), 2);
    EXPECT_EQ(send(QEvent::MouseButtonPress, 1400), 3);
    EXPECT_EQ(send(QEvent::MouseButtonRelease, 1450), 3);
    // Past the interval, counting starts again.
    EXPECT_EQ(send(QEvent::MouseButtonPress, 1900), 1);
}

TEST_F(InputStateTest, AnEventPassedToParentsIsOneEvent)
{
    // The child ignores the press, so Qt hands a copy of it to the window.
    m_child->acceptMouse = false;
    int monitored = 0;
    const auto monitor = InputState::addLocalMonitor(NativeEvent::maskFor(NativeEvent::LeftMouseDown),
                                                     [&](std::uint64_t event) { ++monitored; return event; });
    QTest::mousePress(m_child, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(m_child->seen.size(), 1u);
    ASSERT_EQ(m_window.seen.size(), 1u);
    // Same object, not just equal fields: the copy for the parent must not produce a second native
    // event.
    EXPECT_EQ(m_child->seen[0].get(), m_window.seen[0].get());
    EXPECT_EQ(monitored, 1);
    EXPECT_EQ(m_window.seen[0]->fields().locationInWindow, QPointF(35, 45));
    QTest::mouseRelease(m_child, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The callback holds a reference to a local counter, so it has to be removed before this test
    // returns.
    InputState::removeMonitor(monitor);
}

TEST_F(InputStateTest, LocalMonitorsSeeTheirTypesAndMaySwallow)
{
    std::vector<std::uint64_t> flagsSeen;
    bool swallow = false;
    // 4096 is bit 12, which lets through the modifier key changes sent below but not ordinary key
    // presses. The return value decides what happens next: the handle passes the event on, 0
    // swallows it.
    const auto monitor = InputState::addLocalMonitor(4096, [&](std::uint64_t handle) -> std::uint64_t {
        // The cast is unchecked and relies on monitors being given handles of NativeEvent objects.
        const auto* event = static_cast<NativeEvent*>(kx::ns::objectOfHandle(handle));
        flagsSeen.push_back(event->modifierFlags());
        return swallow ? 0 : handle;
    });
    EXPECT_EQ(InputState::monitorCount(), 1);

    QTest::keyClick(m_child, Qt::Key_A);           // key down and up: not asked for
    EXPECT_TRUE(flagsSeen.empty());
    EXPECT_EQ(m_child->seen.size(), 2u);

    QTest::keyPress(m_child, Qt::Key_Meta);        // Control down
    QTest::keyRelease(m_child, Qt::Key_Meta);
    // The flags are those after each change: Control held, then nothing.
    EXPECT_EQ(flagsSeen, (std::vector<std::uint64_t>{0x40000, 0}));
    EXPECT_EQ(m_child->seen.size(), 4u);

    swallow = true;
    QTest::keyPress(m_child, Qt::Key_Alt);
    EXPECT_EQ(flagsSeen.size(), 3u);
    EXPECT_EQ(m_child->seen.size(), 4u) << "a swallowed event reaches no widget";
    swallow = false;
    // Passed on again, so the monitor has now been called four times: Control down and up, Option
    // down and up. The check after removal expects that number not to have grown.
    QTest::keyRelease(m_child, Qt::Key_Alt);

    // Removed, the monitor sees nothing more; a second removal does nothing.
    InputState::removeMonitor(monitor);
    InputState::removeMonitor(monitor);
    EXPECT_EQ(InputState::monitorCount(), 0);
    QTest::keyPress(m_child, Qt::Key_Meta);
    EXPECT_EQ(flagsSeen.size(), 4u);

    // A global monitor never hears of this program's events.
    int global = 0;
    // All mask bits are set, so the silence comes from the monitor being global and not from a
    // type it did not ask for.
    const auto other = InputState::addGlobalMonitor(~std::uint64_t(0), [&](std::uint64_t e) { ++global; return e; });
    QTest::keyClick(m_child, Qt::Key_B);
    EXPECT_EQ(global, 0);
    InputState::removeMonitor(other);
}

TEST_F(InputStateTest, ModifierKeysFollowEventsAndScripts)
{
    EXPECT_FALSE(InputState::optionKey());
    EXPECT_EQ(InputState::modifierFlags(), 0u);

    QTest::keyPress(m_child, Qt::Key_Alt);
    EXPECT_TRUE(InputState::optionKey());
    EXPECT_FALSE(InputState::commandKey());
    QTest::keyRelease(m_child, Qt::Key_Alt);
    EXPECT_FALSE(InputState::optionKey());

    // A test holds Option, then Command as well, without any event.
    InputState::scriptKey(InputState::Key::Option, true);
    EXPECT_TRUE(InputState::optionKey());
    EXPECT_EQ(InputState::modifierFlags(), 0x80000u);
    InputState::scriptKey(InputState::Key::Command, true);
    EXPECT_TRUE(InputState::commandKey());
    EXPECT_EQ(InputState::modifierFlags(), 0x180000u);
    // In Qt's terms Option is Alt and Command is Control, the same mapping the key event table
    // uses.
    EXPECT_EQ(InputState::keyboardModifiers(), Qt::AltModifier | Qt::ControlModifier);
    InputState::scriptKey(InputState::Key::Option, false);
    EXPECT_FALSE(InputState::optionKey());
    EXPECT_TRUE(InputState::commandKey());

    // An empty value takes the scripted modifiers away, and with no real key held the flags fall
    // back to 0.
    InputState::scriptModifiers(std::nullopt);
    EXPECT_EQ(InputState::modifierFlags(), 0u);

    for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::MetaModifier),
                                    Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier}) {
        // Converting to flags and back must lose nothing, checked for two single modifiers and for
        // all four together.
        EXPECT_EQ(InputState::modifiersFromFlags(InputState::flagsFromModifiers(m)), m);
    }

    InputState::scriptMouseButtons(Qt::LeftButton | Qt::RightButton);
    EXPECT_TRUE(InputState::isMouseDown());
    // One bit for each button: left 1 and right 2 make 3.
    EXPECT_EQ(InputState::pressedMouseButtons(), 3u);
    InputState::scriptPointer(QPoint(700, 450));
    EXPECT_EQ(InputState::pointerPosition(), QPoint(700, 450));
}

TEST_F(InputStateTest, ContextualClicksAreRightClicksOrControlClicks)
{
    struct Row {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool contextual;
    };
    // Control is Qt's Meta modifier and Command is Qt's Control, so the row with ControlModifier
    // is the one that must not count as contextual.
    const std::vector<Row> rows = {
        {Qt::LeftButton, Qt::NoModifier, false},
        {Qt::RightButton, Qt::NoModifier, true},
        {Qt::LeftButton, Qt::MetaModifier, true},        // Control-click
        {Qt::LeftButton, Qt::ControlModifier, false},    // Command-click
    };
    for (const Row& row : rows) {
        bool seen = false;
        QTest::mousePress(m_child, row.button, row.modifiers);
        // Read while the press is still the current event. After the release the answer is false
        // again, so the result has to be kept before it.
        seen = InputState::isContextualClick();
        QTest::mouseRelease(m_child, row.button, row.modifiers);
        EXPECT_EQ(seen, row.contextual) << row.button << " " << int(row.modifiers);
        EXPECT_FALSE(InputState::isContextualClick()) << "a mouse-up is no click";
    }
}

} // namespace

namespace {

TEST_F(InputStateTest, GesturesBecomeThePlatformsGestureEvents)
{
    struct Row {
        Qt::NativeGestureType gesture;
        double value;
        NativeEvent::Type type;
        double magnification;
        double rotation;
    };
    // The gesture's value ends up in magnification for a zoom and in rotation for a rotation. For
    // the others both stay 0, even where Qt gives a value, such as 1 for the smart zoom and 90 for
    // the swipe.
    const std::vector<Row> rows = {
        {Qt::BeginNativeGesture, 0, NativeEvent::BeginGesture, 0, 0},
        {Qt::ZoomNativeGesture, 0.25, NativeEvent::Magnify, 0.25, 0},
        {Qt::RotateNativeGesture, -15, NativeEvent::Rotate, 0, -15},
        {Qt::SmartZoomNativeGesture, 1, NativeEvent::SmartMagnify, 0, 0},
        {Qt::SwipeNativeGesture, 90, NativeEvent::Swipe, 0, 0},
        {Qt::EndNativeGesture, 0, NativeEvent::EndGesture, 0, 0},
    };
    const QPointF local(4, 6);
    for (const Row& row : rows) {
        QNativeGestureEvent event(row.gesture, QPointingDevice::primaryPointingDevice(), 2, local, local,
                                  m_child->mapToGlobal(local), row.value, QPointF(), 1);
        QApplication::sendEvent(m_child, &event);
        // The probe has no handler for gestures and notes nothing, so the current event is read
        // after delivery.
        const auto e = InputState::currentEvent();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->type(), row.type) << int(row.gesture);
        EXPECT_DOUBLE_EQ(e->answer("magnification").toDouble(), row.magnification);
        EXPECT_DOUBLE_EQ(e->answer("rotation").toDouble(), row.rotation);
        EXPECT_EQ(e->fields().locationInWindow, QPointF(34, 46));
    }
    // An unknown selector gives an invalid value, which can be told apart from a known one that
    // answers 0.
    EXPECT_FALSE(InputState::currentEvent()->answer("noSuchSelector").isValid());
}

} // namespace

namespace {

TEST_F(InputStateTest, AFailingMonitorNeitherThrowsThroughQtNorSwallows)
{
    // The application's boundary takes what program code throws.
    std::exception_ptr caught;
    // The boundary is handed the call and has to run it itself. It refers to the local caught, so
    // it is taken down again before the test ends.
    kx::setEventBoundary([&](const std::function<void()>& call) {
        try {
            call();
        } catch (...) {
            caught = std::current_exception();
        }
    });
    const auto monitor = InputState::addLocalMonitor(NativeEvent::maskFor(NativeEvent::KeyDown),
                                                     [](std::uint64_t) -> std::uint64_t {
                                                         // Throwing means that no handle is ever returned,
                                                         // and this must not be taken for the 0 that swallows
                                                         // an event.
                                                         throw std::runtime_error("monitor failed");
                                                     });
    QTest::keyPress(m_child, Qt::Key_X);
    // rethrow_exception needs a non-null pointer, so the test stops here if nothing was caught.
    ASSERT_TRUE(caught);
    EXPECT_THROW(std::rethrow_exception(caught), std::runtime_error);
    EXPECT_EQ(m_child->seen.size(), 1u) << "the event went on to the widget";
    kx::setEventBoundary(nullptr);

    // Without a boundary the failure still stops at the filter.
    QTest::keyPress(m_child, Qt::Key_Y);
    EXPECT_EQ(m_child->seen.size(), 2u);
    InputState::removeMonitor(monitor);
}

} // namespace
