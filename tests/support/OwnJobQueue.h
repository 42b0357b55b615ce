// A job queue of a test's own, in place of the program's: a fixture or a
// window double holds one for the test's life, and its destruction
// terminates whatever still works in it. Tests also put a job in its list
// without starting it, as a running job stands there.
#pragma once

#include "app/progress/jobs/workplace.h"

#include <memory>
#include <utility>

namespace workplace {

struct QueueTestAccess {
    static QList<std::shared_ptr<kxdProgressItem>>& items(JobQueue& queue) { return queue.m_items; }
};

} // namespace workplace

namespace kxtest {

// The queue's list itself, for a test that stands a job in it by hand.
inline QList<std::shared_ptr<kxdProgressItem>>& queuedItems(workplace::JobQueue& queue)
{
    return workplace::QueueTestAccess::items(queue);
}

// Holds a queue ahead of the bases that use it (a document window is made
// with its queue, which must outlive the window): a window double derives
// from it first.
struct OwnJobQueue {
    explicit OwnJobQueue(workplace::SubmissionStarter submission = {},
                         workplace::PackingEmployeeFactory packingFactory = {})
        : ownJobs(std::move(submission), std::move(packingFactory))
    {
    }
    workplace::JobQueue ownJobs;
};

} // namespace kxtest
