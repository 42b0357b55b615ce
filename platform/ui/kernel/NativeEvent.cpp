/*
 * Holds an event's fields as a snapshot and lets callers read them by selector name. One table
 * maps each selector to a function that reads its field, and two routes share it: a direct
 * question to the event, and a message sent to it through the class registry. Making the first
 * event also registers the class, because the constructor asks for it.
 */
#include "platform/ui/kernel/NativeEvent.h"

#include "platform/foundation/Runtime.h"

#include <QHash>

#include <functional>

namespace kx::ui {

namespace {

using Reader = std::function<QVariant(const NativeEvent::Fields&)>;

// An entry added here serves both routes. The selector matches its field's name except for
// windowNumber, which reads the window handle. Integers are widened to 64 bits, so a key-down type
// answers as an unsigned 10.
const QHash<QByteArray, Reader>& readers()
{
    static const QHash<QByteArray, Reader> readers = {
        {"type", [](const NativeEvent::Fields& f) { return QVariant(qulonglong(f.type)); }},
        {"modifierFlags", [](const NativeEvent::Fields& f) { return QVariant(qulonglong(f.modifierFlags)); }},
        {"timestamp", [](const NativeEvent::Fields& f) { return QVariant(f.timestamp); }},
        {"locationInWindow", [](const NativeEvent::Fields& f) { return QVariant(f.locationInWindow); }},
        {"windowNumber", [](const NativeEvent::Fields& f) { return QVariant(qulonglong(f.window)); }},
        {"clickCount", [](const NativeEvent::Fields& f) { return QVariant(qlonglong(f.clickCount)); }},
        {"buttonNumber", [](const NativeEvent::Fields& f) { return QVariant(qlonglong(f.buttonNumber)); }},
        {"keyCode", [](const NativeEvent::Fields& f) { return QVariant(qulonglong(f.keyCode)); }},
        {"characters", [](const NativeEvent::Fields& f) { return QVariant(f.characters); }},
        {"charactersIgnoringModifiers", [](const NativeEvent::Fields& f) { return QVariant(f.charactersIgnoringModifiers); }},
        {"isARepeat", [](const NativeEvent::Fields& f) { return QVariant(f.isARepeat); }},
        {"deltaX", [](const NativeEvent::Fields& f) { return QVariant(f.deltaX); }},
        {"deltaY", [](const NativeEvent::Fields& f) { return QVariant(f.deltaY); }},
        {"scrollingDeltaX", [](const NativeEvent::Fields& f) { return QVariant(f.scrollingDeltaX); }},
        {"scrollingDeltaY", [](const NativeEvent::Fields& f) { return QVariant(f.scrollingDeltaY); }},
        {"hasPreciseScrollingDeltas", [](const NativeEvent::Fields& f) { return QVariant(f.hasPreciseScrollingDeltas); }},
        {"subtype", [](const NativeEvent::Fields& f) { return QVariant(qlonglong(f.subtype)); }},
        {"phase", [](const NativeEvent::Fields& f) { return QVariant(qulonglong(f.phase)); }},
        {"momentumPhase", [](const NativeEvent::Fields& f) { return QVariant(qulonglong(f.momentumPhase)); }},
        {"magnification", [](const NativeEvent::Fields& f) { return QVariant(f.magnification); }},
        {"rotation", [](const NativeEvent::Fields& f) { return QVariant(f.rotation); }},
    };
    return readers;
}

} // namespace

const kx::ns::Class* NativeEvent::nativeClass()
{
    // The static initializer runs once, so the class is registered and its methods are added a
    // single time.
    static const kx::ns::Class* cls = [] {
        const kx::ns::Class* c = kx::ns::Class::registerClass(QStringLiteral("NSEvent"), kx::ns::Class::NSObject());
        // The accessors answer as messages too, for code that holds the event as an object.
        for (auto it = readers().cbegin(); it != readers().cend(); ++it) {
            // The lambda outlives the loop's iterator, so it keeps its own copy of the reader.
            const Reader read = it.value();
            c->addMethod(it.key(), [read](kx::ns::Handle, const QByteArray&, const QVariantList&) -> QVariant {
                // The handle argument is unused; the event comes from the runtime's current
                // receiver. A null receiver or an object of another type yields an invalid value.
                const auto* event = dynamic_cast<const NativeEvent*>(kx::ns::currentReceiverObject());
                return event ? read(event->fields()) : QVariant();
            });
        }
        return c;
    }();
    return cls;
}

NativeEvent::NativeEvent(const Fields& fields) : Object(nativeClass()), m_fields(fields) {}

kx::ns::Ref<NativeEvent> NativeEvent::make(const Fields& fields)
{
    return kx::ns::Ref<NativeEvent>::adopt(new NativeEvent(fields));
}

// The match is exact, without a trailing colon. A known selector that doesn't apply to the event
// still gives a valid value: magnification on a key event is 0 by default, not invalid.
QVariant NativeEvent::answer(const QByteArray& selector) const
{
    const auto found = readers().constFind(selector);
    return found == readers().cend() ? QVariant() : (*found)(m_fields);
}

QString NativeEvent::description() const
{
    // Each arg fills the lowest placeholder left, so the calls must keep this order. Flags print
    // in hex: Shift with Command, 0x20000 | 0x100000, shows as flags=0x120000.
    return QStringLiteral("NSEvent: type=%1 loc=(%2,%3) flags=0x%4 cnt=%5")
        .arg(int(m_fields.type))
        .arg(m_fields.locationInWindow.x())
        .arg(m_fields.locationInWindow.y())
        .arg(m_fields.modifierFlags, 0, 16)
        .arg(m_fields.clickCount);
}

} // namespace kx::ui
