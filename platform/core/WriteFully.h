// Writes a whole buffer to a descriptor. A volume that fills up cuts a write
// short without an error of its own (the next write would say why), so a
// write that takes nothing is reported as ENOSPC; an interrupted write is
// tried again.
#pragma once

#include <QByteArrayView>

#include <sys/types.h>

namespace kx {

// 0 when every byte of `bytes` went to `fd`, else the errno of the write
// that failed.
int writeFully(int fd, QByteArrayView bytes);
// The same at `offset` in the file, leaving the descriptor's position alone.
int writeFullyAt(int fd, QByteArrayView bytes, off_t offset);

} // namespace kx
