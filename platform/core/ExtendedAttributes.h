// Extended attributes under their macOS names. Linux keeps user attributes in
// the "user." namespace, so "com.apple.quarantine" is stored as
// "user.com.apple.quarantine"; every caller speaks macOS names only.
//
// A value the file system will not hold (ext4 gives all attributes of a file
// about 4 KB; no Linux file system takes more than 64 KiB) goes to a store of
// our own (AttributeStore.h) and the file keeps "user.kx-overflow." + the macOS
// name, whose value names it. Callers see the macOS name and the real value
// either way; small values stay plain attributes. Reading a pointer whose value
// has gone from the store fails with EIO.
//
// Linux refuses user attributes on symbolic links (EPERM) where macOS accepts
// them with the no-follow option: callers see that errno and handle it as a
// failed write.
#pragma once

#include "platform/core/Expected.h"
#include "platform/core/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kx::xattr {

enum class Links { Follow, NoFollow };

// How a write treats an attribute that exists: any, only a new one (EEXIST
// otherwise), only an existing one (ENODATA otherwise).
enum class WriteMode { Any, CreateOnly, ReplaceOnly };

struct Failure {
    int error = 0;       // errno
    QString message;     // strerror text, or what is wrong with a value in the store
};

QByteArray storedName(const QString& macName);

Expected<QByteArray, Failure> get(const QString& path, const QString& name, Links links = Links::Follow);
[[deprecated("by path: use setOn/removeOn beneath a held folder")]]
Expected<void, Failure> set(const QString& path, const QString& name, const QByteArray& value,
                            WriteMode mode = WriteMode::Any, Links links = Links::Follow);
// Removes the attribute, plain or stored; a stored value stays in the store,
// where other files may share it.
[[deprecated("by path: use setOn/removeOn beneath a held folder")]]
Expected<void, Failure> remove(const QString& path, const QString& name, Links links = Links::Follow);

// The same on the item open at `descriptor` (one opened beneath a held
// folder), so no name is looked up again: the way to write an attribute.
Expected<void, Failure> setOn(int descriptor, const QString& name, const QByteArray& value,
                              WriteMode mode = WriteMode::Any);
Expected<void, Failure> removeOn(int descriptor, const QString& name);
// get on the item open at `descriptor`.
Expected<QByteArray, Failure> getOn(int descriptor, const QString& name);

// The item `item` (one name) beneath the held folder open at `folder`, open
// for its attributes: a link at the name is not followed (ELOOP: what it
// leads to is not the item named), a device or a pipe is not waited on, and
// a name of more than one component is refused (EINVAL). Invalid with errno
// set otherwise.
FileDescriptor openForAttributes(int folder, const QString& item);
// setOn on that item, through the one descriptor opened for it.
Expected<void, Failure> setIn(int folder, const QString& item, const QString& name, const QByteArray& value,
                              WriteMode mode = WriteMode::Any);

// macOS names of the attributes present, stored ones under their own names
// (attributes outside "user." are not ours to show).
Expected<QStringList, Failure> list(const QString& path, Links links = Links::Follow);

// Every name the item holds, of every namespace, as the system lists them; a
// caller that needs both its macOS names (macNames) and others (an ACL's)
// lists the item once.
Expected<QList<QByteArray>, Failure> storedNames(const QString& path, Links links = Links::Follow);
// The macOS names among `stored`, as list() gives them.
QStringList macNames(const QList<QByteArray>& stored);

} // namespace kx::xattr
