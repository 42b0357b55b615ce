#include "shared/kit/DocumentIndexAlias.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/core/ReadingOpen.h"
#include "platform/system/AliasFile.h"
#include "platform/system/RecordSeal.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DocumentIndexAlias {

namespace {

constexpr qint64 kLargestAlias = 64 * 1024;

QByteArray kindOf(const QString& name)
{
    return QByteArrayLiteral("document alias/") + name.toUtf8();
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

namespace {

kx::Expected<kx::system::RecordSeal> openSeal(const QString& shown)
{
    kx::Expected<kx::system::RecordSeal> seal = kx::system::RecordSeal::open();
    if (!seal)
        return kx::unexpected(QStringLiteral("The alias %1 cannot be sealed: %2").arg(quoted(shown), seal.error()));
    return seal;
}

// The alias `name` in the folder held by `folder`, sealed with `seal`;
// `shown` names it. `sync` flushes it to disk before it takes the name.
bool writeAt(const kx::system::RecordSeal& seal, int folder, const QString& name, const QString& shown,
             const kx::FileItem& document, bool sync, QString& error)
{
    const kx::Expected<QByteArray> contents = kx::system::AliasFile::contentsFor(document.nativePath());
    if (!contents) {
        error = contents.error();
        return false;
    }
    // Renamed over the entry from a new file beside it in its folder, so a
    // link at its name is replaced, never written through.
    const kx::Expected<void> replaced =
        kx::BeneathRoot::replaceFileIn(folder, name, seal.sealed(kindOf(name), *contents), 0644, sync);
    if (!replaced) {
        error = QStringLiteral("Cannot write the alias %1: %2").arg(quoted(shown), replaced.error());
        return false;
    }
    return true;
}

// The alias opened at `fd` (or refused: -1), named `name`, shown as `shown`.
kx::FileItem followOpened(int fd, const QString& name, const QString& shown, QString& reason)
{
    const QString notOurs = QStringLiteral("The alias %1 was not made by a run of yours, so it is not followed.")
                                .arg(quoted(shown));
    if (fd < 0) {
        reason = notOurs;
        return {};
    }
    struct stat status {};
    QFile file;
    // The size is a backstop no case can reach: the read below takes one
    // byte past it at most, and a sealed record cut short fails its seal.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_size > kLargestAlias
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        reason = notOurs;
        return {};
    }
    const QByteArray bytes = file.read(kLargestAlias + 1);
    const kx::Expected<kx::system::RecordSeal> seal = kx::system::RecordSeal::open();
    const kx::Expected<QByteArray> body = seal ? seal->opened(kindOf(name), bytes) : kx::unexpected(seal.error());
    const kx::Expected<kx::system::AliasRecord> record = body ? kx::system::AliasFile::parse(*body) : kx::unexpected(body.error());
    if (!record) {
        reason = notOurs;
        return {};
    }
    const kx::Expected<QString> found = kx::system::AliasFile::resolve(*record);
    struct stat target {};
    if (!found || ::lstat(QFile::encodeName(*found).constData(), &target) != 0)
        return {}; // gone: the caller says so
    if (target.st_uid != ::geteuid()) {
        reason = QStringLiteral("The document %1 is not your own, so it is not opened for you.").arg(quoted(*found));
        return {};
    }
    return kx::FileItem(*found);
}

constexpr int kAliasOpen = O_NOFOLLOW | O_NONBLOCK;

} // namespace

bool write(const kx::FileItem& entry, const kx::FileItem& document, QString& error)
{
    const int folder = kx::openReadOnly(AT_FDCWD, QFile::encodeName(entry.parent().nativePath()).constData(), O_DIRECTORY);
    if (folder < 0) {
        error = QStringLiteral("Cannot write the alias %1: %2").arg(quoted(entry.nativePath()), kx::systemErrorText(errno));
        return false;
    }
    const kx::Expected<kx::system::RecordSeal> seal = openSeal(entry.nativePath());
    if (!seal)
        error = seal.error();
    const bool written = seal && writeAt(*seal, folder, entry.name(), entry.nativePath(), document, true, error);
    ::close(folder);
    return written;
}

bool writeIn(const kx::system::HeldFolder& folder, const QString& name, const kx::FileItem& document, QString& error)
{
    const QString shown = folder.path() + u'/' + name;
    const kx::Expected<kx::system::RecordSeal> seal = openSeal(shown);
    if (!seal) {
        error = seal.error();
        return false;
    }
    return writeAt(*seal, folder.descriptor(), name, shown, document, true, error);
}

kx::Expected<Batch> Batch::open(const kx::system::HeldFolder& folder)
{
    kx::Expected<kx::system::RecordSeal> seal = openSeal(folder.path());
    if (!seal)
        return kx::unexpected(seal.error());
    return Batch(folder, std::move(*seal));
}

bool Batch::write(const QString& name, const kx::FileItem& document, QString& error)
{
    return writeAt(m_seal, m_folder->descriptor(), name, m_folder->path() + u'/' + name, document, false, error);
}

kx::Expected<void> Batch::flush() const
{
    // One flush of the volume puts every entry written above on the disk;
    // the folder's own flush then holds their names.
    if (const kx::Expected<void> synced = kx::system::syncVolumeOf(*m_folder); !synced)
        return synced;
    if (::fsync(m_folder->descriptor()) != 0)
        return kx::unexpected(quoted(m_folder->path()) + QStringLiteral(" could not be written to disk: ")
                              + kx::systemErrorText(errno));
    return {};
}

kx::FileItem follow(const kx::FileItem& entry, QString& reason)
{
    return followOpened(kx::openReadOnly(AT_FDCWD, QFile::encodeName(entry.nativePath()).constData(), kAliasOpen),
                        entry.name(), entry.nativePath(), reason);
}

kx::FileItem followIn(const kx::system::HeldFolder& folder, const QString& name, QString& reason)
{
    return followOpened(kx::openReadOnly(folder.descriptor(), QFile::encodeName(name).constData(), kAliasOpen), name,
                        folder.path() + u'/' + name, reason);
}

} // namespace DocumentIndexAlias
