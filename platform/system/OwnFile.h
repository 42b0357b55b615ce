// A file the program reads back from its own state (a record, the seal's
// key, a cached file it signs with) is taken only while nobody but this
// user's own runs could have put it there as it stands: a regular file, not a
// link, of this user's, with no other name. A second name would let whoever
// made it change the bytes after they were checked, or see them change.
#pragma once

#include "platform/core/Expected.h"
#include "platform/core/FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

namespace kx::system {

struct OwnFile {
    FileDescriptor descriptor;
    struct stat status {};

    // The file's first `size` bytes, in one read; "it could not be read
    // whole" when fewer came.
    Expected<QByteArray> readWhole(qint64 size) const;
};

struct NotOwnFile {
    enum class Why {
        NotOpened,    // nothing there, a link at the name, no access
        StatusUnread, // opened, but what it is could not be read
        NotAFile,
        AnotherUsers,
        OtherNames,
    };
    Why why = Why::NotOpened;
    // "not a file", "not this user's own", "it has other names", or the
    // system's text.
    QString text;
    // What was found, when it was opened and its status read.
    struct stat status {};
};

// `name` (one component) in the open `folder`, opened with `access`
// (O_RDONLY, O_WRONLY or O_RDWR, O_APPEND with them) without following a
// link at that name or waiting on a pipe, and kept only while it is this
// user's own regular file of one name. It opens only what is there: a flag
// that would make or empty a file before it is checked (O_CREAT, O_TRUNC,
// O_TMPFILE) is refused unopened.
Expected<OwnFile, NotOwnFile> openOwnFile(int folder, const QByteArray& name, int access = O_RDONLY);

} // namespace kx::system
