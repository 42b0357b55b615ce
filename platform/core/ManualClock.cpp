#include "platform/core/ManualClock.h"

#include <atomic>
#include <limits>

namespace kx {

ManualClock::ManualClock(qint64 wallMilliseconds) : m_wallStart(wallMilliseconds)
{
    Clock::install(this);
}

ManualClock::~ManualClock()
{
    if (&Clock::current() == this)
        Clock::install(nullptr);
}

namespace {

// Alarm ids are unique in the process, not per clock: a timer that outlives
// its clock still holds its old id, and a later clock made at the same address
// must not take that id for one of its own alarms and cancel it.
std::atomic<int> g_nextAlarmId{1};

} // namespace

int ManualClock::addAlarm(qint64 dueMicroseconds, std::function<void()> action)
{
    const int id = g_nextAlarmId++;
    m_alarms.insert(id, Alarm{dueMicroseconds, m_nextOrder++, std::move(action)});
    return id;
}

void ManualClock::removeAlarm(int id)
{
    m_alarms.remove(id);
}

void ManualClock::advance(qint64 microseconds)
{
    const qint64 end = m_micros + std::max<qint64>(0, microseconds);
    for (;;) {
        // The earliest alarm due by the end; ties fire in the order they were set.
        int nextId = 0;
        qint64 nextDue = std::numeric_limits<qint64>::max();
        quint64 nextOrder = std::numeric_limits<quint64>::max();
        for (auto it = m_alarms.cbegin(); it != m_alarms.cend(); ++it) {
            const Alarm& alarm = it.value();
            if (alarm.due > end)
                continue;
            if (alarm.due < nextDue || (alarm.due == nextDue && alarm.order < nextOrder)) {
                nextId = it.key();
                nextDue = alarm.due;
                nextOrder = alarm.order;
            }
        }
        if (nextId == 0)
            break;
        m_micros = std::max(m_micros, nextDue);
        std::function<void()> action = m_alarms.take(nextId).action;
        action();
    }
    m_micros = end;
}

} // namespace kx
