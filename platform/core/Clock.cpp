/*
 * Holds one atomic pointer to the installed clock, which it does not own, and a count of installs.
 * While the pointer is null, readers get a system clock built on first use, monotonic for
 * durations and separate from the wall time.
 */
#include "platform/core/Clock.h"

#include "platform/core/ManualClock.h"

#include <QDateTime>

#include <atomic>
#include <chrono>

namespace kx {

namespace {

SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}

std::atomic<Clock*> installedClock{nullptr};
std::atomic<quint64> installs{0};

} // namespace

qint64 SystemClock::microseconds() const
{
    using namespace std::chrono;
    return duration_cast<std::chrono::microseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 SystemClock::wallMilliseconds() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

Clock& Clock::current()
{
    Clock* clock = installedClock.load();
    return clock ? *clock : systemClock();
}

void Clock::install(Clock* clock)
{
    // The pointer goes first, so a thread that sees the new count also sees the new clock.
    installedClock.store(clock);
    ++installs;
}

quint64 Clock::installCount()
{
    return installs.load();
}

bool Clock::isManual()
{
    return dynamic_cast<ManualClock*>(installedClock.load()) != nullptr;
}

} // namespace kx
