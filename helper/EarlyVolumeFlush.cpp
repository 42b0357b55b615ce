#include "helper/EarlyVolumeFlush.h"

#include "platform/system/AtomicReplace.h"

namespace kxhelper {

EarlyVolumeFlush::~EarlyVolumeFlush()
{
    wait();
}

void EarlyVolumeFlush::start(const QString& path)
{
    if (m_flush.joinable())
        return;
    m_flush = std::thread([path] { (void)kx::system::syncVolumeOf(path); });
}

void EarlyVolumeFlush::wait()
{
    if (m_flush.joinable())
        m_flush.join();
}

} // namespace kxhelper
