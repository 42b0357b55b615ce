// Opening a user's file for reading without waiting on it: a named pipe
// opened for reading blocks until something writes to it, and a device may
// never end, so a reader that met one would hang its program. The file is
// opened without blocking, refused unless it is a regular file, and only
// then read as usual.
#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace kx {

// Opens `path` (links followed) into `file` for reading. False with the
// reason ("it is a named pipe, not a regular file", or the system's text)
// when it cannot be opened or is no regular file; `file` stays closed then,
// and errno holds the system's error (EINVAL for an item of another kind).
bool openRegularFile(const QString& path, QFile& file, QString& reason);

// The same for `name` (one component) in the folder held by `folder`,
// never following a link at that name: a link there is refused as no
// regular file. `status`, when given, receives what the open file is.
bool openRegularFileBeneath(int folder, const QString& name, QFile& file, QString& reason, struct stat* status = nullptr);

} // namespace kx
