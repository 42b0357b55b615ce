/*
 * Passes a native message to the messenger kept in one function-local static, or to the run-time's
 * sendMessage for as long as that messenger is empty.
 */
#include "platform/ui/kernel/NativeMessages.h"

namespace kx::ui {

namespace {

Messenger& installed()
{
    static Messenger messenger;
    return messenger;
}

} // namespace

void setMessenger(Messenger messenger)
{
    installed() = std::move(messenger);
}

QVariant sendNative(kx::ns::Handle receiver, const char* selector, const QVariantList& arguments)
{
    if (installed())
        return installed()(receiver, QByteArray(selector), arguments);
    return kx::ns::sendMessage(receiver, selector, arguments);
}

} // namespace kx::ui
