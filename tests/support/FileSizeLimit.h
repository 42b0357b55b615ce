// A full volume without one: while an instance lives, this process (and what
// it starts) can write no file past `bytes` (RLIMIT_FSIZE). A write that
// crosses the limit is cut short and the next one fails with EFBIG, as
// writes on a volume that fills up are cut short and then fail with ENOSPC.
// The signal the kernel sends with it is ignored meanwhile. Keep the span
// short: every file the process writes is held to the limit.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace kxtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_handler)(int) = SIG_DFL;
};

} // namespace kxtest
