#include "helper/EarlyVolumeFlush.h"

#include "platform/system/AtomicReplace.h"

namespace kxhelper {

EarlyVolumeFlush::EarlyVolumeFlush()
    : m_do([](const QString& path) { (void)kx::system::syncVolumeOf(path); })
{
}

EarlyVolumeFlush::EarlyVolumeFlush(Flush flush)
    : m_do(std::move(flush))
{
}

EarlyVolumeFlush::~EarlyVolumeFlush()
{
    wait();
}

void EarlyVolumeFlush::choose(const QString& path)
{
    m_path = path;
}

void EarlyVolumeFlush::start()
{
    if (m_path.isEmpty())
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    // What was written since the flush under way began may not be in it:
    // it runs once more when it ends, rather than leaving that to the sync
    // before the move.
    if (m_running) {
        m_again = true;
        return;
    }
    // A thread that is no longer running needs nothing more of the lock.
    if (m_flush.joinable())
        m_flush.join();
    m_running = true;
    m_flush = std::thread([this, path = m_path] {
        for (;;) {
            m_do(path);
            std::lock_guard<std::mutex> again(m_lock);
            if (!m_again) {
                m_running = false;
                return;
            }
            m_again = false;
        }
    });
}

void EarlyVolumeFlush::wait()
{
    if (m_flush.joinable())
        m_flush.join();
}

} // namespace kxhelper
