// A file reference on the clipboard: put there as its file URL with its
// display name as plain text (UTF-8 and UTF-16), read back from the URL.
// A none clipboard or item raises kx::NilObjectException.
#pragma once

#include "platform/core/FileItem.h"

class QClipboard;

namespace Tarnkit {

// The file the clipboard's file URL names, without resolving aliases; none
// when it holds no file URL or one that is not a local file's.
kx::FileItem folderitem(const QClipboard* clipboard);
// Replaces the clipboard's contents with the item.
void folderitem(QClipboard* clipboard, const kx::FileItem& item);
// True when the clipboard holds a file URL.
bool folderitemAvailable(const QClipboard* clipboard);

} // namespace Tarnkit
