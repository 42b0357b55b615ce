// Method bodies for native classes whose receiver is one of our own objects:
// the receiver is looked up and cast once here, and a message sent to a handle
// of another kind answers nil instead of reaching the body.
#pragma once

#include "platform/foundation/Runtime.h"

#include <QVariant>

namespace kx::ui::receiver {

// A method whose body returns a value (wrapped into a QVariant).
template <typename Receiver, typename Body>
kx::ns::Implementation method(Body body)
{
    return [body](kx::ns::Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
        auto* receiver = dynamic_cast<Receiver*>(kx::ns::currentReceiverObject());
        return receiver ? QVariant(body(*receiver, arguments)) : QVariant();
    };
}

// A method whose body returns nothing.
template <typename Receiver, typename Body>
kx::ns::Implementation voidMethod(Body body)
{
    return [body](kx::ns::Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
        if (auto* receiver = dynamic_cast<Receiver*>(kx::ns::currentReceiverObject()))
            body(*receiver, arguments);
        return {};
    };
}

// An object as a message's answer; nil for none.
inline QVariant valueOf(const kx::ns::Ref<kx::ns::Object>& object)
{
    return object ? kx::ns::objectValue(object) : QVariant();
}

} // namespace kx::ui::receiver
