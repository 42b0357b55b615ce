#include "helper/EarlyVolumeFlush.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// A flush that counts its runs and holds the first one until let go.
class HeldFlush {
public:
    kxhelper::EarlyVolumeFlush::Flush function()
    {
        return [this](const QString& path) {
            std::unique_lock<std::mutex> guard(m_lock);
            m_paths << path;
            m_changed.notify_all();
            if (m_paths.size() == 1)
                m_changed.wait(guard, [this] { return m_letGo; });
        };
    }

    void waitForFirstRun()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [this] { return !m_paths.isEmpty(); });
    }

    void letGo()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_letGo = true;
        m_changed.notify_all();
    }

    QStringList paths()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_paths;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    QStringList m_paths;
    bool m_letGo = false;
};

} // namespace

// What is written while a flush runs may miss it, so a start then is not
// dropped: the flush runs once more when it ends, however often it was asked.
TEST(EarlyVolumeFlush, AStartDuringAFlushRunsItOnceMoreAfterIt)
{
    HeldFlush held;
    kxhelper::EarlyVolumeFlush flush(held.function());
    flush.choose(QStringLiteral("/copy"));
    flush.start();
    held.waitForFirstRun();
    flush.start();
    flush.start();
    EXPECT_EQ(held.paths().size(), 1);
    held.letGo();
    flush.wait();
    EXPECT_EQ(held.paths(), QStringList(2, QStringLiteral("/copy")));

    // Once it has ended, a start is a new flush.
    flush.start();
    flush.wait();
    EXPECT_EQ(held.paths().size(), 3);
}

TEST(EarlyVolumeFlush, NothingRunsWithoutAChosenVolume)
{
    HeldFlush held;
    held.letGo();
    {
        kxhelper::EarlyVolumeFlush flush(held.function());
        flush.start();
        flush.wait();
    }
    EXPECT_TRUE(held.paths().isEmpty());
}
