/*
 * Compares path text with one slash appended: "/a/bc" is not inside "/a/b", nor is "/a/b" inside
 * itself.
 */
#include "shared/kit/ReleaseFolder.h"

namespace Tarnkit {

bool liesInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

} // namespace Tarnkit
