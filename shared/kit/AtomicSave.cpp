#include "shared/kit/AtomicSave.h"

#include "platform/core/CLocale.h"
#include "platform/core/WriteFully.h"
#include "shared/bridge/FileManager.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/system/AtomicReplace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace Tarnkit {

namespace {

QString systemText(int error)
{
    return kx::systemErrorText(error);
}

// The errno with which the existing folder that is to hold `path` refuses new
// names in it (a read-only volume, no write permission); 0 when it takes
// them or is not there yet.
int folderRefusesWriting(const QString& path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return 0;
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return 0;
    return errno == EROFS || errno == EACCES || errno == EPERM ? errno : 0;
}

// Writes all of `bytes` to a new file at `path`: 0, or the errno of the
// step that failed (a short write on a full volume is ENOSPC).
int writeNewFile(const QString& path, const QByteArray& bytes)
{
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("write"), path))
        return fault;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    if (const int error = kx::writeFully(fd, bytes)) {
        ::close(fd);
        return error;
    }
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace

kx::FileItem atomicSaveLocation(const kx::FileItem& destination, bool create, QString& error)
{
    Q_UNUSED(create);
    kx::ns::Ref<kx::ns::Url> url;
    if (destination) {
        url = NSURL(destination);
    } else {
        const auto desktops = Foundation::FileManager::defaultManager()->URLsForDirectory(
            Foundation::FileManager::NSDesktopDirectory, Foundation::FileManager::NSUserDomainMask);
        if (desktops && desktops->count() > 0)
            url = kx::ns::refCast<kx::ns::Url>(desktops->objectAtIndex(0));
    }
    if (!url || !url->isFileURL()) {
        error = QStringLiteral("Destination: ") + QStringLiteral("The requested folder could not be found.");
        return {};
    }

    const QString path = url->path();
    kx::Expected<QString> folder = kx::unexpected(QString());
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("create"), path)) {
        folder = kx::unexpected(systemText(fault));
    } else if (const int refused = destination ? folderRefusesWriting(path) : 0) {
        // Staging elsewhere would only end in a swap the folder refuses (on a
        // read-only mount as "Invalid cross-device link"), with the complete
        // copy left behind: the folder's own refusal is the reason to give.
        error = QStringLiteral("Destination: ") + systemText(refused);
        return {};
    } else {
        folder = kx::system::itemReplacementFolder(path);
    }
    if (!folder) {
        error = QStringLiteral("Temp: ") + folder.error();
        if (useDetailedLogging)
            log(QStringLiteral("Tarnkit.atomicSaveLocation ") + folder.error() + QStringLiteral(" (") + path
                + QStringLiteral(")"));
        return {};
    }
    return kx::FileItem(*folder);
}

bool atomicSaveReplace(const kx::FileItem& destination, const kx::FileItem& newItem, QString& error, bool removeFolder)
{
    requireItem(newItem, "Tarnkit.atomicSaveReplace");
    const kx::FileItem folder = newItem.parent();
    requireItem(destination, "Tarnkit.atomicSaveReplace");

    kx::Expected<void> swapped = kx::unexpected(QString());
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("write"), destination.nativePath()))
        swapped = kx::unexpected(systemText(fault));
    else
        swapped = kx::system::replaceItem(destination.nativePath(), newItem.nativePath(),
                                          kx::system::backupNameFor(newItem.name()));
    if (!swapped) {
        // The new item and its folder stay: they hold the only complete copy.
        error = swapped.error();
        return false;
    }
    if (removeFolder && folder) {
        kx::FileItem emptied = folder;
        emptied.remove();   // only an empty folder goes; its failure is of no concern here
        kx::system::letGoOfRemovedStagingFolders();
    }
    return true;
}

bool atomicSaveBytes(const kx::FileItem& destination, const QByteArray& bytes, QString& error)
{
    requireItem(destination, "Tarnkit.atomicSaveBytes");
    QString reason;
    const kx::FileItem folder = atomicSaveLocation(destination, true, reason);
    if (folder.isNull()) {
        error = reason.section(QStringLiteral(": "), 1);
        if (error.isEmpty())
            error = reason;
        return false;
    }
    const kx::FileItem temporary = folder.child(destination.name());
    if (const int failed = writeNewFile(temporary.nativePath(), bytes)) {
        error = systemText(failed);
        atomicSaveDiscard(temporary);
        return false;
    }
    if (!atomicSaveReplace(destination, temporary, reason, true)) {
        // The caller still holds the bytes: a kept copy would only be litter.
        error = reason;
        atomicSaveDiscard(temporary);
        return false;
    }
    return true;
}

void atomicSaveDiscard(const kx::FileItem& temporary)
{
    kx::FileItem file = temporary;
    if (file.exists())
        file.remove();
    kx::FileItem folder = temporary.parent();
    if (folder)
        folder.remove();
    kx::system::letGoOfRemovedStagingFolders();
}

} // namespace Tarnkit
