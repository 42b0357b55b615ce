#include "platform/core/Workers.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <malloc.h>
#include <sched.h>

namespace kx {

namespace {

std::atomic<unsigned>& processorsSet()
{
    static std::atomic<unsigned> processors{0};
    return processors;
}

unsigned processorsAllowed()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return unsigned(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

unsigned workerCount(unsigned most)
{
    const unsigned set = processorsSet().load();
    const unsigned processors = set > 0 ? set : processorsAllowed();
    return std::max(1u, std::min(processors, std::max(1u, most)));
}

WorkerCountForTests::WorkerCountForTests(unsigned processors) : m_previous(processorsSet().exchange(processors))
{
}

WorkerCountForTests::~WorkerCountForTests()
{
    processorsSet().store(m_previous);
}

void releaseFreedMemory()
{
    ::malloc_trim(0);
}

void keepBigBlocksApart()
{
    // Either setting, made at all, also ends the allocator's own raising of both.
    ::mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

} // namespace kx
