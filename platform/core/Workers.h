// How many threads a piece of work spread over the cores may use: the
// processors this process may run on (a run confined to some of them, as the
// benchmarks are, gets no more threads than it has processors), at most
// `most`, at least one. Tests set the count for their duration, so a result
// made with one worker can be set against one made with several whatever the
// machine.
#pragma once

namespace kx {

unsigned workerCount(unsigned most = 8);

// Sets the processors workerCount counts for its lifetime, in place of the
// process's own; the cap still holds. One at a time.
class WorkerCountForTests {
public:
    explicit WorkerCountForTests(unsigned processors);
    ~WorkerCountForTests();
    WorkerCountForTests(const WorkerCountForTests&) = delete;
    WorkerCountForTests& operator=(const WorkerCountForTests&) = delete;

private:
    unsigned m_previous;
};

} // namespace kx
