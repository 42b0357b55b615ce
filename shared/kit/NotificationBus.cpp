#include "shared/kit/NotificationBus.h"

#include <mutex>

namespace twNotificationCenter {
namespace {

std::mutex busMutex;
std::shared_ptr<Bus> installedBus;

std::shared_ptr<Bus> currentBus()
{
    std::lock_guard lock(busMutex);
    return installedBus;
}

} // namespace

void setBus(std::shared_ptr<Bus> bus)
{
    std::lock_guard lock(busMutex);
    installedBus = std::move(bus);
}

void send(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (auto bus = currentBus())
        bus->send(name, value, sender);
}

void listen(const std::shared_ptr<twNotificationListener>& listener, const QStringList& names)
{
    if (auto bus = currentBus())
        bus->listen(listener, names);
}

void stopListening(const twNotificationListener* listener)
{
    if (auto bus = currentBus())
        bus->stopListening(listener);
}

} // namespace twNotificationCenter
