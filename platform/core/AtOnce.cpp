/*
 * Threads draw indexes from one atomic counter, so each index is claimed once and a slow item
 * holds up only its own thread.
 */
#include "platform/core/AtOnce.h"

#include "platform/core/Workers.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace kx {

void forEachAtOnce(qsizetype count, const std::function<void(qsizetype)>& work, unsigned most)
{
    std::atomic<qsizetype> next{0};
    const auto loop = [&] {
        for (qsizetype i = next++; i < count; i = next++)
            work(i);
    };
    const qsizetype threads = std::min<qsizetype>(qsizetype(workerCount(most)), count);
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread runs the loop too: four threads mean three started
    // here.
    for (qsizetype i = 1; i < threads; ++i)
        workers.emplace_back(loop);
    loop();
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace kx
