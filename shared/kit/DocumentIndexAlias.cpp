#include "shared/kit/DocumentIndexAlias.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/system/AliasFile.h"
#include "platform/system/RecordSeal.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DocumentIndexAlias {

namespace {

constexpr qint64 kLargestAlias = 64 * 1024;

QByteArray kindOf(const kx::FileItem& entry)
{
    return QByteArrayLiteral("document alias/") + entry.name().toUtf8();
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

bool write(const kx::FileItem& entry, const kx::FileItem& document, QString& error)
{
    const kx::Expected<kx::system::RecordSeal> seal = kx::system::RecordSeal::open();
    if (!seal) {
        error = QStringLiteral("The alias %1 cannot be sealed: %2").arg(quoted(entry.nativePath()), seal.error());
        return false;
    }
    const kx::Expected<QByteArray> contents = kx::system::AliasFile::contentsFor(document.nativePath());
    if (!contents) {
        error = contents.error();
        return false;
    }
    // Renamed over the entry from a new file beside it in its folder, so a
    // link at its name is replaced, never written through.
    const int folder = ::open(QFile::encodeName(entry.parent().nativePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const kx::Expected<void> replaced =
        folder < 0 ? kx::Expected<void>(kx::unexpected(kx::systemErrorText(errno)))
                   : kx::BeneathRoot::replaceFileIn(folder, entry.name(), seal->sealed(kindOf(entry), *contents), 0644, true);
    if (folder >= 0)
        ::close(folder);
    if (!replaced) {
        error = QStringLiteral("Cannot write the alias %1: %2").arg(quoted(entry.nativePath()), replaced.error());
        return false;
    }
    return true;
}

kx::FileItem follow(const kx::FileItem& entry, QString& reason)
{
    const QString notOurs = QStringLiteral("The alias %1 was not made by a run of yours, so it is not followed.")
                                .arg(quoted(entry.nativePath()));
    const int fd = ::open(QFile::encodeName(entry.nativePath()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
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
    const kx::Expected<QByteArray> body = seal ? seal->opened(kindOf(entry), bytes) : kx::unexpected(seal.error());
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

} // namespace DocumentIndexAlias
