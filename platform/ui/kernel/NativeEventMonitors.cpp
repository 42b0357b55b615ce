/*
 * Connects the event class's monitor messages to the input state's local monitors and its accessor
 * messages to NativeEvent::answer. Adding a monitor hands InputState a wrapper around the handler,
 * then files a new native object in monitors() with the id InputState gave; removing finds the
 * entry by handle and takes back both. The object's handle is all the sender holds, so that table
 * is the link between a message and the registration behind it.
 */
#include "platform/ui/kernel/NativeEventMonitors.h"

#include "platform/foundation/NativeObject.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/kernel/NativeEvent.h"

#include <QHash>

namespace kx::ui {

namespace {

using kx::ns::Handle;
using Args = const QVariantList&;

const kx::ns::Class* monitorClass()
{
    static const kx::ns::Class* const cls =
        kx::ns::Class::registerClass(QStringLiteral("_NSEventMonitor"), kx::ns::Class::NSObject());
    return cls;
}

// Monitor objects by handle, each with the input state's monitor id; the
// class holds one reference to each until it is removed.
QHash<Handle, std::pair<kx::ns::Ref<kx::ns::NativeObject>, std::uint64_t>>& monitors()
{
    static QHash<Handle, std::pair<kx::ns::Ref<kx::ns::NativeObject>, std::uint64_t>> table;
    return table;
}

QVariant addLocal(Args a)
{
    // QList::value gives an invalid QVariant for a missing argument, so a short list reads as mask
    // 0 or an empty handler, and an empty handler ends in nil with nothing registered.
    const std::uint64_t mask = a.value(0).toULongLong();
    const EventMonitorHandler handler = a.value(1).value<EventMonitorHandler>();
    if (!handler)
        return {};
    const std::uint64_t id = InputState::addLocalMonitor(mask, [handler](std::uint64_t event) {
        // Reachable by its handle while the handler runs, so the handler can
        // message the event it was given.
        const bool registered = kx::ns::NativeHandles::objectOf(event) != nullptr;
        if (!registered)
            kx::ns::NativeHandles::addObject(kx::ns::objectOfHandle(event));
        // Undoes the registration on every way out, after the handler's answer is computed. An
        // event that already had a registered handle keeps it, because whoever added it still
        // relies on it.
        struct Unregister {
            std::uint64_t handle;
            bool keep;
            ~Unregister()
            {
                if (!keep)
                    kx::ns::NativeHandles::remove(handle);
            }
        } unregister{event, registered};
        return std::uint64_t(handler(Handle(event)));
    });
    kx::ns::Ref<kx::ns::NativeObject> monitor = kx::ns::NativeObject::make(monitorClass());
    const Handle handle = monitor->handle();
    // The table's reference keeps the object alive once the local one goes, so the handle answered
    // below stays usable.
    monitors().insert(handle, {monitor, id});
    return kx::ns::handleValue(handle);
}

void remove(Args a)
{
    const Handle handle = kx::ns::handleFromValue(a.value(0));
    const auto found = monitors().constFind(handle);
    if (found == monitors().cend())
        return;
    // The id is read through the iterator, so this has to come before the erase.
    InputState::removeMonitor(found->second);
    monitors().erase(found);
}

} // namespace

void installEventMonitorMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* cls = NativeEvent::nativeClass();
        // Monitor messages are sent to the class itself and so go on the metaclass; the accessors
        // further down go on the class, for its instances.
        const kx::ns::Class* meta = cls->metaclass();
        meta->addMethod("addLocalMonitorForEventsMatchingMask:handler:",
                        [](Handle, const QByteArray&, Args a) { return addLocal(a); }, "@@:Q@?");
        meta->addMethod("addGlobalMonitorForEventsMatchingMask:handler:",
                        [](Handle, const QByteArray&, Args) { return QVariant(); }, "@@:Q@?");
        meta->addMethod("removeMonitor:", [](Handle, const QByteArray&, Args a) {
            remove(a);
            return QVariant();
        }, "v@:@");
        for (const char* selector : {"type", "modifierFlags", "timestamp", "locationInWindow", "windowNumber",
                                     "clickCount", "buttonNumber", "keyCode", "characters",
                                     "charactersIgnoringModifiers", "isARepeat", "deltaX", "deltaY", "scrollingDeltaX",
                                     "scrollingDeltaY", "hasPreciseScrollingDeltas", "subtype", "phase",
                                     "momentumPhase", "magnification", "rotation"}) {
            // One body serves all these selectors, since the selector sent tells answer() what to
            // fetch.
            cls->addMethod(selector, [](Handle, const QByteArray& sel, Args) -> QVariant {
                auto* event = dynamic_cast<NativeEvent*>(kx::ns::currentReceiverObject());
                return event ? event->answer(sel) : QVariant();
            });
        }
        return true;
    }();
    (void)installed;
}

int installedEventMonitorCount()
{
    return int(monitors().size());
}

} // namespace kx::ui
