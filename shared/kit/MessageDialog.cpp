/*
 * Keeps the one installed dialog service behind a mutex and forwards dialogs to it.
 */
#include "shared/kit/MessageDialog.h"

#include <mutex>

namespace Tarnkit {

namespace {

std::mutex gServiceMutex;
std::shared_ptr<DialogService>& serviceSlot()
{
    static std::shared_ptr<DialogService> slot;
    return slot;
}

} // namespace

void setDialogService(std::shared_ptr<DialogService> service)
{
    std::lock_guard lock(gServiceMutex);
    serviceSlot() = std::move(service);
}

std::shared_ptr<DialogService> dialogService()
{
    std::lock_guard lock(gServiceMutex);
    return serviceSlot();
}

MessageDialog::Button showMessageDialog(const MessageDialog& dialog, QObject* parentWindow)
{
    // This copy keeps the service alive until the user answers, and the lock is already released,
    // so setDialogService can run meanwhile without blocking.
    const std::shared_ptr<DialogService> service = dialogService();
    return service ? service->show(dialog, parentWindow) : MessageDialog::Button::None;
}

} // namespace Tarnkit
