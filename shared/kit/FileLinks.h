// Making one item stand for another (alias files, hard links, symbolic links)
// and finding what an item stands for. In every maker the item passed first is
// the new thing to be made and the argument is what it will point to. Makers
// return false with the system's description in `error` and leave `error`
// alone on success. A none item raises kx::NilObjectException.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

namespace Tarnkit {

// The bookmark option that makes bookmark data fit for an alias file; always
// added to the caller's options.
inline constexpr quint64 kBookmarkSuitableForAlias = 1024;

// An alias file at `alias` to the existing item `target` (replacing a file
// already there).
bool createAlias(const kx::FileItem& alias, const kx::FileItem& target, quint64 options, QString& error);
// A file is hard-linked; a folder is made anew with every file inside it
// hard-linked and every symbolic link made again with its exact text.
// Each folder of the copy gets the mode of its source folder, read-only ones
// included.
bool createHardLink(const kx::FileItem& link, const kx::FileItem& existing, QString& error);
// Before a copy made by createHardLink is removed: its folders (its own, not
// the source's) become writable to their owner, so that their entries can go
// even where the source's folders were read-only. Files are not changed.
void makeLinkedFoldersWritable(const kx::FileItem& copy);
// `destination` is stored exactly as given, relative or absolute.
bool createSymbolicLink(const kx::FileItem& link, const QString& destination, QString& error);

// A symbolic link with every link resolved, an alias file's target, an
// ordinary item's own path; empty for a broken alias or a missing item.
QString resolvedAliasPath(const kx::FileItem& item);
// A new item with alias resolution on: an alias gives its target, any other
// item the same path.
kx::FileItem resolvedAlias(const kx::FileItem& item);

} // namespace Tarnkit
