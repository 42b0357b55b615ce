// A file the program writes for itself and reads back to act on (the recent
// documents, the windows to reopen) leads it to other files. Another user, or
// an archive the user unpacks, can put one of the right name and form there;
// so each is written with a seal beside it, "<name>.seal", made with this
// user's record key (RecordSeal) over the file's bytes, and is read back only
// while it is this user's own file, reached without a link, whose seal holds.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Tarnkit::SealedOwnFile {

// The name of the seal beside `name`.
QString sealName(const QString& name);

// Seals `bytes`, which the writer has just put at `name` in the open
// `folder`: the seal is of what was written, not of whatever stands at the
// name by now. The reason on failure.
kx::Expected<void> sealWritten(int folder, const QString& name, QByteArrayView kind, QByteArrayView bytes);

// The bytes of `name` in the open `folder`, when it is this user's own file
// of one name, not reached through a link, and its seal beside it holds for
// `kind`. Otherwise why it is not taken ("it is not sealed", "its seal does
// not match", or why it is not an own file); `missing` tells that there is
// nothing at the name (then there is nothing to report).
kx::Expected<QByteArray> readSealed(int folder, const QString& name, QByteArrayView kind, bool* missing = nullptr);

} // namespace Tarnkit::SealedOwnFile
