/*
 * Gives out an id at once on the calling thread and passes the work to the main thread, which arms
 * it on a one-shot timer or, under a manual clock, as an alarm. A table of pending calls ties each
 * id to its timer or alarm. Running and cancelling both take the entry out, so an action runs at
 * most once.
 */
#include "platform/core/CallLater.h"

#include "platform/core/EventBoundary.h"
#include "platform/core/ManualClock.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace kx {

namespace {

std::atomic<int> nextId{1};

// Pending calls by id; touched on the main thread only.
struct Pending {
    QTimer* timer = nullptr;
    ManualClock* clock = nullptr;
    int alarm = 0;
};
QHash<int, Pending>& pending()
{
    static QHash<int, Pending> calls;
    return calls;
}

void runOnMainThread(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // Queued calls from one thread arrive in order, so a cancel sent after callLater finds the
    // entry already made.
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void schedule(int id, int milliseconds, std::function<void()> action)
{
    auto run = [id, action = std::move(action)] {
        if (!pending().contains(id))
            return;
        // Taken out before the action runs, so an action that cancels its own id does nothing. The
        // timer is still emitting timeout here and its connection holds this lambda, hence
        // deleteLater.
        Pending entry = pending().take(id);
        if (entry.timer)
            entry.timer->deleteLater();
        atEventBoundary(action);
    };
    if (auto* manual = dynamic_cast<ManualClock*>(&Clock::current())) {
        // The clock counts microseconds: 250 ms becomes 250,000. The product is taken in 64 bits,
        // as an int would overflow beyond about 2,147,483 ms.
        const int alarm = manual->addAlarm(manual->microseconds() + qint64(milliseconds) * 1000, run);
        pending().insert(id, Pending{nullptr, manual, alarm});
        return;
    }
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, run);
    pending().insert(id, Pending{timer, nullptr, 0});
    timer->start(std::max(0, milliseconds));
}

} // namespace

int callLater(int milliseconds, std::function<void()> action)
{
    const int id = nextId++;
    runOnMainThread([id, milliseconds, action = std::move(action)]() mutable {
        schedule(id, milliseconds, std::move(action));
    });
    return id;
}

void cancelCallLater(int id)
{
    runOnMainThread([id] {
        if (!pending().contains(id))
            return;
        const Pending entry = pending().take(id);
        if (entry.timer) {
            entry.timer->stop();
            entry.timer->deleteLater();
        }
        if (entry.clock && &Clock::current() == entry.clock)
            entry.clock->removeAlarm(entry.alarm);
    });
}

} // namespace kx
