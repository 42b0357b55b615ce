// A clock that moves only when a test says so. Timers and deferred calls made
// while it is installed wait on it: advance() moves time forward step by step
// and fires, on the calling (main) thread, every one that falls due, in order
// of due time. Installing it is scoped: the destructor puts the system clock back.
#pragma once

#include "platform/core/Clock.h"

#include <QHash>

#include <functional>

namespace kx {

class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 wallMilliseconds = 1'700'000'000'000);
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    qint64 microseconds() const override { return m_micros; }
    qint64 wallMilliseconds() const override { return m_wallStart + m_micros / 1000; }

    // Moves time forward, firing what falls due on the way (also what the
    // fired callbacks schedule within the span). advance(0) runs what is due now.
    void advance(qint64 microseconds);
    void advanceMilliseconds(qint64 ms) { advance(ms * 1000); }
    void advanceSeconds(double s) { advance(qint64(s * 1'000'000)); }

    // For Timer and callLater: an alarm fires once at its due time.
    int addAlarm(qint64 dueMicroseconds, std::function<void()> action);
    void removeAlarm(int id);
    int pendingAlarms() const { return int(m_alarms.size()); }

private:
    struct Alarm {
        qint64 due;
        quint64 order;
        std::function<void()> action;
    };

    qint64 m_micros = 0;
    qint64 m_wallStart;
    quint64 m_nextOrder = 0;
    QHash<int, Alarm> m_alarms;
};

} // namespace kx
