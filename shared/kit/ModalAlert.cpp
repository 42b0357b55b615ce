/*
 * Holds one handler in a function-local static and passes each message to it, or to the log while
 * the handler is empty.
 */
#include "shared/kit/ModalAlert.h"

#include "shared/kit/Log.h"

namespace Tarnkit {

namespace {

ModalAlertHandler& handler()
{
    static ModalAlertHandler installed;
    return installed;
}

} // namespace

void setModalAlertHandler(ModalAlertHandler newHandler)
{
    handler() = std::move(newHandler);
}

void showModalAlert(const QString& message)
{
    if (handler())
        handler()(message);
    else
        log(message);
}

} // namespace Tarnkit
