// The tree an archive was unpacked into for judging, walked by descriptor.
// The tree keeps the modes the archive stores, so a folder of mode 0311 or a
// file of mode 0200 would hide its code from a judge that is not root; the
// walk gives the owner back read and search rights (and write on folders, so
// the tree can be removed) before it looks inside, and whatever still cannot
// be read is listed, never passed over. The walk holds one descriptor at a
// time, however deep the tree, and climbs back through ".." checked against
// the folder it came from.
#pragma once

#include "platform/core/Expected.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kx::notary {

struct UnpackedItems {
    // Mach-O files by path relative to the root, each short enough to be
    // opened by its whole path.
    QStringList code;
    // Zip archives, flat packages and disk images (by their bytes, whatever
    // their names), which may hold code of their own; as short as `code`.
    QStringList archives;
    // The bytes of the tree's files together.
    std::uint64_t bytes = 0;
    // What the walk could not read, relative to the root ("" for the root):
    // folders it could not open or list, files it could not open, and code
    // whose whole path is longer than a path may be.
    QStringList unreadable;
};

// Opens up the tree at `root` to its owner and lists its code. Links are
// neither followed nor changed.
UnpackedItems openUpTree(const QString& root);

// Removes the folder `path` and everything in it, however its archive left
// the modes and however long its paths are.
Expected<void> removeUnpackedTree(const QString& path);

} // namespace kx::notary
