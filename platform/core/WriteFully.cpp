#include "platform/core/WriteFully.h"

#include <cerrno>

#include <unistd.h>

namespace kx {

namespace {

template<typename Write>
int writeEach(QByteArrayView bytes, Write write)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(data, size_t(left), bytes.size() - left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        data += written;
        left -= written;
    }
    return 0;
}

} // namespace

int writeFully(int fd, QByteArrayView bytes)
{
    return writeEach(bytes, [fd](const char* data, size_t size, qsizetype) { return ::write(fd, data, size); });
}

int writeFullyAt(int fd, QByteArrayView bytes, off_t offset)
{
    return writeEach(bytes, [fd, offset](const char* data, size_t size, qsizetype done) {
        return ::pwrite(fd, data, size, offset + off_t(done));
    });
}

} // namespace kx
