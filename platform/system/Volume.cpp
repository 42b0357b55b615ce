/*
 * Finds the mount that holds a path and gathers its facts into a Volume value. containing()
 * resolves the path, picks the best entry of the kernel's mount table, and copies type, source and
 * options from it; device number, capacity and read-only state come from stat() and statvfs().
 * These stored facts are a snapshot, while the questions about removable media, encryption and
 * access control lists probe the system again at each call. resourceValue() maps key names onto
 * the same methods. Two process-wide test hooks can make containing() fail or move the mount point
 * it reports.
 */
#include "platform/system/Volume.h"

#include "platform/core/CLocale.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace kx::system {

namespace {

struct MountEntry {
    QString mountPoint;
    std::uint64_t device = 0;
    QString type;
    QString source;
    QString options;
};

// Mount points in mountinfo escape blanks and a few others as \ooo.
QString unescape(const QByteArray& field)
{
    // Collects bytes and decodes UTF-8 only at the end, so a multi-byte character is never decoded
    // in pieces. "My\040Disk" becomes "My Disk": octal 040 is 32, the blank.
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7') {
            out += char(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return QString::fromUtf8(out);
}

// Returns the entries in the kernel's order, which containing() relies on for stacked mounts. If
// the table cannot be opened the list is empty.
QList<MountEntry> mountTable()
{
    QList<MountEntry> entries;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    // id parent major:minor root mount-point options [optional…] - type source super-options
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int separator = fields.indexOf("-");
        // The number of optional fields varies, so the type is located from the "-" and not by a
        // fixed index. In "29 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw" the "-" is field 7, the
        // type field 8 and the source field 9. The empty piece after the last newline is dropped
        // here too.
        if (fields.size() < 7 || separator < 6 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        const QList<QByteArray> numbers = fields[2].split(':');
        entry.device = makedev(numbers.value(0).toUInt(), numbers.value(1).toUInt());
        entry.mountPoint = unescape(fields[4]);
        // Joins the options of this mount with those of the file system beneath it, so a later
        // search for "ro" sees either. value() gives an empty text when the last field is absent.
        entry.options = QString::fromUtf8(fields[5]) + ',' + QString::fromUtf8(fields.value(separator + 3));
        entry.type = QString::fromUtf8(fields[separator + 1]);
        entry.source = unescape(fields[separator + 2]);
        entries << entry;
    }
    return entries;
}

bool isUnder(const QString& path, const QString& mountPoint)
{
    // The general test below would look for a path starting with "//" here and fail.
    if (mountPoint == QLatin1String("/"))
        return true;
    // The added slash keeps "/data2" from counting as part of "/data".
    return path == mountPoint || path.startsWith(mountPoint + '/');
}

bool typeIn(const QString& type, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (type == QLatin1String(name))
            return true;
    }
    return false;
}

// Matches the full type name, including the "fuse." prefix. A type not listed here is treated as
// local by isLocal().
bool isNetworkType(const QString& type)
{
    return typeIn(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs", "ceph", "glusterfs", "davfs",
                         "fuse.sshfs", "fuse.glusterfs", "fuse.s3fs", "lustre", "gpfs"});
}

bool isFatLike(const QString& type)
{
    return typeIn(type, {"vfat", "msdos", "exfat", "fat", "umsdos"});
}

// Reads one attribute of a block device, trimmed of its newline; empty when there is none, as for
// a file system without a block device.
QByteArray sysBlock(std::uint64_t device, const char* file)
{
    const QString base = QStringLiteral("/sys/dev/block/%1:%2/").arg(major(device)).arg(minor(device));
    // The entry for a partition links to a folder inside that of its disk, and "removable" is kept
    // with the disk. For 8:2 the second attempt therefore looks in the folder of the whole disk.
    for (const QString& path : {base + file, base + "../" + file}) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed();
    }
    return {};
}

} // namespace

namespace {
// A default-constructed hook is empty and tests false, so nothing fails until a test sets one.
Volume::QueryFault& queryFault()
{
    static Volume::QueryFault fault;
    return fault;
}

QString& standInMountPoint()
{
    static QString folder;
    return folder;
}
} // namespace

void Volume::setQueryFault(QueryFault fault)
{
    queryFault() = std::move(fault);
}

void Volume::setStandInMountPoint(const QString& folder)
{
    standInMountPoint() = folder;
}

Expected<Volume> Volume::containing(const QString& path)
{
    // The hook is tested before it is called because calling an empty std::function throws.
    if (queryFault())
        if (const QString reason = queryFault()(path); !reason.isEmpty())
            return unexpected(reason);
    const QByteArray native = path.toUtf8();
    struct stat item {};
    // stat() follows links, as canonicalFilePath() does below, so a link is placed on the volume
    // of its target. errno is read at once, before another call can change it.
    if (path.isEmpty() || ::stat(native.constData(), &item) != 0) {
        const int error = path.isEmpty() ? ENOENT : errno;
        return unexpected(kx::systemErrorText(error));
    }
    const QString real = QFileInfo(path).canonicalFilePath();

    // The deepest mount point above the item; of mounts stacked on one point the
    // last is the one seen. Prefer the mount of the item's own device.
    const QList<MountEntry> table = mountTable();
    const MountEntry* best = nullptr;
    for (const MountEntry& entry : table) {
        if (!isUnder(real, entry.mountPoint))
            continue;
        // Two mount points that both contain the path and have equal length are the same folder. A
        // later entry then replaces the earlier one unless only the earlier one has the item's
        // device.
        if (!best || entry.mountPoint.size() > best->mountPoint.size() ||
            (entry.mountPoint.size() == best->mountPoint.size() &&
             (entry.device == std::uint64_t(item.st_dev) || best->device != std::uint64_t(item.st_dev))))
            best = &entry;
    }
    if (!best)
        return unexpected(QStringLiteral("No volume holds \"%1\"").arg(path));

    Volume volume;
    volume.m_mountPoint = best->mountPoint;
    if (const QString standIn = QFileInfo(standInMountPoint()).canonicalFilePath();
        !standIn.isEmpty() && standIn.size() > best->mountPoint.size() && isUnder(real, standIn))
        volume.m_mountPoint = standIn;
    volume.m_type = best->type;
    volume.m_source = best->source;
    volume.m_options = best->options;
    // Taken from the item and not from the mount entry, whose device number may differ.
    volume.m_device = std::uint64_t(item.st_dev);
    struct statvfs facts {};
    if (::statvfs(volume.m_mountPoint.toUtf8().constData(), &facts) == 0) {
        volume.m_readOnly = facts.f_flag & ST_RDONLY;
        // Block counts are in units of f_frsize: 1000 blocks of 4096 give 4,096,000 bytes.
        // Widening first keeps the product in 64 bits.
        volume.m_total = std::uint64_t(facts.f_blocks) * facts.f_frsize;
        // f_bavail leaves out the blocks reserved for privileged users, so this can be less than
        // the free space.
        volume.m_available = std::uint64_t(facts.f_bavail) * facts.f_frsize;
    } else {
        // Options are compared whole, so "errors=remount-ro" is not mistaken for "ro". The
        // capacities stay 0 on this path.
        volume.m_readOnly = best->options.split(',').contains(QLatin1String("ro"));
    }
    return volume;
}

// A key added here also needs a branch in resourceValue(), which otherwise returns an error for
// it. That method answers further keys, such as name and capacity, that are not in this list.
const QStringList& Volume::reportKeys()
{
    static const QStringList keys = {
        "NSURLVolumeIsInternalKey",
        "NSURLVolumeIsLocalKey",
        "NSURLVolumeLocalizedFormatDescriptionKey",
        "NSURLVolumeIsReadOnlyKey",
        "NSURLVolumeSupportsExtendedSecurityKey",
        "NSURLVolumeSupportsSymbolicLinksKey",
        "NSURLVolumeIsEncryptedKey",
        "NSURLVolumeIsRootFileSystemKey",
        "NSURLVolumeSupportsAccessPermissionsKey",
        "NSURLVolumeSupportsCasePreservedNamesKey",
        "NSURLVolumeSupportsCaseSensitiveNamesKey",
        "NSURLVolumeSupportsCompressionKey",
    };
    return keys;
}

QString startupDiskName()
{
    return QStringLiteral("Macintosh HD");
}

QString Volume::name() const
{
    if (isRootFileSystem())
        return startupDiskName();
    // "/media/usb" gives "usb". The root has no last name, hence the case above.
    return m_mountPoint.section('/', -1, -1, QString::SectionSkipEmpty);
}

QString Volume::identifier() const
{
    return QStringLiteral("%1:%2").arg(major(m_device)).arg(minor(m_device));
}

bool Volume::isLocal() const
{
    return !isNetworkType(m_type);
}

bool Volume::isInternal() const
{
    // Memory and virtual file systems count as internal; block devices unless
    // the kernel marks them removable.
    return isLocal() && sysBlock(m_device, "removable") != "1";
}

// Device-mapper identifiers of dm-crypt mappings start with "CRYPT-". A device without such an
// attribute gives an empty answer and counts as not encrypted.
bool Volume::isEncrypted() const
{
    return sysBlock(m_device, "dm/uuid").startsWith("CRYPT-");
}

bool Volume::supportsExtendedSecurity() const
{
    // A file system with POSIX ACLs answers "no such attribute" for a folder
    // without one; one without them refuses the name.
    const ssize_t size = ::getxattr(m_mountPoint.toUtf8().constData(), "system.posix_acl_access", nullptr, 0);
    // errno is looked at only after a failed call; on success it could hold an older value.
    return size >= 0 || errno == ENODATA;
}

bool Volume::supportsSymbolicLinks() const
{
    return !isFatLike(m_type);
}

bool Volume::supportsAccessPermissions() const
{
    return !isFatLike(m_type);
}

bool Volume::supportsCasePreservedNames() const
{
    return m_type != QLatin1String("msdos");
}

// Combines the type with the mount options, as a file system that normally tells case apart can be
// mounted with "casefold".
bool Volume::supportsCaseSensitiveNames() const
{
    return !isFatLike(m_type) && !typeIn(m_type, {"cifs", "smb3", "smbfs", "ntfs", "ntfs3", "fuseblk"}) &&
           !m_options.split(',').contains(QLatin1String("casefold"));
}

bool Volume::supportsCompression() const
{
    return typeIn(m_type, {"btrfs", "zfs", "f2fs", "squashfs", "erofs"});
}

QString Volume::localizedFormatDescription() const
{
    static const struct {
        const char* type;
        const char* description;
    } kNames[] = {
        {"ext2", "Linux ext2"}, {"ext3", "Linux ext3"}, {"ext4", "Linux ext4"}, {"xfs", "XFS"},
        {"btrfs", "Btrfs"},     {"zfs", "ZFS"},         {"tmpfs", "RAM Disk"},  {"overlay", "Overlay"},
        {"vfat", "MS-DOS (FAT)"}, {"msdos", "MS-DOS (FAT)"}, {"exfat", "ExFAT"}, {"ntfs", "Windows NT File System (NTFS)"},
        {"ntfs3", "Windows NT File System (NTFS)"}, {"nfs", "NFS"}, {"nfs4", "NFS"}, {"cifs", "SMB (Windows)"},
        {"iso9660", "ISO 9660"}, {"udf", "Universal Disk Format (UDF)"},
    };
    for (const auto& known : kNames) {
        if (m_type == QLatin1String(known.type))
            return QString::fromLatin1(known.description);
    }
    // An unlisted type is shown under the kernel's own name, so "f2fs" stays "f2fs".
    return m_type;
}

// Keys are compared exactly, including letter case.
Expected<QVariant> Volume::resourceValue(const QString& key) const
{
    if (key == QLatin1String("NSURLVolumeIsInternalKey"))
        return QVariant(isInternal());
    if (key == QLatin1String("NSURLVolumeIsLocalKey"))
        return QVariant(isLocal());
    if (key == QLatin1String("NSURLVolumeLocalizedFormatDescriptionKey"))
        return QVariant(localizedFormatDescription());
    if (key == QLatin1String("NSURLVolumeIsReadOnlyKey"))
        return QVariant(isReadOnly());
    if (key == QLatin1String("NSURLVolumeSupportsExtendedSecurityKey"))
        return QVariant(supportsExtendedSecurity());
    if (key == QLatin1String("NSURLVolumeSupportsSymbolicLinksKey"))
        return QVariant(supportsSymbolicLinks());
    if (key == QLatin1String("NSURLVolumeIsEncryptedKey"))
        return QVariant(isEncrypted());
    if (key == QLatin1String("NSURLVolumeIsRootFileSystemKey"))
        return QVariant(isRootFileSystem());
    if (key == QLatin1String("NSURLVolumeSupportsAccessPermissionsKey"))
        return QVariant(supportsAccessPermissions());
    if (key == QLatin1String("NSURLVolumeSupportsCasePreservedNamesKey"))
        return QVariant(supportsCasePreservedNames());
    if (key == QLatin1String("NSURLVolumeSupportsCaseSensitiveNamesKey"))
        return QVariant(supportsCaseSensitiveNames());
    if (key == QLatin1String("NSURLVolumeSupportsCompressionKey"))
        return QVariant(supportsCompression());
    if (key == QLatin1String("NSURLVolumeNameKey"))
        return QVariant(name());
    if (key == QLatin1String("NSURLVolumeIdentifierKey"))
        return QVariant(identifier());
    if (key == QLatin1String("NSURLVolumeURLKey"))
        return QVariant(m_mountPoint);
    // QVariant has a constructor for qulonglong; std::uint64_t may be a different type of the same
    // width, for which the overloads would be ambiguous.
    if (key == QLatin1String("NSURLVolumeTotalCapacityKey"))
        return QVariant(qulonglong(m_total));
    if (key == QLatin1String("NSURLVolumeAvailableCapacityKey"))
        return QVariant(qulonglong(m_available));
    return unexpected(QStringLiteral("The volume has no value for \"%1\"").arg(key));
}

} // namespace kx::system
