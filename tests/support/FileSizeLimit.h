// A full volume without one: while an instance lives, no file of this
// process or of the programs it starts may grow past `bytes` (writes past it
// fail with EFBIG, as they fail with ENOSPC on a full volume), whatever the
// machine's disks hold.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace kxtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // Ignored, the signal becomes the write's error; started programs
        // keep it ignored across exec.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_before;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

} // namespace kxtest
