// A benchmark's own temporary folder, or the benchmark ends. A folder that
// could not be made (a full disk, a TMPDIR that names nothing) has an empty
// path, and a HOME or a file joined to it would land at the top of the file
// system instead of in a folder of the benchmark's own.
#pragma once

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace kxbench {

inline QString ownFolder(const QTemporaryDir& folder)
{
    if (!folder.isValid()) {
        std::fprintf(stderr, "benchmark: cannot make a temporary folder of its own: %s\n",
                     qPrintable(folder.errorString()));
        std::exit(1);
    }
    return folder.path();
}

} // namespace kxbench
