// An installed event monitor: every event of the mask is handed to the
// action as a native event (its handle), and for a local monitor the action
// answers the event to go on with, 0 to swallow it (any other answer lets the
// original pass: an event here cannot be replaced on its way). The monitor
// stays installed until release(), releaseAll() or its destruction; the
// caller keeps the object for as long as it wants the monitor.
//
// A global monitor would watch other programs' events, which never reach this
// program: addGlobalMonitor installs nothing and its monitor object is 0.
#pragma once

#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

class TWEventMonitor {
public:
    using TWEventMonitorAction = std::function<std::int64_t(std::int64_t event)>;

    static std::shared_ptr<TWEventMonitor> addLocalMonitor(std::uint64_t mask, TWEventMonitorAction action);
    static std::shared_ptr<TWEventMonitor> addGlobalMonitor(std::uint64_t mask, TWEventMonitorAction action);

    TWEventMonitor(const TWEventMonitor&) = delete;
    TWEventMonitor& operator=(const TWEventMonitor&) = delete;
    virtual ~TWEventMonitor();

    // Removes the native monitor; a second call does nothing.
    void release();
    // Removes every live monitor's native monitor; the monitors and their
    // entries stay.
    static void releaseAll();

    std::int64_t mNSEventMonitorObject() const { return m_monitorObject; }
    // The class-wide registry, one weak entry per monitor made.
    static QList<std::weak_ptr<TWEventMonitor>>& objects();

private:
    TWEventMonitor() = default;
    static std::shared_ptr<TWEventMonitor> add(const char* selector, std::uint64_t mask, TWEventMonitorAction action);

    std::int64_t m_monitorObject = 0;
};
