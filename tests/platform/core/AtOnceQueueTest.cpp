// The queue that works on a walk's items while the walk goes on: every item
// added is worked on exactly once, whether the walk adds them faster or slower
// than they are worked on, with one thread or several, and finish() returns
// only when all have ended.
#include "platform/core/AtOnceQueue.h"
#include "platform/core/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <set>
#include <thread>

namespace {

struct Item {
    int index = 0;
    int runs = 0;             // written by the one thread that works on it
    std::thread::id thread;
};

TEST(AtOnceQueueTest, EveryItemIsWorkedOnceWithOneThreadOrSeveral)
{
    struct Case {
        unsigned workers;
        int items;
        bool slowWalk;   // the walk pauses now and then, so the workers wait for items
    };
    using Start = kx::AtOnceQueue<Item>::Start;
    for (const Start start : {Start::AtOnce, Start::OnDemand})
    for (const Case& c : {Case{1, 0, false}, Case{1, 100, false}, Case{6, 1, false}, Case{6, 1000, false}, Case{6, 200, true}}) {
        SCOPED_TRACE(start == Start::AtOnce ? "threads at once" : "threads on demand");
        const kx::WorkerCountForTests count(c.workers);
        std::deque<Item> items;
        std::atomic<int> worked{0};
        std::set<std::thread::id> threads;
        {
            kx::AtOnceQueue<Item> queue([&](Item& item) {
                ++item.runs;
                item.thread = std::this_thread::get_id();
                ++worked;
            }, 8, start);
            for (int i = 0; i < c.items; ++i) {
                items.push_back(Item{i, 0, {}});
                queue.add(items.back());
                if (c.slowWalk && i % 50 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            queue.finish();
            EXPECT_EQ(worked.load(), c.items) << c.workers << " " << c.items;
        }
        for (const Item& item : items) {
            EXPECT_EQ(item.runs, 1) << item.index;
            threads.insert(item.thread);
        }
        // On demand, a lone item is worked by the walk itself: no thread is started for it.
        if ((c.workers == 1 || (start == Start::OnDemand && c.items == 1)) && c.items > 0) {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

// Started on demand, a queue given one item starts no thread for it,
// however long the walk goes on before it finishes: the walk does it.
TEST(AtOnceQueueTest, OnDemandStartsNoThreadForALoneItem)
{
    using Queue = kx::AtOnceQueue<Item>;
    const kx::WorkerCountForTests count(6);
    Item item;
    {
        Queue queue([](Item& taken) {
            taken.thread = std::this_thread::get_id();
            ++taken.runs;
        }, 8, Queue::Start::OnDemand);
        queue.add(item);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));   // room for a started thread to take it
        EXPECT_EQ(item.runs, 0);
        queue.finish();
    }
    EXPECT_EQ(item.runs, 1);
    EXPECT_EQ(item.thread, std::this_thread::get_id());
}

// A queue left without finish() still ends every item before it goes.
TEST(AtOnceQueueTest, DestructionWaitsForTheItems)
{
    std::deque<Item> items(64);
    {
        kx::AtOnceQueue<Item> queue([](Item& item) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++item.runs;
        });
        for (Item& item : items)
            queue.add(item);
    }
    for (const Item& item : items)
        EXPECT_EQ(item.runs, 1);
}

} // namespace
