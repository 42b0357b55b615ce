// Extended attributes under their macOS names. Linux keeps user attributes in
// the "user." namespace, so "com.apple.quarantine" is stored as
// "user.com.apple.quarantine"; every caller speaks macOS names only.
//
// Linux refuses user attributes on symbolic links (EPERM) where macOS accepts
// them with the no-follow option: callers see that errno and handle it as a
// failed write.
#pragma once

#include "platform/core/Expected.h"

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
    QString message;     // strerror text
};

QByteArray storedName(const QString& macName);

Expected<QByteArray, Failure> get(const QString& path, const QString& name, Links links = Links::Follow);
Expected<void, Failure> set(const QString& path, const QString& name, const QByteArray& value,
                            WriteMode mode = WriteMode::Any, Links links = Links::Follow);
Expected<void, Failure> remove(const QString& path, const QString& name, Links links = Links::Follow);

// macOS names of the attributes present (attributes outside "user." are not ours to show).
Expected<QStringList, Failure> list(const QString& path, Links links = Links::Follow);

} // namespace kx::xattr
