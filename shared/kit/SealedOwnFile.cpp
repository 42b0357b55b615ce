/*
 * Writes and checks the seals that vouch for the program's own files. A writer first puts its
 * bytes at the name and then calls sealWritten with those same bytes and a kind; readSealed later
 * needs the same name and kind. Between the two writes the old seal stands beside new bytes, and a
 * read then fails with a mismatch.
 */
#include "shared/kit/SealedOwnFile.h"

#include "platform/core/BeneathRoot.h"
#include "platform/system/OwnFile.h"
#include "platform/system/RecordSeal.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace Tarnkit::SealedOwnFile {

namespace {

// Reads through the file that was opened, sized by that file's own status, rather than through the
// name again. `missing` is written only when opening fails. The look at the name does not follow
// links, so a dangling link counts as present.
kx::Expected<QByteArray> ownBytes(int folder, const QString& name, bool* missing)
{
    const auto file = kx::system::openOwnFile(folder, QFile::encodeName(name));
    if (!file) {
        struct stat found {};
        if (missing)
            *missing = ::fstatat(folder, QFile::encodeName(name).constData(), &found, AT_SYMLINK_NOFOLLOW) != 0
                && errno == ENOENT;
        return kx::unexpected(file.error().text);
    }
    return file->readWhole(qint64(file->status.st_size));
}

} // namespace

QString sealName(const QString& name)
{
    return name + QStringLiteral(".seal");
}

kx::Expected<void> sealWritten(int folder, const QString& name, QByteArrayView kind, QByteArrayView bytes)
{
    const kx::Expected<kx::system::RecordSeal> key = kx::system::RecordSeal::open();
    if (!key)
        return kx::unexpected(key.error());
    return kx::BeneathRoot::replaceFileIn(folder, sealName(name), key->sealOf(kind, bytes) + '\n', 0600);
}

kx::Expected<QByteArray> readSealed(int folder, const QString& name, QByteArrayView kind, bool* missing)
{
    // Cleared first because ownBytes leaves it untouched on success.
    if (missing)
        *missing = false;
    const kx::Expected<QByteArray> bytes = ownBytes(folder, name, missing);
    if (!bytes)
        return bytes;
    // Passing no `missing` here keeps an absent seal from being reported as an absent file: it is
    // an error, "it is not sealed".
    const kx::Expected<QByteArray> seal = ownBytes(folder, sealName(name), nullptr);
    if (!seal)
        return kx::unexpected(QStringLiteral("it is not sealed"));
    const kx::Expected<kx::system::RecordSeal> key = kx::system::RecordSeal::open();
    if (!key)
        return kx::unexpected(key.error());
    // The line feed that sealWritten appends is trimmed off before the comparison.
    if (!key->holds(kind, *bytes, seal->trimmed()))
        return kx::unexpected(QStringLiteral("its seal does not match"));
    // These are the very bytes the seal was checked against; the file is not read a second time.
    return bytes;
}

} // namespace Tarnkit::SealedOwnFile
