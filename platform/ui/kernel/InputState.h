// What the keyboard and the pointer are doing: the modifier keys held now, the
// mouse buttons down, the pointer's position, the double-click interval, and
// the native event being handled ("the application's current event").
//
// Our keyboard map: Command is Qt's Control modifier (the Ctrl key), Option is
// Alt, Control is Meta, Shift is Shift. So a Linux user presses Ctrl+S where a
// Mac user presses Command-S, and a contextual click is a right click or a
// left click with Meta held.
//
// An application-wide event filter turns every mouse, key, wheel and gesture
// event into a native event object as it is delivered; code running inside
// the handler reads it as the current event. As on the platform, the current
// event stays the last one taken until the next input event arrives. Local
// event monitors see each event once, before any widget does, and may swallow
// it.
//
// Everything here can be scripted by tests: the keys held ("Option held"),
// the buttons down, the pointer, and the answers of the scroll look-ahead.
// Linux input brings no scroll momentum, so a test scripts whole sequences of
// wheel events and what the look-ahead finds.
#pragma once

#include "platform/foundation/Ref.h"
#include "platform/ui/kernel/NativeEvent.h"

#include <QPoint>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>

class QEvent;

namespace kx::ui {

class InputState {
public:
    enum class Key { Shift, Control, Option, Command };

    // Installs the filter on the application. Idempotent: a program that uses
    // the input state has it installed as its application object is made, and
    // the accessors below install it too.
    static void install();

    // --- modifier keys, asked now (not from the event queue)
    static bool isKeyDown(Key key);
    static bool shiftKey() { return isKeyDown(Key::Shift); }
    static bool controlKey() { return isKeyDown(Key::Control); }
    static bool optionKey() { return isKeyDown(Key::Option); }
    static bool commandKey() { return isKeyDown(Key::Command); }
    // The keys held as Qt modifiers, and as the platform's modifier-flag bits.
    static Qt::KeyboardModifiers keyboardModifiers();
    static std::uint64_t modifierFlags();

    // --- mouse
    static Qt::MouseButtons mouseButtons();
    static bool isMouseDown() { return mouseButtons() != Qt::NoButton; }
    // The platform's bits: 1 left, 2 right, 4 the middle button, …
    static std::uint64_t pressedMouseButtons();
    // In global top-left screen coordinates, points.
    static QPoint pointerPosition();
    // Seconds.
    static double doubleClickInterval();
    // A right click, or a left click with Control held: true only while a
    // mouse-down event is the current event.
    static bool isContextualClick();

    // --- the current native event; nil before the first input event.
    static kx::ns::Ref<NativeEvent> currentEvent();

    // The look-ahead for an event of the mask (bit n for type n), waiting no
    // longer than `timeoutSeconds`, without taking it from the queue. It
    // answers at once: Qt ends a scroll with ScrollEnd only when no scroll
    // event follows, so without a scripted answer it is nil.
    static kx::ns::Ref<NativeEvent> nextEventMatchingMask(std::uint64_t mask, double timeoutSeconds);

    // --- event monitors. The action gets the event's native handle and
    // answers the event to go on with: the same to pass it, 0 to swallow it.
    // Answering another event also lets the original pass: a Qt event cannot
    // be replaced on its way. An action runs at the event boundary; when it
    // fails, the event passes. Global monitors watch other applications' events,
    // which never reach this program, so their actions are never called.
    using MonitorAction = std::function<std::uint64_t(std::uint64_t event)>;
    static std::uint64_t addLocalMonitor(std::uint64_t mask, MonitorAction action);
    static std::uint64_t addGlobalMonitor(std::uint64_t mask, MonitorAction action);
    // Removes a monitor (an unknown or removed one: nothing happens).
    static void removeMonitor(std::uint64_t monitor);
    static int monitorCount();

    // --- mapping between Qt and the platform
    static std::uint64_t flagsFromModifiers(Qt::KeyboardModifiers modifiers);
    static Qt::KeyboardModifiers modifiersFromFlags(std::uint64_t flags);

    // --- scripting (tests)
    static void scriptKey(Key key, bool down);
    static void scriptModifiers(std::optional<Qt::KeyboardModifiers> held);
    static void scriptMouseButtons(std::optional<Qt::MouseButtons> buttons);
    static void scriptPointer(std::optional<QPoint> position);
    // Queues one answer of the look-ahead (nil: nothing follows); answers are
    // taken in order, one per question.
    static void scriptNextEvent(kx::ns::Ref<NativeEvent> event);
    // Makes the event the current one until the next input event arrives
    // (what Qt cannot deliver: fractional precise deltas, a chosen subtype).
    static void scriptCurrentEvent(kx::ns::Ref<NativeEvent> event);
    // Drops every scripted state and answer, the current event and the
    // scroll-gesture state.
    static void resetScript();
};

} // namespace kx::ui
