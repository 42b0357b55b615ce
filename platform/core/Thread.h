// Work on a thread of its own with hand-offs to the user interface. The run
// function runs on the worker; addUserInterfaceUpdate() queues a dictionary
// that userInterfaceUpdate() delivers on the thread that owns this object (the
// main thread), in order. finished() follows there after the run has returned
// and every queued update has been delivered.
//
// The worker must touch only its own objects and what it was handed; a
// dictionary passed to addUserInterfaceUpdate belongs to the receiver from then on.
#pragma once

#include "platform/core/Dictionary.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>
#include <functional>

class QThread;

namespace kx {

class Thread : public QObject {
    Q_OBJECT
public:
    explicit Thread(QObject* parent = nullptr);
    ~Thread() override;   // asks the run to stop and waits for it

    void setRun(std::function<void(Thread&)> run) { m_run = std::move(run); }
    // False when it is already running or has no run function.
    bool start();
    bool isRunning() const { return m_running; }

    // Cooperative stop: the run function polls stopRequested(); a suspended
    // run wakes up to see it.
    void requestStop();
    bool stopRequested() const { return m_stop; }

    // From the run function: waits until resume() (from any thread) or a stop
    // request. False when it woke for a stop. A resume() that comes first is kept,
    // so a hand-off that completes before the run suspends is not lost.
    bool suspend();
    void resume();
    bool isSuspended() const { return m_suspended; }
    // From the run function: the cooperative yield point. Threads here are
    // real, so nothing waits on it; it gives the processor up once and
    // answers whether the run may go on (false once a stop was requested).
    bool yieldPoint();
    // Blocks until the run has returned (not the delivery of its updates).
    bool wait(int milliseconds = -1);

    // From the run function.
    void addUserInterfaceUpdate(const Dictionary& data);

Q_SIGNALS:
    void userInterfaceUpdate(const kx::Dictionary& data);
    void finished();

private:
    std::function<void(Thread&)> m_run;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_suspended{false};
    QMutex m_mutex;
    QWaitCondition m_wake;
    int m_pendingResumes = 0;
};

} // namespace kx
