#include "platform/tools/common/TreeWalk.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace kx::tools {

namespace {

// `at` and `name` name the item beside its open folder, `path` the whole way.
TreeItemKind kindOf(const dirent& entry, const QByteArray& path, int at = -1)
{
    switch (entry.d_type) {
    case DT_REG: return TreeItemKind::File;
    case DT_DIR: return TreeItemKind::Folder;
    case DT_LNK: return TreeItemKind::Link;
    case DT_UNKNOWN: break;
    default: return TreeItemKind::Other;
    }
    struct stat info {};
    if ((at >= 0 ? ::fstatat(at, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) : ::lstat(path.constData(), &info)) != 0)
        return TreeItemKind::Other;
    if (S_ISREG(info.st_mode))
        return TreeItemKind::File;
    if (S_ISDIR(info.st_mode))
        return TreeItemKind::Folder;
    if (S_ISLNK(info.st_mode))
        return TreeItemKind::Link;
    return TreeItemKind::Other;
}

void walkFolder(const QByteArray& folder, const std::function<void(const QString&, TreeItemKind)>& visit)
{
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const QByteArray path = (folder == "/" ? QByteArray() : folder) + '/' + name;
        const TreeItemKind kind = kindOf(*entry, path);
        visit(QFile::decodeName(path), kind);
        if (kind == TreeItemKind::Folder)
            walkFolder(path, visit);
    }
    ::closedir(listing);
}

void listFolder(std::size_t index, TreeListing& listing)
{
    // The path is copied: a folder met below may grow the list it stands in.
    const QByteArray folder = listing.folders[index];
    DIR* entries = ::opendir(folder.constData());
    if (!entries)
        return;
    const QByteArray base = (folder == "/" ? QByteArray() : folder) + '/';
    while (const dirent* entry = ::readdir(entries)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const TreeItemKind kind = kindOf(*entry, {}, ::dirfd(entries));
        listing.items.push_back({index, QByteArray(name), kind});
        if (kind == TreeItemKind::Folder) {
            listing.folders.push_back(base + name);
            listFolder(listing.folders.size() - 1, listing);
        }
    }
    ::closedir(entries);
}

} // namespace

TreeListing listTree(const QString& folder)
{
    TreeListing listing;
    QByteArray root = QFile::encodeName(folder);
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    listing.folders.push_back(root);
    listFolder(0, listing);
    return listing;
}

void walkTree(const QString& folder, const std::function<void(const QString& path, TreeItemKind kind)>& visit)
{
    QByteArray root = QFile::encodeName(folder);
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    walkFolder(root, visit);
}

} // namespace kx::tools
