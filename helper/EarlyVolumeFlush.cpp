#include "helper/EarlyVolumeFlush.h"

#include "platform/system/AtomicReplace.h"

namespace kxhelper {

EarlyVolumeFlush::~EarlyVolumeFlush()
{
    wait();
}

void EarlyVolumeFlush::start(const QString& path)
{
    if (m_flush.joinable()) {
        if (m_running)
            return;
        m_flush.join();
    }
    m_path = path;
    m_running = true;
    m_flush = std::thread([this, path] {
        (void)kx::system::syncVolumeOf(path);
        m_running = false;
    });
}

void EarlyVolumeFlush::again()
{
    if (!m_path.isEmpty())
        start(m_path);
}

void EarlyVolumeFlush::wait()
{
    if (m_flush.joinable())
        m_flush.join();
}

} // namespace kxhelper
