// How many threads a piece of work spread over the cores may use: the
// processors this process may run on (a run confined to some of them, as the
// benchmarks are, gets no more threads than it has processors), at most
// `most`, at least one. Tests set the count for their duration, so a result
// made with one worker can be set against one made with several whatever the
// machine.
#pragma once

namespace kx {

unsigned workerCount(unsigned most = 8);

// Hands what the threads of a step have freed back to the system. The
// allocator keeps freed memory in a pool per thread that allocated it, and
// the threads of a later step take new memory beside it: a step over a
// large bundle would otherwise leave its whole size resident for the rest
// of the run.
void releaseFreedMemory();

// Keeps the allocator from holding big freed blocks: a block of 512 KiB or
// more is the system's own, handed back when freed, and a heap keeps at
// most 1 MiB free at its top. Left to itself the allocator raises that bound
// to the biggest block freed so far (a large bundle's listing, tens of MiB),
// and every big buffer after it stays resident when freed. For a program
// whose steps each hold a large bundle's state in turn.
void keepBigBlocksApart();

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
