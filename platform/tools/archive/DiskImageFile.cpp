/*
 * Builds the ISO and then the UDIF bytes wholly in memory, and creates nothing beside the output
 * until both exist. A step that fails returns its message at once, so later steps can rely on the
 * earlier ones. The staging folder removes itself on return, with whatever is still in it.
 */
#include "platform/tools/archive/DiskImageFile.h"

#include "platform/core/CLocale.h"
#include "platform/tools/archive/Udif.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kx::archive {

Expected<bool> writeDiskImageFile(const QList<VolumeItem>& items, const QString& volumeName, DiskImageFormat format,
                                  const QString& output)
{
    if (format == DiskImageFormat::ULFO)
        return unexpected(QStringLiteral("ULFO images cannot be made: this system has no LZFSE compressor"));
    const Expected<QByteArray> iso = makeIsoImage(items, volumeName);
    if (!iso)
        return unexpected(iso.error());
    const Expected<QByteArray> image = writeUdif(*iso, format, QStringLiteral("whole disk (ISO9660 : 0)"));
    if (!image)
        return unexpected(image.error());
    const QFileInfo target(output);
    // Beside the output, not in the system's temporary folder, because rename() fails across file
    // systems.
    QTemporaryDir staging(target.absolutePath() + QStringLiteral("/.diskimage-XXXXXX"));
    if (!staging.isValid())
        return unexpected(target.absolutePath() + QStringLiteral(": ") + staging.errorString());
    const QString temporary = staging.filePath(target.fileName());
    QFile file(temporary);
    // A short write counts as a failure, and the flush brings out a full disk here, before the
    // rename can replace an existing output.
    if (!file.open(QIODevice::WriteOnly) || file.write(*image) != image->size() || !file.flush())
        return unexpected(output + QStringLiteral(": ") + file.errorString());
    file.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return unexpected(output + QStringLiteral(": ") + kx::systemErrorText(errno));
    return true;
}

} // namespace kx::archive
