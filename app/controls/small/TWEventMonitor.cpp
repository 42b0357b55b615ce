#include "app/controls/small/TWEventMonitor.h"

#include "app/core/appkit/AppKitModule.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeEventMonitors.h"

QList<std::weak_ptr<TWEventMonitor>>& TWEventMonitor::objects()
{
    static QList<std::weak_ptr<TWEventMonitor>> list;
    return list;
}

std::shared_ptr<TWEventMonitor> TWEventMonitor::add(const char* selector, std::uint64_t mask, TWEventMonitorAction action)
{
    kx::ui::installEventMonitorMessages();
    // The block holds the action for as long as the monitor is installed.
    const kx::ui::EventMonitorHandler block = [action = std::move(action)](kx::ns::Handle event) -> kx::ns::Handle {
        return action ? kx::ns::Handle(action(std::int64_t(event))) : event;
    };
    std::shared_ptr<TWEventMonitor> monitor(new TWEventMonitor());
    const QVariant answer = kx::ns::sendMessage(AppKit::NSEventClass(), selector, {qulonglong(mask), QVariant::fromValue(block)});
    monitor->m_monitorObject = std::int64_t(kx::ns::handleFromValue(answer));
    objects().append(monitor);
    return monitor;
}

std::shared_ptr<TWEventMonitor> TWEventMonitor::addLocalMonitor(std::uint64_t mask, TWEventMonitorAction action)
{
    return add("addLocalMonitorForEventsMatchingMask:handler:", mask, std::move(action));
}

std::shared_ptr<TWEventMonitor> TWEventMonitor::addGlobalMonitor(std::uint64_t mask, TWEventMonitorAction action)
{
    return add("addGlobalMonitorForEventsMatchingMask:handler:", mask, std::move(action));
}

TWEventMonitor::~TWEventMonitor()
{
    release();
    // The entry of a monitor being destroyed no longer locks; it is the first
    // expired one from the end that was this monitor's. Entries of monitors
    // that went earlier were removed by their own destructors.
    QList<std::weak_ptr<TWEventMonitor>>& list = objects();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list[i].expired()) {
            list.removeAt(i);
            break;
        }
    }
}

void TWEventMonitor::release()
{
    if (m_monitorObject == 0)
        return;
    kx::ns::sendMessage(AppKit::NSEventClass(), "removeMonitor:", {kx::ns::handleValue(kx::ns::Handle(m_monitorObject))});
    m_monitorObject = 0;
}

void TWEventMonitor::releaseAll()
{
    QList<std::weak_ptr<TWEventMonitor>>& list = objects();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (std::shared_ptr<TWEventMonitor> monitor = list[i].lock())
            monitor->release();
    }
}
