// Extended attributes the way the macOS calls behave, built on the primitive of
// platform/core (kx::xattr, which stores "user." + the macOS name):
//
// - `size` is getxattr without a buffer: the value's length, following links.
// - `write` creates an attribute that is absent (or empty) and replaces one that
//   holds bytes, never following a link at the end of the path, as setxattr with
//   the no-follow and create/replace options does.
// - `removeAll` and `removeAllBelow` drop every attribute we can see, as
//   `xattr -c` and `xattr -rc` do.
//
// Linux keeps no user attributes on symbolic links: writing to a link fails with
// EPERM, which callers treat as a failed write.
#pragma once

#include "platform/core/ExtendedAttributes.h"

namespace kx::system::attributes {

using kx::xattr::Failure;
using kx::xattr::Links;

// The value's length in bytes; ENODATA when absent.
Expected<qint64, Failure> size(const QString& path, const QString& name, Links links = Links::Follow);

// Create when absent or empty, else replace; the link itself, never its target.
Expected<void, Failure> write(const QString& path, const QString& name, const QByteArray& value);

// Removes every attribute of the item; the first failure is returned after
// trying them all.
Expected<void, Failure> removeAll(const QString& path, Links links = Links::NoFollow);

// removeAll for the item and everything below it, links not followed. Items
// that refuse (links on Linux) are skipped; the first other failure is returned.
Expected<void, Failure> removeAllBelow(const QString& path);

} // namespace kx::system::attributes
