// Messages that reach a live receiver whose class chain has no method for the
// selector. The run-time answers them with an empty value and goes on, as the
// platform does, which also hides a misspelt selector or a method our layer
// lacks; a hook lets the program log them and the tests fail on them.
// Messages to nil and to handles that have gone are never reported: answering
// nothing there is the platform's rule, not a fault. An empty selector is not
// a message and is not reported either.
#pragma once

#include "platform/foundation/Class.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kx::ns {

struct UnansweredMessage {
    // The class the lookup started from: a metaclass for a message sent to a
    // class object.
    const Class* receiverClass = nullptr;
    QByteArray selector;

    bool toClassObject() const { return receiverClass && receiverClass->isMetaclass(); }
    // The receiver's class (for a class object, the class itself).
    QString className() const;
    // "-[NSView frameSize]", or "+[NSColor fooColor]" for a class object.
    QString methodName() const;
};

using UnansweredMessageHook = std::function<void(const UnansweredMessage&)>;

// Installs the hook, answering the one it replaces; an empty hook turns
// reporting off. The hook runs on the thread that sent the message, outside
// the run-time's locks; messages it sends itself that go unanswered are not
// reported again.
UnansweredMessageHook setUnansweredMessageHook(UnansweredMessageHook hook);

// Hands an unanswered message to the installed hook (the run-time calls it).
void reportUnansweredMessage(const Class* receiverClass, const QByteArray& selector);

// A hook that writes one line through `write` the first time each class and
// selector goes unanswered ("Runtime.sendMessage no method answers
// -[NSView frameSize]"); later sends of the same pair write nothing. Safe to
// call from any thread.
UnansweredMessageHook logFirstOfEach(std::function<void(const QString&)> write);

} // namespace kx::ns
