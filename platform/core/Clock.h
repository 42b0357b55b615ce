// The one clock of the program. Durations, tick counts, timers and deferred
// calls all read it, so tests can install a ManualClock and drive 30-second
// polls or 1-ms deferrals without waiting for real time.
//
// Ticks are sixtieths of a second on a monotonic counter; only differences of
// them mean anything. The wall time is the current moment for dates.
#pragma once

#include <QtGlobal>

namespace kx {

class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic microseconds since an arbitrary start.
    virtual qint64 microseconds() const = 0;
    // The current moment: milliseconds since 1970-01-01 00:00 UTC.
    virtual qint64 wallMilliseconds() const = 0;

    // Sixtieths of a second on the monotonic counter.
    double ticks() const { return double(microseconds()) * 60.0 / 1'000'000.0; }

    // The clock everything reads. A program never changes it; tests install a
    // ManualClock for their duration (ownership stays with the caller).
    static Clock& current();
    static void install(Clock* clock); // nullptr puts the system clock back
    // How many installs there have been: a new clock may take the address of
    // one that is gone, so what was armed on a clock keeps this count too.
    static quint64 installCount();
    static bool isManual();
};

class SystemClock final : public Clock {
public:
    qint64 microseconds() const override;
    qint64 wallMilliseconds() const override;
};

} // namespace kx
