// The RAM disks of the emulated Mac, shared by the hdiutil and diskutil
// stand-ins.
//
// A disk is a folder "<registry>/disk<N>", holding a small record
// ("record.json": size, browsability, format, volume name, mount point) and
// the volume's contents ("volume"). /dev/disk<N> is only a name: the tools
// map it to that folder. A volume is mounted by a symbolic link
// "<KX_ROOT>/Volumes/<name>" to the contents, so no root rights are needed.
//
// The registry is the first of "$XDG_RUNTIME_DIR/kestrix-disks-<uid>" (a
// memory file system, tmpfs, as RAM disks are) and
// "~/Library/Caches/kestrix-disks" that is missing or this user's own folder
// that nobody else may enter (checked on its descriptor): a folder another
// user made first is passed over with a line in the log, never used, since
// whoever could write there could swap a disk's contents under a mounted
// volume. /dev/shm, which every user may write in, is never used: a volume
// link into it would, after a reboot empties it, lead into whatever another
// user makes there. The tools work in the registry by descriptor, never
// through a link.
//
// What this is not: the folder is not an HFS+ volume (names are case
// sensitive, extended attributes are what the file system allows), the size
// is checked when the disk is made but not enforced, and browsability is only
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

// The folder of this user's disks (above), made when missing; the reasons
// every place was refused when none could be used (a link, not this user's
// own, or open to other users). Every call below fails (EACCES, or finds
// nothing) while none can.
Expected<void> checkRegistry();

// A new disk of `sectors` sectors. ENOTSUP when the registry is the runtime
// folder's and that is not a tmpfs, ENOMEM when it has less room than asked
// for, EINVAL for a count below 1.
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

// Removes every link under /Volumes that one of this user's mounts made, as
// its sealed record in the user's run records says, whose disk is gone or no
// longer mounted there; the disk is looked for in the registry the record
// names, whichever this run would choose. A disk folder that vanished (a
// reboot empties the memory file system) may since have been made by someone
// else, so the link is removed, never followed. A link no record names
// (another user's, one of the same shape planted or left by a run of another
// home) stays. The emulated root's /Volumes only. The count.
int removeStaleVolumeLinks();

} // namespace kx::tools::disks
