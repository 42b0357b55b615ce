// ISO 9660 images of a folder, made and read through libarchive. Images carry
// Rock Ridge in its strict form, which keeps every file's own mode, owner and
// symbolic links, and Joliet names for readers without Rock Ridge. Hard links
// are stored as separate files. Two folders of the same name at the eighth
// level cannot be written (libarchive's relocation of deep folders fails on
// them); such a tree is refused with a reason.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace kx::archive {

// One item at the image's top: a file or folder copied in from `sourcePath`,
// or, when `linkTarget` is set, a symbolic link (an "/Applications" link).
struct VolumeItem {
    QString name;
    QString sourcePath;
    QString linkTarget;
};

// The items at the image's top; `volumeName` is cut to the 32 characters a
// volume identifier holds.
Expected<QByteArray> makeIsoImage(const QList<VolumeItem>& items, const QString& volumeName);
// The folder's contents at the image's top.
Expected<QByteArray> makeIsoImage(const QString& folder, const QString& volumeName);

struct IsoEntry {
    QString path;         // relative, "Sample.app/Contents/Info.plist"
    std::uint32_t mode = 0; // with the type bits
    std::uint64_t size = 0;
    QString linkTarget;
};

// Every entry of an image, in image order.
Expected<QList<IsoEntry>> listIsoImage(QByteArrayView image);
// Every entry of an installer package's payload (odc cpio, gzip-compressed or
// not), in archive order; paths as stored ("./Sample.app/Contents").
Expected<QList<IsoEntry>> listPayload(QByteArrayView payload);
// The volume name of an image (its Joliet name when it has one); empty when
// the image has no volume descriptors.
QString isoVolumeName(QByteArrayView image);
// How an unpacked volume's files get their modes: as a read-only volume
// shows them (no write bits), or as the image stores them.
enum class VolumeModes { ReadOnly, AsStored };
// Unpacks an image into the existing `folder`: files, folders, links and hard
// links only, never a set-id bit, every entry written strictly beneath the
// folder (no link on the way, no "..", no absolute name). All or nothing: an
// image with an entry refused, or one that stands where the folder has
// something already, leaves the folder as it was; the reason begins with the
// entry's name. A folder whose record states more than the image holds is
// refused before libarchive reads it (IsoFolders.h). The files' bytes
// together may come to `mostExtracted` at most (files of an image can share
// their bytes, so an image can state more than it holds).
// `failure`, when given, receives whose fault a failure is: the image's
// (refused or unreadable), or the folder's (the staging could not be made, a
// write or the final move into the folder failed).
enum class IsoFailure { Image, Folder };
Expected<bool> extractIsoImage(QByteArrayView image, const QString& folder, VolumeModes modes = VolumeModes::ReadOnly,
                               std::uint64_t mostExtracted = std::uint64_t(16) << 30, IsoFailure* failure = nullptr);
// The same from the open file `fd` (read from its start, as it is needed, so
// a disk expanded into a sparse file is never held in memory whole).
Expected<bool> extractIsoImage(int fd, const QString& folder, VolumeModes modes = VolumeModes::ReadOnly,
                               std::uint64_t mostExtracted = std::uint64_t(16) << 30, IsoFailure* failure = nullptr);
// The bytes of the file at `path`.
Expected<QByteArray> readIsoFile(QByteArrayView image, const QString& path);

} // namespace kx::archive
