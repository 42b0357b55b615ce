// The event class's monitor messages and the event's own accessors.
//
// Class messages of "NSEvent": addLocalMonitorForEventsMatchingMask:handler:
// answers a monitor object (held by the class until removeMonitor: takes it
// back) whose handler sees every event of the mask sent to this program, as
// the input state's local monitors do; the handler is an
// EventMonitorHandler value given the event's handle, answering the event to
// go on with (0 swallows it). addGlobalMonitorForEventsMatchingMask:handler:
// answers nil: other programs' events never reach this one, so nothing could
// be watched. removeMonitor: removes a monitor once; a second time, or nil,
// does nothing.
//
// Instances answer the accessors NativeEvent::answer knows ("type",
// "modifierFlags", "keyCode", …).
#pragma once

#include "platform/foundation/Class.h"

#include <QMetaType>

#include <functional>

namespace kx::ui {

// The handler block of an event monitor: the event's handle in, the event to
// go on with out.
using EventMonitorHandler = std::function<kx::ns::Handle(kx::ns::Handle event)>;

// Installs the messages above; idempotent.
void installEventMonitorMessages();

// Monitor objects the class holds now (tests).
int installedEventMonitorCount();

} // namespace kx::ui

Q_DECLARE_METATYPE(kx::ui::EventMonitorHandler)
