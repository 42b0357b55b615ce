// The items of a folder as the archive writers store them: every folder, file
// and symbolic link under a root, by path relative to it, parents before their
// children and siblings in byte order of their names (so archives of the same
// tree are the same). Sockets, pipes and devices have no place in an archive
// and are passed over.
#pragma once

#include "platform/core/Expected.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace kx::archive {

struct TreeItem {
    enum class Kind { Folder, File, Link };
    QString relativePath; // "" for the root itself; "a/b" below it
    QString absolutePath;
    Kind kind = Kind::File;
    std::uint32_t mode = 0; // permission bits and set-id bits, no type bits
    std::uint64_t size = 0;
    std::int64_t modified = 0; // seconds since 1970
    QString linkTarget;
};

// The root comes first. A root that is a file or a link is the one item.
Expected<QList<TreeItem>> walkTree(const QString& root);

} // namespace kx::archive
