// The RAM disks of the emulated Mac, shared by the hdiutil and diskutil
// stand-ins.
//
// A RAM disk is a folder on a memory file system (tmpfs): $XDG_RUNTIME_DIR,
// else /dev/shm. Each disk is "<that>/kestrix-disks-<uid>/disk<N>", holding a
// small record ("record.json": size, browsability, format, volume name, mount
// point) and the volume's contents ("volume"). /dev/disk<N> is only a name:
// the tools map it to that folder. A volume is mounted by a symbolic link
// "<KX_ROOT>/Volumes/<name>" to the contents, so no root rights are needed.
//
// /dev/shm is shared by every user: the registry folder is used only when it
// is this user's own and nobody else may enter it (checked on its descriptor),
// since whoever could write there could swap a disk's contents under a mounted
// volume. The tools work in it by descriptor, never through a link.
//
// What this is not: the folder is not an HFS+ volume (names are case
// sensitive, extended attributes are what the tmpfs allows), the size is
// checked when the disk is made but not enforced, and browsability is only
// recorded.
#pragma once

#include "platform/core/Expected.h"

#include <QList>
#include <QString>

#include <optional>

namespace kx::tools::disks {

struct RamDisk {
    int number = 0;
    QString folder;            // the disk's folder on the tmpfs
    qint64 sectors = 0;        // 512-byte sectors
    bool browsable = true;
    QString format;            // the file-system personality; empty before an erase
    QString volumeName;        // empty before an erase
    QString mountPoint;        // as macOS names it ("/Volumes/…"); empty when not mounted

    QString identifier() const { return QStringLiteral("disk%1").arg(number); }
    QString deviceNode() const { return QStringLiteral("/dev/") + identifier(); }
    QString contents() const { return folder + QStringLiteral("/volume"); }
    qint64 bytes() const { return sectors * 512; }
};

// A failure as the system reports it: an errno value.
using Failure = int;

// The memory file system the disks are made on.
QString memoryFolder();

// The folder of this user's disks ("<memory folder>/kestrix-disks-<uid>"),
// made when missing; the reason it is refused when it is a link, not this
// user's own, or open to other users. Every call below fails (EACCES, or
// finds nothing) while it is refused.
Expected<void> checkRegistry();

// A new disk of `sectors` sectors. ENOTSUP when the memory folder is not a
// tmpfs, ENOMEM when it has less room than asked for, EINVAL for a count
// below 1.
Expected<RamDisk, Failure> attach(qint64 sectors, bool browsable);

// The disk of "/dev/diskN" or "diskN".
std::optional<RamDisk> findDevice(const QString& device);
// A disk by device, mount point (as macOS names it or as it lies here) or the
// name of its mounted volume; the lowest-numbered one when names repeat.
std::optional<RamDisk> find(const QString& what);

// Writes the disk's record back.
Expected<void, Failure> save(const RamDisk& disk);

// Empties the disk and mounts it as `name` under /Volumes ("<name> 1", "<name> 2", …
// when that place is taken, as macOS does). `name` must be one path component.
// EPERM when no emulated root is set: /Volumes would be the host's own.
Expected<void, Failure> erase(RamDisk& disk, const QString& format, const QString& name);
bool isSinglePathComponent(const QString& name);

// Removes the mount point link; the contents stay.
Expected<void, Failure> unmount(RamDisk& disk);

// Unmounts when mounted, then removes the disk and everything on it.
Expected<void, Failure> detach(RamDisk& disk);

// "<KX_ROOT>/Volumes", where volumes are mounted.
QString volumesFolder();

} // namespace kx::tools::disks
