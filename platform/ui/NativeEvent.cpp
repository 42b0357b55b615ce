/*
 * Wraps a set of event fields as a native NSEvent object and answers selectors from it. make()
 * builds the object around its own copy of the fields; answer() then finds a reader for the
 * selector in a shared table and applies it to that copy. The table holds no event data, so one
 * instance serves all events.
 */
#include "platform/ui/NativeEvent.h"

#include <QHash>

#include <functional>

namespace kx::ui {

// Registered on the first call and kept for the run. The constructor passes it to the Object base,
// so making the first event is enough to register the class.
const kx::ns::Class* NativeEvent::nativeClass()
{
    static const kx::ns::Class* cls =
        kx::ns::Class::registerClass(QStringLiteral("NSEvent"), kx::ns::Class::NSObject());
    return cls;
}

NativeEvent::NativeEvent(const Fields& fields) : Object(nativeClass()), m_fields(fields) {}

kx::ns::Ref<NativeEvent> NativeEvent::make(const Fields& fields)
{
    // The new object goes straight into a Ref through adopt, which takes over the reference from
    // new; callers hold events by Ref and never delete them.
    return kx::ns::Ref<NativeEvent>::adopt(new NativeEvent(fields));
}

// Only selectors without arguments can be answered, since nothing but the selector's name comes
// in.
QVariant NativeEvent::answer(const QByteArray& selector) const
{
    using Reader = std::function<QVariant(const Fields&)>;
    // Keys must match the selector's spelling exactly, including case. Integers are widened to
    // qulonglong or qlonglong by signedness, so receivers meet two integer types whatever the
    // fields' own widths. A new property needs one entry here and a field to read.
    static const QHash<QByteArray, Reader> readers = {
        {"type", [](const Fields& f) { return QVariant(qulonglong(f.type)); }},
        {"modifierFlags", [](const Fields& f) { return QVariant(qulonglong(f.modifierFlags)); }},
        {"timestamp", [](const Fields& f) { return QVariant(f.timestamp); }},
        {"locationInWindow", [](const Fields& f) { return QVariant(f.locationInWindow); }},
        {"windowNumber", [](const Fields& f) { return QVariant(qulonglong(f.window)); }},
        {"clickCount", [](const Fields& f) { return QVariant(qlonglong(f.clickCount)); }},
        {"buttonNumber", [](const Fields& f) { return QVariant(qlonglong(f.buttonNumber)); }},
        {"keyCode", [](const Fields& f) { return QVariant(qulonglong(f.keyCode)); }},
        {"characters", [](const Fields& f) { return QVariant(f.characters); }},
        {"charactersIgnoringModifiers", [](const Fields& f) { return QVariant(f.charactersIgnoringModifiers); }},
        {"isARepeat", [](const Fields& f) { return QVariant(f.isARepeat); }},
        {"deltaX", [](const Fields& f) { return QVariant(f.deltaX); }},
        {"deltaY", [](const Fields& f) { return QVariant(f.deltaY); }},
        {"scrollingDeltaX", [](const Fields& f) { return QVariant(f.scrollingDeltaX); }},
        {"scrollingDeltaY", [](const Fields& f) { return QVariant(f.scrollingDeltaY); }},
        {"hasPreciseScrollingDeltas", [](const Fields& f) { return QVariant(f.hasPreciseScrollingDeltas); }},
        {"subtype", [](const Fields& f) { return QVariant(qlonglong(f.subtype)); }},
        {"phase", [](const Fields& f) { return QVariant(qulonglong(f.phase)); }},
        {"momentumPhase", [](const Fields& f) { return QVariant(qulonglong(f.momentumPhase)); }},
        {"magnification", [](const Fields& f) { return QVariant(f.magnification); }},
        {"rotation", [](const Fields& f) { return QVariant(f.rotation); }},
    };
    // An unknown selector gives an invalid QVariant, which differs from a valid answer of 0 or
    // false.
    const auto found = readers.constFind(selector);
    return found == readers.cend() ? QVariant() : (*found)(m_fields);
}

QString NativeEvent::description() const
{
    // Each arg() fills the lowest marker left, so the calls must keep the order of the format.
    // Flags are written in base 16 without padding: 1048576 appears as 0x100000.
    return QStringLiteral("NSEvent: type=%1 loc=(%2,%3) flags=0x%4 cnt=%5")
        .arg(int(m_fields.type))
        .arg(m_fields.locationInWindow.x())
        .arg(m_fields.locationInWindow.y())
        .arg(m_fields.modifierFlags, 0, 16)
        .arg(m_fields.clickCount);
}

} // namespace kx::ui
