// The run-time side of native objects: which handles are live and of which
// class, and messages sent by selector. The framework layer registers every
// window, view and menu item it places under its native class name, so code
// that holds a bare handle can ask its class, and a destroyed one reads as
// none. A message goes to the receiver's class's method for the selector
// (superclasses searched in turn); a message to none, or that no class
// answers, does nothing and answers an empty value, as the platform does.
#pragma once

#include "platform/foundation/Class.h"

#include <QByteArray>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>

namespace kx::ns {

class Object;

using Handle = std::uint64_t;

// A method: the receiver's handle, the selector as sent, the arguments.
using Implementation = std::function<QVariant(Handle receiver, const QByteArray& selector, const QVariantList& arguments)>;

class NativeHandles {
public:
    static void add(Handle handle, const Class* cls);
    static void remove(Handle handle);
    // The class a live handle was registered with; nil for none, unknown or destroyed.
    static const Class* classOf(Handle handle);
};

// Sends to a live native handle.
QVariant sendMessage(Handle receiver, const char* selector, const QVariantList& arguments = {});
// Sends to a Foundation object (its class's table).
QVariant sendMessage(const Object* receiver, const char* selector, const QVariantList& arguments = {});

} // namespace kx::ns
