// The job queue of a benchmark program's document windows: one for the whole
// run, as the program's wiring makes one, and never destroyed, so that no
// window still closing at exit outlives it.
#pragma once

#include "app/progress/jobs/workplace.h"

namespace kxbench {

inline workplace::JobQueue& jobQueue()
{
    static auto* queue = new workplace::JobQueue();
    return *queue;
}

} // namespace kxbench
