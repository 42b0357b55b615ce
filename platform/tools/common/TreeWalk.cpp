/*
 * Walks a folder's tree depth first in two ways: walkTree calls back with a full path for each
 * item, while listTreeInParts gathers items under folder indexes and hands them on in batches.
 * Both get an item's kind from kindOf. The batched walk shares one TreeParts through its
 * recursion, whose serial tells a folder whether its index still belongs to the current batch.
 */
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
    // The status is read without following links, so a link to a folder stays a Link and is never
    // descended into.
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
        // "/" is joined as an empty prefix, which gives "/etc" rather than "//etc".
        const QByteArray path = (folder == "/" ? QByteArray() : folder) + '/' + name;
        const TreeItemKind kind = kindOf(*entry, path);
        // The visit comes before the descent, so a folder is opened as the visitor leaves it.
        visit(QFile::decodeName(path), kind);
        if (kind == TreeItemKind::Folder)
            walkFolder(path, visit);
    }
    ::closedir(listing);
}

// The part of a listing being made, and which part it is.
struct TreeParts {
    std::size_t most = 0;
    const std::function<void(const TreeListing&)>* take = nullptr;
    TreeListing part;
    std::size_t serial = 0;

    void handOn()
    {
        (*take)(part);
        part = TreeListing();
        // Each FolderPlace made so far stops matching, since its index pointed into the folders
        // just handed on.
        ++serial;
    }
};

// A folder being listed: its path, and its place among the folders of the
// part that names it last.
struct FolderPlace {
    QByteArray path;
    std::size_t serial = 0;
    std::size_t index = 0;
};

FolderPlace placeFolder(QByteArray path, TreeParts& parts)
{
    // The index is the size before the push below, which is the slot the path then fills.
    FolderPlace place{std::move(path), parts.serial, parts.part.folders.size()};
    parts.part.folders.push_back(place.path);
    return place;
}

void listFolder(FolderPlace& folder, TreeParts& parts)
{
    DIR* entries = ::opendir(folder.path.constData());
    if (!entries)
        return;
    const QByteArray base = (folder.path == "/" ? QByteArray() : folder.path) + '/';
    while (const dirent* entry = ::readdir(entries)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const TreeItemKind kind = kindOf(*entry, {}, ::dirfd(entries));
        // Checked before adding, so a full part waits for the next item. With most 2 and files a,
        // b and c in one folder, a and b go out when c is met; c then opens part 1, where the
        // folder is named again at index 0.
        if (parts.most && parts.part.items.size() >= parts.most)
            parts.handOn();
        // A folder named in an earlier part takes its place in this one.
        if (folder.serial != parts.serial)
            folder = placeFolder(std::move(folder.path), parts);
        parts.part.items.push_back({folder.index, QByteArray(name), kind});
        if (kind == TreeItemKind::Folder) {
            // The subfolder is named in the same part as its own item; if its first child starts a
            // new part, the call below names it again there.
            FolderPlace below = placeFolder(base + name, parts);
            listFolder(below, parts);
        }
    }
    ::closedir(entries);
}

} // namespace

void listTreeInParts(const QString& folder, std::size_t most, const std::function<void(const TreeListing&)>& take)
{
    QByteArray root = QFile::encodeName(folder);
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    TreeParts parts;
    parts.most = most;
    parts.take = &take;
    FolderPlace top = placeFolder(root, parts);
    listFolder(top, parts);
    parts.handOn();
}

void walkTree(const QString& folder, const std::function<void(const QString& path, TreeItemKind kind)>& visit)
{
    QByteArray root = QFile::encodeName(folder);
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    walkFolder(root, visit);
}

} // namespace kx::tools
