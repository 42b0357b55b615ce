// Work on items that a walk finds one by one, spread over the cores from the
// first item on: work(item) runs for every item added, on up to `most`
// threads in all, the calling thread among them once it calls finish(),
// items claimed in the order added. The items stay the caller's and must not
// move until finish() returns (a std::deque that only grows at its end keeps
// them in place); each is handed to one thread only.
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
    explicit AtOnceQueue(std::function<void(Item&)> work, unsigned most = 8) : m_work(std::move(work))
    {
        // The calling thread walks meanwhile, and works too from finish() on.
        const unsigned threads = workerCount(most);
        for (unsigned i = 1; i < threads; ++i)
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
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_items.push_back(&item);
            wake = m_items.size() % kBatch == 1;
        }
        if (wake)
            m_changed.notify_all();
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
    std::vector<Item*> m_items;
    std::size_t m_taken = 0;
    bool m_closed = false;
    std::vector<std::thread> m_threads;
};

} // namespace kx
