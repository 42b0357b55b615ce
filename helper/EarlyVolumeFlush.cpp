#include "helper/EarlyVolumeFlush.h"

#include "platform/system/AtomicReplace.h"

namespace kxhelper {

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
    if (m_flush.joinable()) {
        if (m_running)
            return;
        m_flush.join();
    }
    m_running = true;
    m_flush = std::thread([this, path = m_path] {
        (void)kx::system::syncVolumeOf(path);
        m_running = false;
    });
}

void EarlyVolumeFlush::wait()
{
    if (m_flush.joinable())
        m_flush.join();
}

} // namespace kxhelper
