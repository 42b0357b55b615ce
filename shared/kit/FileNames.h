// File-name rules: a name splits at its last ".", wherever it stands (".hidden"
// has the extension "hidden" and an empty base), and a file item becomes a file
// URL for Foundation calls in one place.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/foundation/Ref.h"
#include "platform/foundation/Url.h"

#include <QString>

namespace Tarnkit {

// The text after the last "."; empty when there is none.
QString nameExtension(const QString& name);
// The name without its last "." and what follows; unchanged without a ".".
QString nameWithoutExtension(const QString& name);

// The same rules applied to the item's name, never its path. A none item raises
// kx::NilObjectException.
QString nameExtension(const kx::FileItem& item);
QString nameWithoutExtension(const kx::FileItem& item);

// The item's file URL, made from its native path and folder flag.
kx::ns::Ref<kx::ns::Url> NSURL(const kx::FileItem& item);

// Raises kx::NilObjectException naming `operation` when `item` is none.
void requireItem(const kx::FileItem& item, const char* operation);

} // namespace Tarnkit
