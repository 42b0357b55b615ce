/*
 * Watches all input through an event filter on the application and keeps one shared state from it:
 * the current native event, the buttons and modifiers last seen, click counts and scroll momentum.
 * The filter first decides whether an event is new or another step of one already handled; a new
 * one updates the state, becomes the current native event and is offered to the local monitors,
 * which may swallow it. Queries answer from scripted values first, then from the system or the
 * state. The application's filters run before a widget's own, so code reacting to a widget's input
 * already finds the matching current event.
 */
#include "platform/ui/kernel/InputState.h"

#include "platform/core/EventBoundary.h"
#include "platform/ui/kernel/NativeKeys.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <map>

namespace kx::ui {

namespace {

// Qt delivers one input event several times: to the native window, then to the
// widget under it, then to each parent while nobody accepts it (with copies of
// the event). What identifies one delivery across those steps.
struct DeliveryKey {
    // Each field keeps its default when the event's class does not carry it, so a Leave is
    // identified by its type alone.
    QEvent::Type type = QEvent::None;
    quint64 timestamp = 0;
    QPointF globalPosition;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    int key = 0;
    QString text;
    bool autoRepeat = false;
    QPoint angleDelta;
    QPoint pixelDelta;
    Qt::ScrollPhase scrollPhase = Qt::NoScrollPhase;
    int gesture = 0;
    double gestureValue = 0;

    // Compares all members. A field added here must also be filled in deliveryKey(), or it stays
    // at its default and tells nothing apart.
    bool operator==(const DeliveryKey&) const = default;
};

// An action answers 0 to swallow the event and anything else to let it pass.
struct Monitor {
    std::uint64_t mask = 0;
    InputState::MonitorAction action;
    bool local = true;
};

struct State {
    bool installed = false;

    // An empty optional means "not scripted". A set one wins even when it holds no modifier or
    // button, which is how a script says that nothing is held.
    std::optional<Qt::KeyboardModifiers> scriptedModifiers;
    std::optional<Qt::MouseButtons> scriptedButtons;
    std::optional<QPoint> scriptedPointer;
    std::deque<kx::ns::Ref<NativeEvent>> scriptedLookAhead;

    Qt::MouseButtons buttonsSeen;
    Qt::KeyboardModifiers modifiersSeen;
    // Stays after its delivery ends, until the next new event, a script or resetScript() replaces
    // it.
    kx::ns::Ref<NativeEvent> current;

    // The delivery in progress: its key, the event object and receiver last seen.
    DeliveryKey lastKey;
    // Only the address is compared. The event itself may be gone by then and its address used
    // again, which is why the key has to match as well.
    const QEvent* lastEvent = nullptr;
    // Becomes null when the receiver is destroyed, and the next event then counts as new.
    QPointer<QObject> lastReceiver;
    bool lastSwallowed = false;

    // Clicks: the press that the next press may continue.
    Qt::MouseButton lastPressButton = Qt::NoButton;
    quint64 lastPressTime = 0;
    QPointF lastPressPosition;
    // The count given to the last press; its release reports the same number.
    int lastClickCount = 0;

    // A scroll gesture's momentum has begun.
    bool inMomentum = false;

    std::map<std::uint64_t, Monitor> monitors;
    // Starts at 1 and only grows, so 0 is not handed out as an id and a removed id does not come
    // to mean another monitor.
    std::uint64_t nextMonitor = 1;
};

State& state()
{
    static State instance;
    return instance;
}

// A type added here also needs a case in makeNativeEvent(), which otherwise makes an event without
// setting its type.
bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::NativeGesture:
    case QEvent::Enter:
    case QEvent::Leave:
        return true;
    default:
        return false;
    }
}

// The tests are independent, not alternatives, because Qt's event classes build on each other: a
// mouse event passes the first three, a wheel event the first two and its own.
DeliveryKey deliveryKey(const QEvent* event)
{
    DeliveryKey key;
    key.type = event->type();
    if (auto input = dynamic_cast<const QInputEvent*>(event)) {
        key.timestamp = input->timestamp();
        key.modifiers = input->modifiers();
    }
    if (auto pointer = dynamic_cast<const QSinglePointEvent*>(event))
        key.globalPosition = pointer->globalPosition();
    if (auto mouse = dynamic_cast<const QMouseEvent*>(event)) {
        key.button = mouse->button();
        key.buttons = mouse->buttons();
    }
    if (auto keyEvent = dynamic_cast<const QKeyEvent*>(event)) {
        key.key = keyEvent->key();
        key.text = keyEvent->text();
        key.autoRepeat = keyEvent->isAutoRepeat();
    }
    if (auto wheel = dynamic_cast<const QWheelEvent*>(event)) {
        key.angleDelta = wheel->angleDelta();
        key.pixelDelta = wheel->pixelDelta();
        key.scrollPhase = wheel->phase();
        key.buttons = wheel->buttons();
    }
    if (auto gesture = dynamic_cast<const QNativeGestureEvent*>(event)) {
        key.gesture = int(gesture->gestureType());
        key.gestureValue = gesture->value();
    }
    return key;
}

QWidget* widgetOf(QObject* receiver)
{
    if (auto widget = qobject_cast<QWidget*>(receiver))
        return widget;
    // A native window is matched to the top-level widget it belongs to. A window without widgets
    // gives nullptr, and callers then use global coordinates and a window handle of 0.
    if (auto window = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            if (topLevel->windowHandle() == window)
                return topLevel;
        }
    }
    return nullptr;
}

// Whether this sighting continues the delivery last seen: the same event
// object, or a copy of it handed down from the native window to its widgets or
// up from a widget to its parents. The same content sent again to the same
// receiver is a new event (tests send identical events in a row).
bool continuesDelivery(const State& s, const QEvent* event, QObject* receiver, const DeliveryKey& key)
{
    if (!s.lastReceiver || !(key == s.lastKey))
        return false;
    // The same object at another receiver is Qt passing it on. At the same receiver it was sent
    // again, and the tests below also answer false for it.
    if (event == s.lastEvent && receiver != s.lastReceiver)
        return true;
    QWidget* widget = qobject_cast<QWidget*>(receiver);
    if (!widget)
        return false;
    // From the native window the event may go to any widget inside that window, not just to the
    // top-level one.
    if (auto window = qobject_cast<QWindow*>(s.lastReceiver.data()))
        return widget->window()->windowHandle() == window;
    // Between widgets a delivery only climbs. After child, then parent, the same content at the
    // child again is a new event, since the child is no ancestor of the parent.
    if (auto lastWidget = qobject_cast<QWidget*>(s.lastReceiver.data()))
        return widget != lastWidget && widget->isAncestorOf(lastWidget);
    return false;
}

int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 0;
    case Qt::RightButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::BackButton: return 3;
    case Qt::ForwardButton: return 4;
    // Further buttons share number 2 with the middle button.
    default: return 2;
    }
}

std::uint64_t platformButtons(Qt::MouseButtons buttons)
{
    std::uint64_t bits = 0;
    // Bit n stands for button number n: left and middle together give 1 | 4 = 5. Buttons outside
    // this list add no bit.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton}) {
        if (buttons & button)
            bits |= std::uint64_t(1) << buttonNumber(button);
    }
    return bits;
}

NativeEvent::Type mouseType(const QMouseEvent& mouse)
{
    const bool press = mouse.type() != QEvent::MouseButtonRelease && mouse.type() != QEvent::MouseMove;
    // A move has no button of its own, so the held ones decide. With left and right both down, the
    // drag counts as a left one.
    if (mouse.type() == QEvent::MouseMove) {
        if (mouse.buttons() & Qt::LeftButton)
            return NativeEvent::LeftMouseDragged;
        if (mouse.buttons() & Qt::RightButton)
            return NativeEvent::RightMouseDragged;
        if (mouse.buttons() != Qt::NoButton)
            return NativeEvent::OtherMouseDragged;
        return NativeEvent::MouseMoved;
    }
    switch (mouse.button()) {
    case Qt::LeftButton: return press ? NativeEvent::LeftMouseDown : NativeEvent::LeftMouseUp;
    case Qt::RightButton: return press ? NativeEvent::RightMouseDown : NativeEvent::RightMouseUp;
    default: return press ? NativeEvent::OtherMouseDown : NativeEvent::OtherMouseUp;
    }
}

// For any other key the answer is NoModifier, and setFlag with that changes nothing, so callers
// need no test of their own.
Qt::KeyboardModifier modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Meta: return Qt::MetaModifier;
    default: return Qt::NoModifier;
    }
}

// Window coordinates from the global position: events made by tests for a
// widget carry the widget's own position where the window's belongs.
QPointF locationInWindow(QObject* receiver, const QPointF& global)
{
    QWidget* widget = widgetOf(receiver);
    return widget ? widget->window()->mapFromGlobal(global) : global;
}

// The number is the address of the top-level widget, not the window system's id.
std::uint64_t windowHandleOf(QObject* receiver)
{
    QWidget* widget = widgetOf(receiver);
    return widget ? std::uint64_t(reinterpret_cast<std::uintptr_t>(widget->window())) : 0;
}

// Reads and updates the click state, so it must run once per press. The filter sorts out repeated
// sightings first; otherwise one press seen by a window, a widget and its parent would count as
// three clicks.
void fillMouse(State& s, QObject* receiver, const QMouseEvent& mouse, NativeEvent::Fields& f)
{
    f.type = mouseType(mouse);
    f.locationInWindow = locationInWindow(receiver, mouse.globalPosition());
    // A move reports NoButton, which buttonNumber() would turn into 2. Passing the left button
    // gives 0 instead.
    f.buttonNumber = buttonNumber(mouse.type() == QEvent::MouseMove ? Qt::LeftButton : mouse.button());
    if (mouse.type() == QEvent::MouseButtonPress || mouse.type() == QEvent::MouseButtonDblClick) {
        // A press within the double-click interval and the drag distance of
        // the last press of the same button continues its click count.
        const quint64 interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        const double distance = (mouse.globalPosition() - s.lastPressPosition).manhattanLength();
        const bool continues = s.lastPressButton == mouse.button() && mouse.timestamp() >= s.lastPressTime &&
                               mouse.timestamp() - s.lastPressTime <= interval &&
                               distance <= QGuiApplication::styleHints()->startDragDistance();
        // Time and distance are measured from the previous press, not from the first. With an
        // interval of 400 ms, presses at 1000, 1300 and 1600 ms in one place count 1, 2 and 3,
        // although the last comes 600 ms after the first.
        int count = continues ? s.lastClickCount + 1 : 1;
        // Reached when continuesPress() found no press to extend, for instance when a double click
        // arrives without one. It still has to count as a double.
        if (mouse.type() == QEvent::MouseButtonDblClick)
            count = std::max(count, 2);
        s.lastPressButton = mouse.button();
        s.lastPressTime = mouse.timestamp();
        s.lastPressPosition = mouse.globalPosition();
        s.lastClickCount = count;
        f.clickCount = count;
    } else if (mouse.type() == QEvent::MouseButtonRelease) {
        // The release of another button than the one last pressed has no count to repeat and
        // reports 1.
        f.clickCount = mouse.button() == s.lastPressButton ? s.lastClickCount : 1;
    }
}

void fillKey(const QKeyEvent& key, NativeEvent::Fields& f)
{
    const Qt::KeyboardModifier own = modifierOfKey(key.key());
    if (nativekeys::isModifierKey(key.key())) {
        f.type = NativeEvent::FlagsChanged;
        // The flags after the change, whatever Qt's event says about the key itself.
        Qt::KeyboardModifiers after = key.modifiers();
        // Releasing Shift with Alt held leaves Alt alone, even if the event still lists Shift.
        // This replaces the flags that makeNativeEvent() took from the event as it stands.
        after.setFlag(own, key.type() == QEvent::KeyPress);
        f.modifierFlags = InputState::flagsFromModifiers(after);
    } else {
        f.type = key.type() == QEvent::KeyPress ? NativeEvent::KeyDown : NativeEvent::KeyUp;
    }
    f.keyCode = nativekeys::keyCode(key.key());
    f.characters = nativekeys::characters(key);
    f.charactersIgnoringModifiers = nativekeys::charactersIgnoringModifiers(key);
    f.isARepeat = key.isAutoRepeat();
}

void fillWheel(State& s, QObject* receiver, const QWheelEvent& wheel, NativeEvent::Fields& f)
{
    f.type = NativeEvent::ScrollWheel;
    f.locationInWindow = locationInWindow(receiver, wheel.globalPosition());
    // Pixel deltas come from devices that scroll smoothly and are taken as they are. Without them
    // the angle is converted, and a fine wheel may give a fraction: 30 becomes 0.25.
    if (!wheel.pixelDelta().isNull()) {
        f.hasPreciseScrollingDeltas = true;
        f.scrollingDeltaX = wheel.pixelDelta().x();
        f.scrollingDeltaY = wheel.pixelDelta().y();
    } else {
        // One notch of a classic wheel is 120 eighths of a degree: one line.
        f.scrollingDeltaX = wheel.angleDelta().x() / 120.0;
        f.scrollingDeltaY = wheel.angleDelta().y() / 120.0;
    }
    // Ten pixels count as one line here, so a precise delta of 25 gives 2.5, while a wheel's delta
    // is in lines already.
    f.deltaX = f.hasPreciseScrollingDeltas ? f.scrollingDeltaX / 10.0 : f.scrollingDeltaX;
    f.deltaY = f.hasPreciseScrollingDeltas ? f.scrollingDeltaY / 10.0 : f.scrollingDeltaY;

    // Finger movement is reported in phase, momentum in momentumPhase. Begin, update, momentum,
    // momentum, end gives phase Began and Changed, then momentumPhase Began, Changed and Ended.
    // Without momentum the end goes to phase.
    switch (wheel.phase()) {
    case Qt::NoScrollPhase:
        s.inMomentum = false;
        break;
    case Qt::ScrollBegin:
        s.inMomentum = false;
        f.subtype = 1;
        f.phase = NativeEvent::PhaseBegan;
        break;
    case Qt::ScrollUpdate:
        f.subtype = 1;
        f.phase = NativeEvent::PhaseChanged;
        break;
    case Qt::ScrollMomentum:
        f.subtype = 1;
        f.momentumPhase = s.inMomentum ? NativeEvent::PhaseChanged : NativeEvent::PhaseBegan;
        s.inMomentum = true;
        break;
    case Qt::ScrollEnd:
        f.subtype = 1;
        if (s.inMomentum)
            f.momentumPhase = NativeEvent::PhaseEnded;
        else
            f.phase = NativeEvent::PhaseEnded;
        // Cleared after the test above has used it. Left set, the next momentum would start with
        // Changed instead of Began.
        s.inMomentum = false;
        break;
    }
}

void fillGesture(QObject* receiver, const QNativeGestureEvent& gesture, NativeEvent::Fields& f)
{
    f.locationInWindow = locationInWindow(receiver, gesture.globalPosition());
    switch (gesture.gestureType()) {
    case Qt::BeginNativeGesture: f.type = NativeEvent::BeginGesture; break;
    case Qt::EndNativeGesture: f.type = NativeEvent::EndGesture; break;
    case Qt::ZoomNativeGesture:
        f.type = NativeEvent::Magnify;
        f.magnification = gesture.value();
        break;
    case Qt::SmartZoomNativeGesture: f.type = NativeEvent::SmartMagnify; break;
    case Qt::RotateNativeGesture:
        f.type = NativeEvent::Rotate;
        f.rotation = gesture.value();
        break;
    case Qt::SwipeNativeGesture: f.type = NativeEvent::Swipe; break;
    case Qt::PanNativeGesture: f.type = NativeEvent::Gesture; break;
    }
}

// Not free of side effects: fillMouse() advances the click count and fillWheel() the momentum
// flag. Call it once for each new event.
kx::ns::Ref<NativeEvent> makeNativeEvent(State& s, QObject* receiver, const QEvent* event)
{
    NativeEvent::Fields f;
    f.window = windowHandleOf(receiver);
    if (auto input = dynamic_cast<const QInputEvent*>(event)) {
        // Qt counts milliseconds, the native event seconds: 1500 becomes 1.5.
        f.timestamp = double(input->timestamp()) / 1000.0;
        f.modifierFlags = InputState::flagsFromModifiers(input->modifiers());
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        fillMouse(s, receiver, *static_cast<const QMouseEvent*>(event), f);
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        fillKey(*static_cast<const QKeyEvent*>(event), f);
        break;
    case QEvent::Wheel:
        fillWheel(s, receiver, *static_cast<const QWheelEvent*>(event), f);
        break;
    case QEvent::NativeGesture:
        fillGesture(receiver, *static_cast<const QNativeGestureEvent*>(event), f);
        break;
    case QEvent::Enter: {
        f.type = NativeEvent::MouseEntered;
        const auto& enter = *static_cast<const QEnterEvent*>(event);
        f.locationInWindow = locationInWindow(receiver, enter.globalPosition());
        break;
    }
    case QEvent::Leave:
        f.type = NativeEvent::MouseExited;
        // Qt's Leave event has no position, so the pointer's present one is used, or the scripted
        // one.
        f.locationInWindow = locationInWindow(receiver, QPointF(InputState::pointerPosition()));
        break;
    default:
        break;
    }
    return NativeEvent::make(f);
}

// Runs the local monitors whose mask has the event's type; false when one of
// them swallowed the event.
bool runLocalMonitors(State& s, const kx::ns::Ref<NativeEvent>& event)
{
    const std::uint64_t bit = NativeEvent::maskFor(event->type());
    // A copy of the ids: an action may add or remove monitors.
    QList<std::uint64_t> ids;
    // Ids grow, and the map is sorted by them, so monitors run in the order they were added.
    // Global ones are kept in the same map but not run here.
    for (const auto& [id, monitor] : s.monitors) {
        if (monitor.local && (monitor.mask & bit))
            ids.append(id);
    }
    const std::uint64_t handle = kx::ns::handleOf(event.get());
    for (std::uint64_t id : ids) {
        // Looked up again because an earlier action may have removed this monitor. One added
        // meanwhile is not in the list and first runs for the next event.
        const auto found = s.monitors.find(id);
        if (found == s.monitors.end())
            continue;
        // Copied, since an action may remove its own monitor and would otherwise destroy the
        // function that is still running.
        const InputState::MonitorAction action = found->second.action;
        if (!action)
            continue;
        // Program code entered from Qt's delivery: through the event boundary,
        // which hands a failure to the application's handler. Without one
        // installed nothing may be thrown through Qt either. A failed action
        // lets the event pass.
        bool swallowed = false;
        try {
            kx::atEventBoundary([&] { swallowed = action(handle) == 0; });
        } catch (...) {
            qWarning("An event monitor failed; the event goes on.");
        }
        // The first monitor to swallow the event ends the round; later ones do not hear of it.
        if (swallowed)
            return false;
    }
    return true;
}

// Qt follows the second press of a double click with a double-click event of
// its own; the platform has only the press, with a click count of 2. Keeps the
// press as the current event (counted 2 at least) and answers true, or false
// when no press of that button went before.
bool continuesPress(State& s, const QMouseEvent& doubleClick)
{
    // When the current event is no longer the press, for example because a release came between,
    // the answer is false and the double click becomes a native event of its own.
    if (!s.current || s.lastPressButton != doubleClick.button())
        return false;
    const NativeEvent::Type type = s.current->type();
    if (type != NativeEvent::LeftMouseDown && type != NativeEvent::RightMouseDown && type != NativeEvent::OtherMouseDown)
        return false;
    // The events may disagree: the press counted 1 because it came too late or too far away for
    // fillMouse(), yet Qt calls it a double click. lastClickCount is raised too, so that the
    // release also reports 2.
    if (s.current->clickCount() < 2) {
        NativeEvent::Fields fields = s.current->fields();
        fields.clickCount = 2;
        s.lastClickCount = 2;
        s.current = NativeEvent::make(fields);
    }
    return true;
}

// Sees the input events of all objects in the application's thread before they do. Answering true
// keeps an event from its receiver.
class InputFilter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!isInputEvent(event->type()))
            return false;
        State& s = state();
        const DeliveryKey key = deliveryKey(event);
        // Each widget gets an Enter or Leave of its own, so these are never merged into an earlier
        // delivery, even with equal content.
        const bool enterLeave = event->type() == QEvent::Enter || event->type() == QEvent::Leave;
        if (!enterLeave && continuesDelivery(s, event, receiver, key)) {
            // Moving the last receiver along lets the next step be judged from here: child,
            // parent, then grandparent. The verdict stays that of the first sighting, so monitors
            // run once and a swallowed event is stopped at every step.
            s.lastEvent = event;
            s.lastReceiver = receiver;
            return s.lastSwallowed;
        }

        // Saved before the reset below: a double click that continues a press takes over that
        // press's verdict.
        const bool pressSwallowed = s.lastSwallowed;
        s.lastKey = key;
        s.lastEvent = event;
        s.lastReceiver = receiver;
        s.lastSwallowed = false;
        // Qt's buttons() already describes the state after the event, so a release no longer lists
        // its button.
        if (auto mouse = dynamic_cast<const QMouseEvent*>(event))
            s.buttonsSeen = mouse->buttons();
        if (auto keyEvent = dynamic_cast<const QKeyEvent*>(event)) {
            Qt::KeyboardModifiers held = keyEvent->modifiers();
            // Sets or clears the key's own modifier by hand, as in fillKey(). For an ordinary key
            // this changes nothing.
            held.setFlag(modifierOfKey(keyEvent->key()), event->type() == QEvent::KeyPress);
            s.modifiersSeen = held;
        } else if (auto input = dynamic_cast<const QInputEvent*>(event); input && !enterLeave) {
            s.modifiersSeen = input->modifiers();
        }
        // No native event is made and no monitor runs here, since both already happened for the
        // press. The key was stored above, so further copies of the double click are recognised as
        // well.
        if (event->type() == QEvent::MouseButtonDblClick && continuesPress(s, *static_cast<QMouseEvent*>(event))) {
            s.lastSwallowed = pressSwallowed;
            return s.lastSwallowed;
        }
        // Set before the monitors run, so that an action asking for currentEvent() gets the event
        // it was called for.
        s.current = makeNativeEvent(s, receiver, event);
        s.lastSwallowed = !runLocalMonitors(s, s.current);
        return s.lastSwallowed;
    }
};

void ensureInstalled()
{
    State& s = state();
    // Before the application exists this does nothing. Most queries call it again, so the filter
    // is installed as soon as it can be.
    if (s.installed || !QCoreApplication::instance())
        return;
    // The filter lives as long as the application; events only reach it on
    // the main thread.
    QCoreApplication::instance()->installEventFilter(new InputFilter(QCoreApplication::instance()));
    s.installed = true;
}

// Works without an application too: the monitor is stored and starts to hear events once the
// filter is in place.
std::uint64_t addMonitor(std::uint64_t mask, InputState::MonitorAction action, bool local)
{
    ensureInstalled();
    State& s = state();
    const std::uint64_t id = s.nextMonitor++;
    s.monitors.emplace(id, Monitor{mask, std::move(action), local});
    return id;
}

// Every program that uses the input state gets the filter with its application.
void installAtStart()
{
    ensureInstalled();
}

} // namespace

// Qt calls the function while the application object is being constructed, so the filter is there
// before the first input arrives.
Q_COREAPP_STARTUP_FUNCTION(installAtStart)

void InputState::install()
{
    ensureInstalled();
}

// Qt's names follow the macOS convention: ControlModifier is the Command key and MetaModifier the
// Control key. flagsFromModifiers(), modifiersFromFlags() and scriptKey() must keep the same
// pairing.
bool InputState::isKeyDown(Key key)
{
    const Qt::KeyboardModifiers held = keyboardModifiers();
    switch (key) {
    case Key::Shift: return held & Qt::ShiftModifier;
    case Key::Control: return held & Qt::MetaModifier;
    case Key::Option: return held & Qt::AltModifier;
    case Key::Command: return held & Qt::ControlModifier;
    }
    return false;
}

Qt::KeyboardModifiers InputState::keyboardModifiers()
{
    ensureInstalled();
    const State& s = state();
    if (s.scriptedModifiers)
        return *s.scriptedModifiers;
    // The window system's answer where there is a window system; headless,
    // what the key events delivered here said.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QString platform = QGuiApplication::platformName();
        // These two platforms have no real keyboard to ask, so the answer comes from the events
        // seen.
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            return QGuiApplication::queryKeyboardModifiers();
    }
    return s.modifiersSeen;
}

std::uint64_t InputState::modifierFlags()
{
    return flagsFromModifiers(keyboardModifiers());
}

Qt::MouseButtons InputState::mouseButtons()
{
    ensureInstalled();
    const State& s = state();
    // Without a script this is what the last mouse event said, not a fresh question to the system.
    return s.scriptedButtons ? *s.scriptedButtons : s.buttonsSeen;
}

std::uint64_t InputState::pressedMouseButtons()
{
    return platformButtons(mouseButtons());
}

QPoint InputState::pointerPosition()
{
    const State& s = state();
    return s.scriptedPointer ? *s.scriptedPointer : QCursor::pos();
}

double InputState::doubleClickInterval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

// Judges the current event, not the keys held now, so it has to be asked while the press is being
// handled. After the release the current event is a mouse up and the answer is false.
bool InputState::isContextualClick()
{
    const kx::ns::Ref<NativeEvent> event = currentEvent();
    if (!event)
        return false;
    switch (event->type()) {
    case NativeEvent::RightMouseDown:
        return true;
    case NativeEvent::LeftMouseDown:
        return event->modifierFlags() & NativeEvent::ControlKeyMask;
    default:
        return false;
    }
}

kx::ns::Ref<NativeEvent> InputState::currentEvent()
{
    ensureInstalled();
    return state().current;
}

// Answers at once from the scripted queue and never waits. The front event is taken off even if it
// does not match: with a key down queued, asking for a mouse up returns nullptr and the key down
// is gone.
kx::ns::Ref<NativeEvent> InputState::nextEventMatchingMask(std::uint64_t mask, double timeoutSeconds)
{
    Q_UNUSED(timeoutSeconds)
    State& s = state();
    if (s.scriptedLookAhead.empty())
        return nullptr;
    kx::ns::Ref<NativeEvent> answer = s.scriptedLookAhead.front();
    s.scriptedLookAhead.pop_front();
    if (!answer || !(mask & NativeEvent::maskFor(answer->type())))
        return nullptr;
    return answer;
}

std::uint64_t InputState::addLocalMonitor(std::uint64_t mask, MonitorAction action)
{
    return addMonitor(mask, std::move(action), true);
}

std::uint64_t InputState::addGlobalMonitor(std::uint64_t mask, MonitorAction action)
{
    return addMonitor(mask, std::move(action), false);
}

void InputState::removeMonitor(std::uint64_t monitor)
{
    state().monitors.erase(monitor);
}

int InputState::monitorCount()
{
    return int(state().monitors.size());
}

// Only these five modifiers are translated; other bits are dropped. For the five,
// modifiersFromFlags() is the exact inverse.
std::uint64_t InputState::flagsFromModifiers(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= NativeEvent::ShiftKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= NativeEvent::ControlKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= NativeEvent::OptionKeyMask;
    if (modifiers & Qt::ControlModifier)
        flags |= NativeEvent::CommandKeyMask;
    if (modifiers & Qt::KeypadModifier)
        flags |= NativeEvent::NumericPadKeyMask;
    return flags;
}

Qt::KeyboardModifiers InputState::modifiersFromFlags(std::uint64_t flags)
{
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ShiftModifier, flags & NativeEvent::ShiftKeyMask);
    modifiers.setFlag(Qt::MetaModifier, flags & NativeEvent::ControlKeyMask);
    modifiers.setFlag(Qt::AltModifier, flags & NativeEvent::OptionKeyMask);
    modifiers.setFlag(Qt::ControlModifier, flags & NativeEvent::CommandKeyMask);
    modifiers.setFlag(Qt::KeypadModifier, flags & NativeEvent::NumericPadKeyMask);
    return modifiers;
}

void InputState::scriptKey(Key key, bool down)
{
    // Starts from the present answer, so calls add up: Shift down, then Option down holds both.
    // The first call also freezes whatever is really held, and real keys are ignored until the
    // script is lifted.
    Qt::KeyboardModifiers held = keyboardModifiers();
    const Qt::KeyboardModifier modifier = key == Key::Shift    ? Qt::ShiftModifier
                                          : key == Key::Control ? Qt::MetaModifier
                                          : key == Key::Option  ? Qt::AltModifier
                                                                : Qt::ControlModifier;
    held.setFlag(modifier, down);
    state().scriptedModifiers = held;
}

void InputState::scriptModifiers(std::optional<Qt::KeyboardModifiers> held)
{
    state().scriptedModifiers = held;
}

void InputState::scriptMouseButtons(std::optional<Qt::MouseButtons> buttons)
{
    state().scriptedButtons = buttons;
}

void InputState::scriptPointer(std::optional<QPoint> position)
{
    state().scriptedPointer = position;
}

void InputState::scriptNextEvent(kx::ns::Ref<NativeEvent> event)
{
    state().scriptedLookAhead.push_back(std::move(event));
}

// Lasts only until the next real input event, which replaces it.
void InputState::scriptCurrentEvent(kx::ns::Ref<NativeEvent> event)
{
    state().current = std::move(event);
}

// Also forgets what was observed, so the next press counts 1 and the next event is new. Monitors,
// their ids and the installed filter remain. The last key, verdict and press time may stay,
// because they are not used without a receiver, a current event or a press button.
void InputState::resetScript()
{
    State& s = state();
    s.scriptedModifiers.reset();
    s.scriptedButtons.reset();
    s.scriptedPointer.reset();
    s.scriptedLookAhead.clear();
    s.current = nullptr;
    s.inMomentum = false;
    s.buttonsSeen = Qt::NoButton;
    s.modifiersSeen = Qt::NoModifier;
    s.lastReceiver = nullptr;
    s.lastEvent = nullptr;
    s.lastClickCount = 0;
    s.lastPressButton = Qt::NoButton;
}

} // namespace kx::ui
