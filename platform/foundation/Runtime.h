// The run-time side of native objects: which handles are live and of which
// class, and messages sent by selector. The framework layer registers every
// window, view and menu item it places under its native class name, so code
// that holds a bare handle can ask its class, and a destroyed one reads as
// none. A message goes to the receiver's class's method for the selector
// (superclasses searched in turn); a message to none, or that no class
// answers, does nothing and answers an empty value, as the platform does.
//
// Values in messages: native objects travel as their Handle (a qulonglong
// QVariant, see handleValue); class objects as `const Class*`; retained
// Foundation objects as Ref<Object>; everything else as plain QVariants.
// Notifications are QVariantMaps with "name", "object" (a handle) and
// "userInfo" (a QVariantMap).
//
// NSObject answers, for every class: respondsToSelector:, performSelector:
// (with zero to two objects), conformsToProtocol:, isKindOfClass:,
// isMemberOfClass:, className, self, init, retain, release, autorelease, and as class
// methods alloc, new and instancesRespondToSelector:. Any of them can be
// replaced for a class like every other method.
#pragma once

#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"

#include <QByteArray>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>

namespace kx::ns {

class NativeHandles {
public:
    static void add(Handle handle, const Class* cls);
    // A Foundation object reachable by its handle while it lives (run-time
    // instances register themselves; see NativeObject).
    static void addObject(const Object* object);
    // Forgets the handle and everything associated with it.
    static void remove(Handle handle);
    // The class a live handle was registered with; nil for none, unknown or destroyed.
    static const Class* classOf(Handle handle);
    // The Foundation object behind a live handle; nil for views and windows.
    static Object* objectOf(Handle handle);
};

// Values attached to a live handle under a key (what a patch keeps on a view
// it does not own). Setting on a handle that is not live does nothing and
// answers false; an invalid value removes the key. They go with the handle.
bool setAssociatedObject(Handle handle, const QByteArray& key, const QVariant& value);
QVariant associatedObject(Handle handle, const QByteArray& key);

// Sends to a live native handle.
QVariant sendMessage(Handle receiver, const char* selector, const QVariantList& arguments = {});
QVariant sendMessage(Handle receiver, const QByteArray& selector, const QVariantList& arguments = {});
// Sends to a Foundation object (its class's table).
QVariant sendMessage(const Object* receiver, const char* selector, const QVariantList& arguments = {});
QVariant sendMessage(const Object* receiver, const QByteArray& selector, const QVariantList& arguments = {});
// Sends to a class object (its class methods).
QVariant sendMessage(const Class* receiver, const char* selector, const QVariantList& arguments = {});
QVariant sendMessage(const Class* receiver, const QByteArray& selector, const QVariantList& arguments = {});

// respondsToSelector: sent to the receiver; nil answers false.
bool respondsToSelector(Handle receiver, const QByteArray& selector);
bool respondsToSelector(const Object* receiver, const QByteArray& selector);
bool respondsToSelector(const Class* receiver, const QByteArray& selector);

// Gives up one reference when the loop of the thread that asks next comes
// round, or when that thread ends if it runs no loop (what each thread's
// autorelease pool does when it drains); without an application object the
// reference is kept.
void autorelease(const Object* object);

// While a method runs (on its thread): the class its lookup started from (a
// metaclass for a message to a class object) and the Foundation object that
// received it, nil for views and windows. Outside a method both are nil.
const Class* currentLookupClass();
Object* currentReceiverObject();

// Message values.
QVariant handleValue(Handle handle);
// A handle from a handle value, an integer, or a Ref<Object>; 0 otherwise.
Handle handleFromValue(const QVariant& value);
QVariant classValue(const Class* cls);
const Class* classFromValue(const QVariant& value);
QVariant objectValue(const Ref<Object>& object);
// The object in a value: a Ref<Object>, or the handle of a live Foundation object.
Object* objectFromValue(const QVariant& value);
// A selector from a QByteArray or a QString value.
QByteArray selectorFromValue(const QVariant& value);

} // namespace kx::ns

Q_DECLARE_METATYPE(kx::ns::Ref<kx::ns::Object>)
