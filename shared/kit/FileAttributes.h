// Named extended attributes, with the macOS calls' rules: a write creates an
// attribute that is absent or empty and replaces one that holds bytes, and
// is made on the item beneath a held folder, never through a link at its
// name; a read follows links and sees an empty attribute as absent.
#pragma once

#include "platform/core/MemoryBlock.h"

#include <QString>

namespace Tarnkit {

// True when the system stored the value on `item` (one name) beneath the held
// folder open at `folder`: the item is opened without following a link (a
// link there is refused) and written through that descriptor. A none block
// raises kx::NilObjectException. Writing to an attribute that exists with
// zero bytes fails (the create-only write meets it).
bool xattrSetIn(int folder, const QString& item, const QString& name, const kx::MemoryBlock& value);
// A new block with the value, or none when the attribute is absent, empty or
// unreadable.
kx::MemoryBlock xattrGet(const QString& path, const QString& name);

} // namespace Tarnkit
