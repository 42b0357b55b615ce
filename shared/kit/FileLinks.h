// Making one item stand for another (alias files, hard links, symbolic links)
// and finding what an item stands for. In every maker the item passed first is
// the new thing to be made and the argument is what it will point to. Makers
// return false with the system's description in `error` and leave `error`
// alone on success. A none item raises kx::NilObjectException.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

namespace kx::system {
class HeldFolder;
}

namespace Tarnkit {

// The bookmark option that makes bookmark data fit for an alias file; always
// added to the caller's options.
inline constexpr quint64 kBookmarkSuitableForAlias = 1024;

// An alias file `name` (one component) beneath the held folder `folder` to
// the existing item `target`, replacing a file already there in one rename
// (a link at the name is replaced as the link, never written through).
bool createAliasIn(const kx::system::HeldFolder& folder, const QString& name, const kx::FileItem& target, quint64 options,
                   QString& error);
// A file is hard-linked; a folder is made anew with every file inside it
// hard-linked and every symbolic link made again with its exact text.
// Each folder of the copy gets the mode of its source folder, read-only ones
// included. The copy is `name` (one component) beneath the held folder
// `folder`, made through its descriptor and each folder of the copy held as
// it is filled, so a folder swapped for a link meanwhile is never written
// through; nothing is made over an item at the name. (A copy is removed
// through its held folder: HeldFolder::removeWithContents opens its
// read-only folders.)
bool createHardLinkIn(const kx::system::HeldFolder& folder, const QString& name, const kx::FileItem& existing,
                      QString& error);
// A symbolic link `name` beneath the held folder `folder`; `destination` is
// stored exactly as given, relative or absolute.
bool createSymbolicLinkIn(const kx::system::HeldFolder& folder, const QString& name, const QString& destination,
                          QString& error);

// A symbolic link with every link resolved, an alias file's target, an
// ordinary item's own path; empty for a broken alias or a missing item.
QString resolvedAliasPath(const kx::FileItem& item);
// A new item with alias resolution on: an alias gives its target, any other
// item the same path.
kx::FileItem resolvedAlias(const kx::FileItem& item);

} // namespace Tarnkit
