// The walk of a folder's tree behind the tools' -r options: every item below
// the folder once, each folder before what it holds, symbolic links named but
// never followed. The kind of each item comes with the folder's listing, so
// the walk reads no item's status of its own (only where a file system does
// not say, lstat asks); a bundle of 10,000 items costs a few hundred folder
// reads instead of 10,000 status reads. A folder that cannot be read is passed
// over, as QDirIterator does.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace kx::tools {

enum class TreeItemKind { File, Folder, Link, Other };

void walkTree(const QString& folder, const std::function<void(const QString& path, TreeItemKind kind)>& visit);

// The same walk, in the same order, for a caller that looks at each item from
// its folder: each item is named by its folder's place in `folders` and its
// own name, and no path is made for it. The folder walked is not among the
// items; its path, as walked, is the first folder of the first part.
struct TreeListing {
    struct Item {
        std::size_t folder = 0;
        QByteArray name;
        TreeItemKind kind = TreeItemKind::Other;
    };
    std::vector<QByteArray> folders;
    std::vector<Item> items;

    QByteArray pathOf(const Item& item) const
    {
        const QByteArray& in = folders[item.folder];
        return (in == "/" ? QByteArray() : in) + '/' + item.name;
    }
};
// It is handed to `take` in parts of at most `most` items, in order, each
// with the folders its items name (those met since the part before, and
// those holding its items that were met before), so that a large tree is
// never held whole. A part is taken once it is full, the last one once the
// walk ends (an empty tree gives one empty part); `most` 0 gives the whole
// listing as one part.
void listTreeInParts(const QString& folder, std::size_t most, const std::function<void(const TreeListing&)>& take);

} // namespace kx::tools
