#include "platform/tools/disks/RamDisks.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/SystemLog.h"
#include "platform/system/ExclusiveRename.h"
#include "platform/system/PrivateFiles.h"
#include "platform/system/RecordSeal.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"
#include "platform/tools/common/HostRoot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace kx::tools::disks {

namespace {

const QByteArray kRecord = "record.json";
const QByteArray kNewRecord = "record.json.new";
const QByteArray kContents = "volume";
// Numbers below this are the Mac's own disks.
constexpr int kFirstNumber = 2;
constexpr int kLastNumber = 999;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A record is a few short values; anything far longer is not one of ours.
constexpr qint64 kLongestRecord = 64 * 1024;

using Descriptor = kx::FileDescriptor;

// The places this user's disks may be kept, in the order they are tried: the
// user's runtime folder (a memory file system that only the user and root may
// write in), then a private folder of the user's own caches. /dev/shm is never
// one: after a reboot empties it any user could make the folder a volume's
// link still leads into.
QString runtimeRegistry()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/kestrix-disks-") + QString::number(::getuid());
}

QString cachesRegistry()
{
    return kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::DiskRegistry);
}

// Why the runtime folder cannot hold disks, or empty when it can: disks are
// kept in memory there, so a runtime folder on a disk is passed over as one
// that is unset is.
QString runtimeUnusable(const QString& runtime)
{
    struct statfs kind {};
    const QByteArray folder = QFile::encodeName(QFileInfo(runtime).path());
    if (::statfs(folder.constData(), &kind) != 0 || kind.f_type == TMPFS_MAGIC)
        return {};
    return QStringLiteral("%1 is not a memory file system; the disks are kept in %2").arg(QFileInfo(runtime).path(), cachesRegistry());
}

QStringList registryCandidates(QStringList* passedOver = nullptr)
{
    QStringList folders;
    if (const QString runtime = runtimeRegistry(); !runtime.isEmpty()) {
        if (const QString unusable = runtimeUnusable(runtime); unusable.isEmpty())
            folders << runtime;
        else if (passedOver)
            passedOver->append(unusable);
    }
    // Then the caches' registry as the state root holds it (chooseRegistry).
    return folders;
}

// Why each place before the chosen one was passed over, said once a run.
void logPassedOver(const QStringList& reasons)
{
    static QSet<QString> said;
    for (const QString& reason : reasons) {
        if (said.contains(reason))
            continue;
        said.insert(reason);
        kx::SystemLog::write(QStringLiteral("The disks' folder was passed over: ") + reason);
    }
}

// The first of the places that is missing or this user's own folder that
// nobody else may enter, chosen as the URL delivery chooses its socket's
// folder: a folder another user made first is passed over, never used, so it
// can neither reach into this user's disks nor keep them from being made.
// A link or a file someone left at the caches' registry's name would stop
// every attach until removed: it is set aside under a name of its own (never
// followed, nothing in it touched) and said once, so a fresh folder is made
// there.
void setAsideWhatIsNoFolder()
{
    using kx::system::StateRoot;
    const Expected<kx::system::HeldFolder, StateRoot::Fault> caches = StateRoot::open(StateRoot::Place::Caches);
    if (!caches)
        return;
    const QByteArray name = kx::system::statePlaceRow(StateRoot::Place::DiskRegistry).name;
    struct stat status {};
    if (::fstatat(caches->descriptor(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(status.st_mode))
        return;
    for (int number = 1; number < 100; ++number) {
        const QByteArray aside = name + " (set aside" + (number > 1 ? ' ' + QByteArray::number(number) : QByteArray()) + ')';
        const int failure = kx::system::renameWithoutReplacingAt(caches->descriptor(), name, caches->descriptor(), aside);
        if (failure == EEXIST)
            continue;
        if (failure == 0)
            StateRoot::sayOnce(QStringLiteral("\"%1\" was %2: it is set aside as \"%3\", and the disks are kept in a fresh "
                                              "folder there.")
                                   .arg(cachesRegistry(), S_ISLNK(status.st_mode) ? QStringLiteral("a link") : QStringLiteral("no folder"),
                                        StateRoot::pathOf(StateRoot::Place::Caches, QString::fromUtf8(aside))));
        return;
    }
}

Expected<kx::system::ChosenFolder> chooseRegistry(bool make)
{
    if (make)
        setAsideWhatIsNoFolder();
    QStringList unusable;
    const QStringList candidates = registryCandidates(&unusable);
    QStringList passedOver;
    const auto chosen
        = kx::system::choosePrivateFolder(candidates, kx::system::StateRoot::Place::DiskRegistry, make, &passedOver);
    logPassedOver(unusable + passedOver);
    return chosen;
}

QString registryFolder()
{
    const auto chosen = chooseRegistry(false);
    if (!chosen)
        return cachesRegistry();
    if (chosen->descriptor >= 0)
        ::close(chosen->descriptor);
    return chosen->path;
}

QByteArray diskName(int number)
{
    return QByteArrayLiteral("disk") + QByteArray::number(number);
}

// The registry, checked on its own descriptor; everything below goes through
// that descriptor. Missing and not `make`: nothing (no disks yet).
Expected<Descriptor> openRegistry(bool make)
{
    const auto chosen = chooseRegistry(make);
    if (!chosen)
        return unexpected(chosen.error());
    return Descriptor(chosen->descriptor);
}

Descriptor openDisk(int registry, int number)
{
    return Descriptor(::openat(registry, diskName(number).constData(), kFolderFlags));
}

std::optional<RamDisk> readRecord(int registry, int number)
{
    const Descriptor folder = openDisk(registry, number);
    if (!folder.valid())
        return std::nullopt;
    const int fd = ::openat(folder.get(), kRecord.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    RamDisk disk;
    disk.number = number;
    disk.folder = registryFolder() + u'/' + QString::fromLatin1(diskName(number));
    const QJsonObject record = QJsonDocument::fromJson(file.read(kLongestRecord)).object();
    disk.sectors = record.value(QStringLiteral("sectors")).toInteger();
    disk.browsable = record.value(QStringLiteral("browsable")).toBool(true);
    disk.format = record.value(QStringLiteral("format")).toString();
    disk.volumeName = record.value(QStringLiteral("volumeName")).toString();
    disk.mountPoint = record.value(QStringLiteral("mountPoint")).toString();
    return disk;
}

std::optional<RamDisk> readRecord(int number)
{
    const auto registry = openRegistry(false);
    if (!registry || !registry->valid())
        return std::nullopt;
    return readRecord(registry->get(), number);
}

QList<RamDisk> allDisks()
{
    QList<RamDisk> disks;
    const auto registry = openRegistry(false);
    if (!registry || !registry->valid())
        return disks;
    const int listed = ::openat(registry->get(), ".", kFolderFlags);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return disks;
    }
    QList<int> numbers;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        bool ok = false;
        const int number = name.startsWith("disk") ? name.mid(4).toInt(&ok) : 0;
        if (ok && diskName(number) == name)
            numbers << number;
    }
    ::closedir(listing);
    std::sort(numbers.begin(), numbers.end());
    for (int number : numbers)
        if (auto disk = readRecord(registry->get(), number))
            disks << *disk;
    return disks;
}

// Removes the disk's entry `name` ("disk2", "disk2/volume") and everything in
// it, through the registry's own descriptor: the kernel's name for an open
// descriptor leads to the very folder that was checked, and BeneathRoot
// walks on from there by descriptor without following a link, giving
// read-only folders their owner's rights back on the way.
bool removeBeneath(int registry, const QString& name)
{
    auto root = kx::BeneathRoot::open(QStringLiteral("/proc/self/fd/%1").arg(registry));
    return root && root->removeAll(name);
}

// Where a mount point given as macOS names it lies here.
QString localMountPoint(const QString& macPath)
{
    return kx::system::folders::systemPath(macPath);
}

Unexpected<Failure> failure(int error) { return Unexpected<Failure>(error); }

// Mounted in this emulated system: its link under this root's /Volumes leads
// to it. Machines that share the memory folder (tests side by side) see each
// other's disks by device, but never each other's volumes by name or place.
bool mountedHere(const RamDisk& disk)
{
    if (disk.mountPoint.isEmpty())
        return false;
    const QFileInfo link(localMountPoint(disk.mountPoint));
    return link.isSymLink() && link.symLinkTarget() == QFileInfo(disk.contents()).absoluteFilePath();
}

// What each mount leaves in the user's run records ("volume-links", one
// sealed record per link, named by its path): the link, what it leads to,
// and the disk's registry and number. A link is tidied by its record alone,
// whatever registry the tool that meets it would choose now (another runtime
// folder, or none), so a link this user's attach made is judged by the very
// disk it was made for, and a link of the same shape that no attach of this
// user's made (another user's, one a tool of some other home made, one
// planted) is never touched.
const QByteArray kMountKind = "volume-link";
const QString kMountRecords = QStringLiteral("volume-links");

struct MountRecord {
    QString link;     // the link's path here
    QString target;   // the disk's contents, where the link leads
    QString registry; // the folder of the disk's registry
    int number = 0;
};

QByteArray mountRecordName(const QString& link)
{
    return QCryptographicHash::hash(QFile::encodeName(link), QCryptographicHash::Sha256).toHex().left(32) + ".mount";
}

bool writeMountRecord(const MountRecord& mount)
{
    const auto seal = kx::system::RecordSeal::open();
    const auto folder = kx::system::openRecordFolder(kMountRecords);
    if (!seal || !folder)
        return false;
    const Descriptor records(*folder);
    QJsonObject body;
    body.insert(QStringLiteral("link"), mount.link);
    body.insert(QStringLiteral("target"), mount.target);
    body.insert(QStringLiteral("registry"), mount.registry);
    body.insert(QStringLiteral("disk"), mount.number);
    const QByteArray bytes = seal->sealed(kMountKind, QJsonDocument(body).toJson(QJsonDocument::Compact) + '\n');
    const QByteArray name = mountRecordName(mount.link);
    const QByteArray fresh = name + ".new";
    ::unlinkat(records.get(), fresh.constData(), 0);
    const int fd = ::openat(records.get(), fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    if (!written || ::renameat(records.get(), fresh.constData(), records.get(), name.constData()) != 0) {
        ::unlinkat(records.get(), fresh.constData(), 0);
        return false;
    }
    return true;
}

void removeMountRecord(int records, const QByteArray& name) { ::unlinkat(records, name.constData(), 0); }

void removeMountRecord(const QString& link)
{
    const auto folder = kx::system::openRecordFolder(kMountRecords);
    if (!folder)
        return;
    const Descriptor records(*folder);
    removeMountRecord(records.get(), mountRecordName(link));
}

// The mount records whose seal holds, by file name; the others are left as
// they are and never acted on.
QList<std::pair<QByteArray, MountRecord>> mountRecords(int records)
{
    QList<std::pair<QByteArray, MountRecord>> found;
    const auto seal = kx::system::RecordSeal::open();
    const int listed = ::openat(records, ".", kFolderFlags);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!seal || !listing) {
        if (listing)
            ::closedir(listing);
        else if (listed >= 0)
            ::close(listed);
        return found;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(".mount"))
            continue;
        const int fd = ::openat(records, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            continue;
        }
        const auto body = seal->opened(kMountKind, file.read(kLongestRecord));
        if (!body)
            continue;
        const QJsonObject record = QJsonDocument::fromJson(*body).object();
        MountRecord mount;
        mount.link = record.value(QStringLiteral("link")).toString();
        mount.target = record.value(QStringLiteral("target")).toString();
        mount.registry = record.value(QStringLiteral("registry")).toString();
        mount.number = record.value(QStringLiteral("disk")).toInt();
        if (name == mountRecordName(mount.link))
            found.append({name, mount});
    }
    ::closedir(listing);
    return found;
}

// The recorded disk is still there and mounted by this link: its registry
// is still this user's own closed folder (not one someone made after a
// reboot emptied the memory folder), and its record names this mount point
// as its own.
bool stillMounted(const MountRecord& mount)
{
    // The caches' registry only as the state root holds it.
    const auto chosen = mount.registry == cachesRegistry()
                            ? kx::system::choosePrivateFolder({}, kx::system::StateRoot::Place::DiskRegistry, false)
                            : kx::system::choosePrivateFolder({mount.registry}, false);
    if (!chosen || chosen->descriptor < 0)
        return false;
    const Descriptor registry(chosen->descriptor);
    const auto disk = readRecord(registry.get(), mount.number);
    return disk && !disk->mountPoint.isEmpty()
        && QFileInfo(localMountPoint(disk->mountPoint)).absoluteFilePath() == mount.link;
}

} // namespace

Expected<void> checkRegistry()
{
    if (const auto registry = openRegistry(true); !registry)
        return unexpected(registry.error());
    return {};
}

QString volumesFolder()
{
    return kx::system::folders::systemPath(QStringLiteral("/Volumes"));
}

int removeStaleVolumeLinks()
{
    // Without an emulated root /Volumes is this machine's own: not ours to tidy.
    if (kx::tools::emulatedRootIsHostRoot())
        return 0;
    const QString volumes = QFileInfo(volumesFolder()).absoluteFilePath();
    // This user's links first: every stand-in asks, so one that meets none
    // reads no record and says nothing.
    bool anyOfOurs = false;
    for (const QString& name : QDir(volumes).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        struct stat entry {};
        anyOfOurs |= ::lstat(QFile::encodeName(volumes + u'/' + name).constData(), &entry) == 0 && S_ISLNK(entry.st_mode)
                     && entry.st_uid == ::geteuid();
    }
    if (!anyOfOurs)
        return 0;
    const auto folder = kx::system::openRecordFolder(kMountRecords);
    if (!folder)
        return 0;
    const Descriptor records(*folder);
    // Each link is looked at and removed through one descriptor of the
    // folder, so a folder put in its place between the two changes nothing.
    const Descriptor held(::open(QFile::encodeName(volumes).constData(), kFolderFlags));
    if (held.get() < 0)
        return 0;
    int removed = 0;
    for (const auto& [name, mount] : mountRecords(records.get())) {
        if (QFileInfo(mount.link).path() != volumes)
            continue;
        const QByteArray linkName = QFile::encodeName(QFileInfo(mount.link).fileName());
        struct stat link {};
        char target[PATH_MAX];
        const ssize_t length = ::fstatat(held.get(), linkName.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0
                                   ? ::readlinkat(held.get(), linkName.constData(), target, sizeof target)
                                   : -1;
        // Only the link the attach made: one that went, or another in its
        // place (another user's, one leading elsewhere), ends the record and
        // stays as it is.
        if (length < 0 || size_t(length) >= sizeof target || !S_ISLNK(link.st_mode) || link.st_uid != ::geteuid()
            || QDir::cleanPath(QDir(volumes).absoluteFilePath(QFile::decodeName(QByteArray(target, qsizetype(length)))))
                   != mount.target) {
            removeMountRecord(records.get(), name);
            continue;
        }
        if (stillMounted(mount))
            continue;
        // The link itself goes, never what it leads to.
        if (::unlinkat(held.get(), linkName.constData(), 0) == 0)
            ++removed;
        removeMountRecord(records.get(), name);
    }
    return removed;
}

bool isSinglePathComponent(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
        && !name.contains(QChar(0));
}

Expected<RamDisk, Failure> attach(qint64 sectors, bool browsable)
{
    if (sectors < 1)
        return failure(EINVAL);
    // The runtime folder holds disks in memory, as RAM disks are; the caches
    // hold them when it is not set or not usable.
    const QString chosen = registryFolder();
    const QByteArray where = QFile::encodeName(QFileInfo(chosen).path());
    if (chosen == runtimeRegistry()) {
        struct statfs kind {};
        if (::statfs(where.constData(), &kind) != 0)
            return failure(errno);
        if (kind.f_type != TMPFS_MAGIC)
            return failure(ENOTSUP);
    } else if (!QDir().mkpath(QFileInfo(chosen).path())) {
        return failure(EACCES);
    }
    struct statvfs room {};
    if (::statvfs(where.constData(), &room) != 0)
        return failure(errno);
    const unsigned long long available = static_cast<unsigned long long>(room.f_bavail) * room.f_frsize;
    if (static_cast<unsigned long long>(sectors) > available / 512)
        return failure(ENOMEM);

    const auto registry = openRegistry(true);
    if (!registry)
        return failure(EACCES);
    // mkdir claims a number even when another attach runs at the same time.
    for (int number = kFirstNumber; number <= kLastNumber; ++number) {
        if (::mkdirat(registry->get(), diskName(number).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return failure(errno);
        }
        RamDisk disk;
        disk.number = number;
        disk.folder = registryFolder() + u'/' + QString::fromLatin1(diskName(number));
        disk.sectors = sectors;
        disk.browsable = browsable;
        const Descriptor folder = openDisk(registry->get(), number);
        if (!folder.valid() || ::mkdirat(folder.get(), kContents.constData(), 0755) != 0) {
            const int error = errno;
            removeBeneath(registry->get(), disk.identifier());
            return failure(error);
        }
        if (auto saved = save(disk); !saved) {
            removeBeneath(registry->get(), disk.identifier());
            return failure(saved.error());
        }
        return disk;
    }
    return failure(EBUSY);
}

std::optional<RamDisk> findDevice(const QString& device)
{
    QString identifier = device;
    if (identifier.startsWith(QLatin1String("/dev/")))
        identifier = identifier.mid(5);
    if (!identifier.startsWith(QLatin1String("disk")))
        return std::nullopt;
    bool ok = false;
    const int number = identifier.mid(4).toInt(&ok);
    if (!ok || QStringLiteral("disk%1").arg(number) != identifier)
        return std::nullopt;
    return readRecord(number);
}

std::optional<RamDisk> find(const QString& what)
{
    if (what.isEmpty())
        return std::nullopt;
    if (auto disk = findDevice(what))
        return disk;
    const QList<RamDisk> disks = allDisks();
    if (what.startsWith(u'/')) {
        const QString asked = QDir::cleanPath(what);
        for (const RamDisk& disk : disks) {
            if (!mountedHere(disk))
                continue;
            if (asked == disk.mountPoint || asked == QDir::cleanPath(localMountPoint(disk.mountPoint)))
                return disk;
        }
    }
    for (const RamDisk& disk : disks)
        if (mountedHere(disk) && disk.volumeName == what)
            return disk;
    return std::nullopt;
}

Expected<void, Failure> save(const RamDisk& disk)
{
    const auto registry = openRegistry(true);
    if (!registry)
        return failure(EACCES);
    const Descriptor folder = openDisk(registry->get(), disk.number);
    if (!folder.valid())
        return failure(errno);
    QJsonObject record;
    record.insert(QStringLiteral("sectors"), disk.sectors);
    record.insert(QStringLiteral("browsable"), disk.browsable);
    record.insert(QStringLiteral("format"), disk.format);
    record.insert(QStringLiteral("volumeName"), disk.volumeName);
    record.insert(QStringLiteral("mountPoint"), disk.mountPoint);
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Indented);
    // Written whole under a second name and renamed over the record, so a
    // reader never meets half of one.
    if (::unlinkat(folder.get(), kNewRecord.constData(), 0) != 0 && errno != ENOENT)
        return failure(errno);
    const int fd = ::openat(folder.get(), kNewRecord.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure(errno);
    QFile file;
    bool written = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
                   && file.write(bytes) == bytes.size() && file.flush();
    if (!file.isOpen())
        ::close(fd);
    file.close();
    if (!written || ::renameat(folder.get(), kNewRecord.constData(), folder.get(), kRecord.constData()) != 0) {
        ::unlinkat(folder.get(), kNewRecord.constData(), 0);
        return failure(EIO);
    }
    return {};
}

Expected<void, Failure> erase(RamDisk& disk, const QString& format, const QString& name)
{
    if (!isSinglePathComponent(name))
        return failure(EINVAL);
    // Mounting writes the host's own /Volumes when no emulated root is set.
    if (kx::tools::emulatedRootIsHostRoot())
        return failure(EPERM);
    if (!disk.mountPoint.isEmpty()) {
        if (auto unmounted = unmount(disk); !unmounted)
            return unmounted;
    }
    const auto registry = openRegistry(true);
    if (!registry)
        return failure(EACCES);
    // Erasing: the old contents go.
    const QString contents = disk.identifier() + u'/' + QString::fromLatin1(kContents);
    if (!removeBeneath(registry->get(), contents))
        return failure(EBUSY);
    const Descriptor folder = openDisk(registry->get(), disk.number);
    if (!folder.valid() || ::mkdirat(folder.get(), kContents.constData(), 0755) != 0)
        return failure(errno);

    const QString volumes = volumesFolder();
    if (!QDir().mkpath(volumes))
        return failure(EACCES);
    QString mountName = name;
    for (int suffix = 1;; ++suffix) {
        const QByteArray link = QFile::encodeName(volumes + '/' + mountName);
        if (::symlink(QFile::encodeName(disk.contents()).constData(), link.constData()) == 0)
            break;
        if (errno != EEXIST)
            return failure(errno);
        mountName = name + QStringLiteral(" %1").arg(suffix);
    }
    // A link that no record names would never be tidied once its disk is
    // gone: without its record there is no mount.
    const QString link = QFileInfo(volumes + u'/' + mountName).absoluteFilePath();
    if (!writeMountRecord({link, QFileInfo(disk.contents()).absoluteFilePath(), QFileInfo(disk.folder).path(), disk.number})) {
        ::unlink(QFile::encodeName(link).constData());
        return failure(EACCES);
    }
    disk.format = format;
    disk.volumeName = name;
    disk.mountPoint = QStringLiteral("/Volumes/") + mountName;
    return save(disk);
}

Expected<void, Failure> unmount(RamDisk& disk)
{
    if (disk.mountPoint.isEmpty())
        return failure(EINVAL);
    // Only our own link goes; whatever else stands there is not ours to remove.
    if (mountedHere(disk)) {
        const QString link = QFileInfo(localMountPoint(disk.mountPoint)).absoluteFilePath();
        if (::unlink(QFile::encodeName(link).constData()) != 0)
            return failure(errno);
        removeMountRecord(link);
    }
    disk.mountPoint.clear();
    return save(disk);
}

Expected<void, Failure> detach(RamDisk& disk)
{
    if (!disk.mountPoint.isEmpty()) {
        if (auto unmounted = unmount(disk); !unmounted)
            return unmounted;
    }
    const auto registry = openRegistry(true);
    if (!registry)
        return failure(EACCES);
    if (!removeBeneath(registry->get(), disk.identifier()))
        return failure(EBUSY);
    return {};
}

} // namespace kx::tools::disks
