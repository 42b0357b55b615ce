// A repeating or one-shot action on the main thread, the framework's timer.
// It runs on the installed clock: QTimer under the system clock, the clock's
// alarms under a ManualClock, so tests drive long polls without waiting.
#pragma once

#include <QObject>

#include <functional>

class QTimer;

namespace kx {

class ManualClock;

class Timer : public QObject {
    Q_OBJECT
public:
    // Off stops it; Single fires once then turns Off; Multiple repeats.
    enum class Mode { Off = 0, Single = 1, Multiple = 2 };

    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    int period() const { return m_periodMs; }
    void setPeriod(int milliseconds);   // applies from the next start
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);            // Single or Multiple (re)starts the count

    bool isRunning() const { return m_mode != Mode::Off; }

    // Besides the action() signal; either or both may be used.
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    // Starts counting the period again from now (the framework's Reset).
    void reset();

Q_SIGNALS:
    void action();

private:
    void arm();
    void disarm();
    void fire();

    int m_periodMs = 1000;
    Mode m_mode = Mode::Off;
    std::function<void()> m_action;
    QTimer* m_qtimer = nullptr;
    int m_alarm = 0;
    ManualClock* m_alarmClock = nullptr;
};

} // namespace kx
