#include "platform/core/ReadingOpen.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>

namespace kx {

namespace {

std::atomic<bool> gAccessTimeKept{true};

// O_TMPFILE carries O_DIRECTORY with it: only its own bit says a file is made.
constexpr int kWriting = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);

} // namespace

int openReadOnly(int folder, const char* name, int flags)
{
    if ((flags & kWriting) != 0) {
        errno = EINVAL;
        return -1;
    }
    return ::openat(folder, name, flags | O_RDONLY | O_CLOEXEC);
}

int openToRead(int folder, const char* name, int flags)
{
    if ((flags & kWriting) != 0) {
        errno = EINVAL;
        return -1;
    }
    flags |= O_RDONLY | O_CLOEXEC;
    if (gAccessTimeKept.load(std::memory_order_relaxed)) {
        const int fd = ::openat(folder, name, flags | O_NOATIME);
        if (fd >= 0 || errno != EPERM)
            return fd;
        // Not this process's own item, or a file system that refuses the
        // flag: opened as usual, and so is everything after it.
        const int plain = ::openat(folder, name, flags);
        if (plain >= 0)
            gAccessTimeKept.store(false, std::memory_order_relaxed);
        return plain;
    }
    return ::openat(folder, name, flags);
}

} // namespace kx
