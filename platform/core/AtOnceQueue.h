// Work on items that a walk finds one by one, spread over the cores from the
// first item on: work(item) runs for every item added, on up to `most`
// threads in all, the calling thread among them once it calls finish(),
// items claimed in the order added. The items stay the caller's and must not
// move until finish() returns (a std::deque that only grows at its end keeps
// them in place); each is handed to one thread only. Started OnDemand, a
// queue starts its threads only while items wait: a walk that meets an item
// or two does them itself.
#pragma once

#include "platform/core/Workers.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kx {

template <typename Item>
class AtOnceQueue {
public:
    enum class Start { AtOnce, OnDemand };

    explicit AtOnceQueue(std::function<void(Item&)> work, unsigned most = 8, Start start = Start::AtOnce)
        : m_work(std::move(work)), m_threadsMost(workerCount(most) - 1), m_onDemand(start == Start::OnDemand)
    {
        // The calling thread walks meanwhile, and works too from finish() on.
        if (!m_onDemand)
            for (unsigned i = 0; i < m_threadsMost; ++i)
                m_threads.emplace_back([this] { loop(); });
    }
    ~AtOnceQueue() { finish(); }
    AtOnceQueue(const AtOnceQueue&) = delete;
    AtOnceQueue& operator=(const AtOnceQueue&) = delete;

    void add(Item& item)
    {
        // Workers are woken for a batch of items, not for each: waking a
        // thread costs about as much as a small item's work.
        constexpr std::size_t kBatch = 16;
        bool wake = false;
        bool start = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_items.push_back(&item);
            wake = m_items.size() % kBatch == 1;
            // Only the calling thread starts threads, so their count needs no lock.
            start = m_onDemand && m_threads.size() < m_threadsMost && m_items.size() - m_taken > 1;
        }
        if (start)
            m_threads.emplace_back([this] { loop(); });
        if (wake)
            m_changed.notify_all();
    }

    // Works on the next item nobody has taken, on the calling thread; false
    // when none waits.
    bool workOne()
    {
        Item* item = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_taken >= m_items.size())
                return false;
            item = m_items[m_taken++];
        }
        m_work(*item);
        return true;
    }
    // Works on what is left beside the other threads; returns when every item has ended.
    void finish()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_closed = true;
        }
        m_changed.notify_all();
        loop();
        for (std::thread& thread : m_threads)
            thread.join();
        m_threads.clear();
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            m_changed.wait(guard, [this] { return m_taken < m_items.size() || m_closed; });
            if (m_taken >= m_items.size())
                return;
            Item* item = m_items[m_taken++];
            guard.unlock();
            m_work(*item);
            guard.lock();
        }
    }

    std::function<void(Item&)> m_work;
    std::mutex m_lock;
    std::condition_variable m_changed;
    unsigned m_threadsMost;
    bool m_onDemand;
    std::vector<Item*> m_items;
    std::size_t m_taken = 0;
    bool m_closed = false;
    std::vector<std::thread> m_threads;
};

} // namespace kx
