#include "platform/core/Timer.h"

#include "platform/core/EventBoundary.h"
#include "platform/core/ManualClock.h"

#include <QPointer>
#include <QTimer>

namespace kx {

Timer::Timer(QObject* parent) : QObject(parent) {}

Timer::~Timer()
{
    disarm();
}

void Timer::setPeriod(int milliseconds)
{
    m_periodMs = std::max(0, milliseconds);
}

void Timer::setMode(Mode mode)
{
    disarm();
    m_mode = mode;
    if (mode != Mode::Off)
        arm();
}

void Timer::reset()
{
    if (m_mode == Mode::Off)
        return;
    disarm();
    arm();
}

void Timer::arm()
{
    if (auto* manual = dynamic_cast<ManualClock*>(&Clock::current())) {
        m_alarmClock = manual;
        m_alarm = manual->addAlarm(manual->microseconds() + qint64(m_periodMs) * 1000, [this] {
            m_alarm = 0;
            fire();
        });
        return;
    }
    if (!m_qtimer) {
        m_qtimer = new QTimer(this);
        m_qtimer->setTimerType(Qt::PreciseTimer);
        connect(m_qtimer, &QTimer::timeout, this, &Timer::fire);
    }
    m_qtimer->setSingleShot(m_mode == Mode::Single);
    m_qtimer->start(m_periodMs);
}

void Timer::disarm()
{
    if (m_qtimer)
        m_qtimer->stop();
    if (m_alarm && m_alarmClock && &Clock::current() == m_alarmClock)
        m_alarmClock->removeAlarm(m_alarm);
    m_alarm = 0;
    m_alarmClock = nullptr;
}

void Timer::fire()
{
    if (m_mode == Mode::Off)
        return;
    if (m_mode == Mode::Single)
        m_mode = Mode::Off;
    else if (m_alarmClock)
        arm(); // the next period counts from this due time
    atEventBoundary([this] {
        // The action may replace itself or delete this timer: it runs from a
        // copy, and the signal goes out only from a timer still there.
        const QPointer<Timer> alive(this);
        if (const std::function<void()> run = m_action)
            run();
        if (alive)
            Q_EMIT action();
    });
}

} // namespace kx
