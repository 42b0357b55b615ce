// Values of extended attributes that the file system will not hold. ext4 gives
// all attributes of a file one block (about 4 KB); a signature with a
// certificate chain does not fit, and other file systems have other limits. Such
// a value is kept as a file in a content-addressed store of our own, and the
// file carries a short pointer ("sha256:" + the value's SHA-256 in lowercase
// hex) in its place.
//
// The store is per user: $KX_XATTR_STORE when set, else
// ~/.local/share/kestrix/attributes, reached from the home one folder at a
// time without following a link, each the user's own and closed to others'
// writes, the store itself closed. One value is one file named by its hash,
// so files with the same value share it. Nothing is ever removed from the store:
// a pointer may have been copied by any tool that copies attributes, so no
// remove can know that a value is no longer used.
//
// Because the pointer lives on the file itself, a rename keeps it, a copy that
// carries attributes carries it, and a deleted file takes it along: nothing is
// keyed by path or inode.
#pragma once

#include "platform/core/ExtendedAttributes.h"

namespace kx::xattr::store {

// The folder of the store (not created), for messages and tests.
QString location();

// Writes the value into the store (temporary file, then rename, so a reader
// never sees part of it) and answers the pointer that names it.
Expected<QByteArray, Failure> put(const QByteArray& value);

// The value a pointer names. A pointer of another form, a value missing from
// the store or one whose bytes no longer match its hash fail with EIO and a
// message that says which.
Expected<QByteArray, Failure> fetch(const QByteArray& pointer);

} // namespace kx::xattr::store
