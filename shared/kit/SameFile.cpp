/*
 * Compares files by what stat reports, so two hard links also count as one file.
 */
#include "shared/kit/SameFile.h"

#include <sys/stat.h>

namespace Tarnkit {

bool sameFile(const kx::FileItem& a, const kx::FileItem& b)
{
    // A null item equals nothing, not even another null item.
    if (a.isNull() || b.isNull())
        return false;
    struct stat first {};
    struct stat second {};
    if (::stat(a.nativePath().toUtf8().constData(), &first) != 0 ||
        ::stat(b.nativePath().toUtf8().constData(), &second) != 0)
        return a.nativePath() == b.nativePath();
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace Tarnkit
