#include "shared/kit/ReleaseFolder.h"

#include "shared/kit/FileOperations.h"

namespace Tarnkit {

bool liesInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

bool renewReleaseFolder(const kx::FileItem& folder, const kx::FileItem& keep, kx::FileItem& stayed)
{
    QString error;
    if (!liesInside(keep.nativePath(), folder.nativePath())) {
        Tarnkit::moveToTrash(folder, error);
        if (folder.exists()) {
            stayed = folder;
            return false;
        }
        // A folder that cannot be made again shows as the failed move.
        kx::FileItem(folder).createFolder();
        return true;
    }
    for (const kx::FileItem& item : folder.children()) {
        if (item.nativePath() == keep.nativePath() || liesInside(keep.nativePath(), item.nativePath()))
            continue;
        Tarnkit::moveToTrash(item, error);
        if (item.exists()) {
            stayed = item;
            return false;
        }
    }
    return true;
}

} // namespace Tarnkit
