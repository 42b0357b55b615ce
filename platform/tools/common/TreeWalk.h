// The walk of a folder's tree behind the tools' -r options: every item below
// the folder once, each folder before what it holds, symbolic links named but
// never followed. The kind of each item comes with the folder's listing, so
// the walk reads no item's status of its own (only where a file system does
// not say, lstat asks); a bundle of 10,000 items costs a few hundred folder
// reads instead of 10,000 status reads. A folder that cannot be read is passed
// over, as QDirIterator does.
#pragma once

#include <QString>

#include <functional>

namespace kx::tools {

enum class TreeItemKind { File, Folder, Link, Other };

void walkTree(const QString& folder, const std::function<void(const QString& path, TreeItemKind kind)>& visit);

} // namespace kx::tools
