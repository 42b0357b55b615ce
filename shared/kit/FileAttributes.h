// Named extended attributes of a path, with the macOS calls' rules: a write
// creates an attribute that is absent or empty and replaces one that holds
// bytes, and goes to a symbolic link itself; a read follows links and sees an
// empty attribute as absent.
#pragma once

#include "platform/core/MemoryBlock.h"

#include <QString>

namespace Tarnkit {

// True when the system stored the value. A none block raises
// kx::NilObjectException. Writing to an attribute that exists with zero bytes
// fails (the create-only write meets it).
bool xattrSet(const QString& path, const QString& name, const kx::MemoryBlock& value);
// A new block with the value, or none when the attribute is absent, empty or
// unreadable.
kx::MemoryBlock xattrGet(const QString& path, const QString& name);

} // namespace Tarnkit
