/*
 * Opens files for reading through a descriptor and hands them on as a QFile that owns it. System
 * failures end in raiseIOError, which joins the error's text and the path; raiseLastIOError feeds
 * it errno.
 */
#include "platform/core/FileOpen.h"

#include "platform/core/CLocale.h"
#include "platform/core/RuntimeException.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

void raiseIOError(int error, const QString& path)
{
    throw IOException(kx::systemErrorText(error) + QStringLiteral(": ") + path, error);
}

void raiseLastIOError(const QString& path)
{
    raiseIOError(errno ? errno : EIO, path);
}

void flushFile(QFile* file, const QString& path)
{
    if (file && !file->flush())
        raiseLastIOError(path);
}

void closeFile(std::unique_ptr<QFile>& file, const QString& path)
{
    if (!file)
        return;
    // The result is held back until the file is closed and released, so the caller's pointer is
    // empty even when this raises.
    const bool flushed = file->flush();
    file->close();
    file.reset();
    if (!flushed)
        raiseLastIOError(path);
}

std::unique_ptr<QFile> openFileToRead(const FileItem& file)
{
    if (file.isNull())
        throw NilObjectException(QStringLiteral("No file item"));
    if (const int error = FileItem::injectedFault(QStringLiteral("read"), file.nativePath()))
        raiseIOError(error, file.nativePath());
    const int fd = ::open(QFile::encodeName(file.nativePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raiseIOError(errno, file.nativePath());
    struct stat st;
    // A read-only open of a folder succeeds, so folders are refused here and not at the first
    // read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        raiseIOError(EISDIR, file.nativePath());
    }
    auto qfile = std::make_unique<QFile>();
    // The QFile owns the descriptor only once this succeeds; on failure it is closed by hand.
    if (!qfile->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raiseIOError(EIO, file.nativePath());
    }
    return qfile;
}

} // namespace kx
