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
    const bool flushed = file->flush();
    file->close();
    file.reset();
    if (!flushed)
        raiseLastIOError(path);
}

std::unique_ptr<QFile> openFile(const FileItem& file, FileAccess access)
{
    if (file.isNull())
        throw NilObjectException(QStringLiteral("No file item"));
    const bool writing = access != FileAccess::Read;
    if (const int error = FileItem::injectedFault(writing ? QStringLiteral("write") : QStringLiteral("read"),
                                                  file.nativePath()))
        raiseIOError(error, file.nativePath());
    if (writing && file.exists() && file.locked())
        raiseIOError(EPERM, file.nativePath());
    int flags = O_CLOEXEC;
    QIODevice::OpenMode mode;
    switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; mode = QIODevice::ReadOnly; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; mode = QIODevice::ReadWrite; break;
    case FileAccess::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; mode = QIODevice::ReadWrite; break;
    case FileAccess::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; mode = QIODevice::WriteOnly | QIODevice::Append; break;
    }
    const int fd = ::open(QFile::encodeName(file.nativePath()).constData(), flags, 0666);
    if (fd < 0)
        raiseIOError(errno, file.nativePath());
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        raiseIOError(EISDIR, file.nativePath());
    }
    auto qfile = std::make_unique<QFile>();
    if (!qfile->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raiseIOError(EIO, file.nativePath());
    }
    return qfile;
}

} // namespace kx
