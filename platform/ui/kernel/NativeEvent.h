// The native event object ("NSEvent") that code reads while an input event is
// delivered: the current event of the shared application, the argument of
// event monitors and of the native event messages (rotateWithEvent: …).
//
// It is a snapshot made from a Qt input event by the input-state filter, with
// the platform's numbers: event types, modifier-flag bits and scroll phases as
// the platform defines them. Qt brings less than the platform does: no
// pressure, no tablet subtypes, and no momentum on Linux input (a scroll
// event's momentum phase comes only from Qt's ScrollMomentum phase, which only
// scripted sequences produce here).
#pragma once

#include "platform/foundation/Object.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace kx::ui {

class NativeEvent : public kx::ns::Object {
public:
    // The platform's event types; an event mask has bit n for type n.
    enum Type : int {
        None = 0,
        LeftMouseDown = 1,
        LeftMouseUp = 2,
        RightMouseDown = 3,
        RightMouseUp = 4,
        MouseMoved = 5,
        LeftMouseDragged = 6,
        RightMouseDragged = 7,
        MouseEntered = 8,
        MouseExited = 9,
        KeyDown = 10,
        KeyUp = 11,
        FlagsChanged = 12,
        Rotate = 18,
        BeginGesture = 19,
        EndGesture = 20,
        ScrollWheel = 22,
        OtherMouseDown = 25,
        OtherMouseUp = 26,
        OtherMouseDragged = 27,
        Gesture = 29,
        Magnify = 30,
        Swipe = 31,
        SmartMagnify = 32,
    };

    // Modifier-flag bits of modifierFlags().
    enum ModifierFlag : std::uint64_t {
        ShiftKeyMask = 0x20000,
        ControlKeyMask = 0x40000,
        OptionKeyMask = 0x80000,
        CommandKeyMask = 0x100000,
        NumericPadKeyMask = 0x200000,
    };

    // Scroll phases (phase, momentumPhase).
    enum Phase : int {
        PhaseNone = 0,
        PhaseBegan = 1,
        PhaseStationary = 2,
        PhaseChanged = 4,
        PhaseEnded = 8,
        PhaseCancelled = 16,
        PhaseMayBegin = 32,
    };

    // The bit of one event type in an event mask (1 << type).
    static constexpr std::uint64_t maskFor(Type type) { return std::uint64_t(1) << type; }

    // The registered native class, "NSEvent".
    static const kx::ns::Class* nativeClass();

    struct Fields {
        Type type = None;
        std::uint64_t modifierFlags = 0;
        // Seconds since the system started, as the platform's timestamp.
        double timestamp = 0;
        // Top-left window coordinates in points, as every caller here uses them.
        QPointF locationInWindow;
        // The native handle of the window the event is for; 0 for none.
        std::uint64_t window = 0;
        int clickCount = 0;
        int buttonNumber = 0;          // 0 left, 1 right, 2 and up the others
        int keyCode = 0;               // the platform's virtual key code
        QString characters;
        QString charactersIgnoringModifiers;
        bool isARepeat = false;
        double deltaX = 0;             // lines for a plain wheel, points otherwise
        double deltaY = 0;
        double scrollingDeltaX = 0;
        double scrollingDeltaY = 0;
        bool hasPreciseScrollingDeltas = false;
        int subtype = 0;               // 1 for phased (trackpad) scroll events
        int phase = PhaseNone;
        int momentumPhase = PhaseNone;
        double magnification = 0;      // magnify events
        double rotation = 0;           // rotate events, degrees
    };

    static kx::ns::Ref<NativeEvent> make(const Fields& fields);

    const Fields& fields() const { return m_fields; }
    Type type() const { return m_fields.type; }
    std::uint64_t modifierFlags() const { return m_fields.modifierFlags; }
    int clickCount() const { return m_fields.clickCount; }
    int phase() const { return m_fields.phase; }
    int momentumPhase() const { return m_fields.momentumPhase; }
    int subtype() const { return m_fields.subtype; }
    double scrollingDeltaY() const { return m_fields.scrollingDeltaY; }
    bool hasPreciseScrollingDeltas() const { return m_fields.hasPreciseScrollingDeltas; }

    // What the event answers to one of the platform's accessor selectors
    // ("type", "modifierFlags", "scrollingDeltaY", "locationInWindow" (a
    // QPointF) …); an invalid value for a selector it does not know. The
    // message table serves the event's messages from here.
    QVariant answer(const QByteArray& selector) const;

    QString description() const override;

private:
    explicit NativeEvent(const Fields& fields);
    Fields m_fields;
};

} // namespace kx::ui
