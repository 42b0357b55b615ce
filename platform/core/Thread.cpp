/*
 * Runs a function on a QThread and sends its updates and its end back as queued calls to the
 * thread this object lives in. A stop flag, a count of resumes and a wait condition let the run
 * pause and wake.
 */
#include "platform/core/Thread.h"

#include "platform/core/EventBoundary.h"

#include <QThread>

namespace kx {

Thread::Thread(QObject* parent) : QObject(parent) {}

Thread::~Thread()
{
    requestStop();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool Thread::start()
{
    // m_running falls only when the queued end is delivered, so a start() right after wait() can
    // still return false.
    if (m_running || !m_run)
        return false;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
    m_stop = false;
    m_pendingResumes = 0;
    m_running = true;
    m_thread = QThread::create([this] {
        m_run(*this);
        // Queued behind every update of the run, so finished() comes last.
        QMetaObject::invokeMethod(this, [this] {
            m_running = false;
            atEventBoundary([this] { Q_EMIT finished(); });
        }, Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

void Thread::requestStop()
{
    // Without the lock, the wake could fall between suspend()'s test of m_stop and its wait, and
    // be lost.
    QMutexLocker lock(&m_mutex);
    m_stop = true;
    m_wake.wakeAll();
}

bool Thread::suspend()
{
    QMutexLocker lock(&m_mutex);
    m_suspended = true;
    while (m_pendingResumes == 0 && !m_stop)
        m_wake.wait(&m_mutex);
    m_suspended = false;
    // One resume() pays for one suspend(): two early resumes let the next two calls pass at once.
    if (m_pendingResumes > 0)
        --m_pendingResumes;
    return !m_stop;
}

void Thread::resume()
{
    QMutexLocker lock(&m_mutex);
    ++m_pendingResumes;
    m_wake.wakeAll();
}

bool Thread::yieldPoint()
{
    QThread::yieldCurrentThread();
    return !m_stop;
}

bool Thread::wait(int milliseconds)
{
    if (!m_thread)
        return true;
    return milliseconds < 0 ? m_thread->wait() : m_thread->wait(QDeadlineTimer(milliseconds));
}

void Thread::addUserInterfaceUpdate(const Dictionary& data)
{
    QMetaObject::invokeMethod(this, [this, data] { atEventBoundary([this, &data] { Q_EMIT userInterfaceUpdate(data); }); }, Qt::QueuedConnection);
}

} // namespace kx
