#include "platform/tools/disks/RamDisks.h"

#include "platform/system/AtomicReplace.h"
#include "platform/system/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kx::tools::disks {

namespace {

const QString kRecord = QStringLiteral("record.json");
// Numbers below this are the Mac's own disks.
constexpr int kFirstNumber = 2;
constexpr int kLastNumber = 999;

QString registryFolder()
{
    return memoryFolder() + QStringLiteral("/kestrix-disks-") + QString::number(::getuid());
}

std::optional<RamDisk> readRecord(int number)
{
    RamDisk disk;
    disk.number = number;
    disk.folder = registryFolder() + QStringLiteral("/disk") + QString::number(number);
    QFile file(disk.folder + '/' + kRecord);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    disk.sectors = record.value(QStringLiteral("sectors")).toInteger();
    disk.browsable = record.value(QStringLiteral("browsable")).toBool(true);
    disk.format = record.value(QStringLiteral("format")).toString();
    disk.volumeName = record.value(QStringLiteral("volumeName")).toString();
    disk.mountPoint = record.value(QStringLiteral("mountPoint")).toString();
    return disk;
}

QList<RamDisk> allDisks()
{
    QList<RamDisk> disks;
    const QStringList names = QDir(registryFolder()).entryList({QStringLiteral("disk*")}, QDir::Dirs);
    QList<int> numbers;
    for (const QString& name : names) {
        bool ok = false;
        const int number = name.mid(4).toInt(&ok);
        if (ok && QStringLiteral("disk%1").arg(number) == name)
            numbers << number;
    }
    std::sort(numbers.begin(), numbers.end());
    for (int number : numbers)
        if (auto disk = readRecord(number))
            disks << *disk;
    return disks;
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

} // namespace

QString memoryFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QStringLiteral("/dev/shm") : runtime;
}

QString volumesFolder()
{
    return kx::system::folders::systemPath(QStringLiteral("/Volumes"));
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
    const QByteArray memory = QFile::encodeName(memoryFolder());
    struct statfs kind {};
    if (::statfs(memory.constData(), &kind) != 0)
        return failure(errno);
    if (kind.f_type != TMPFS_MAGIC)
        return failure(ENOTSUP);
    struct statvfs room {};
    if (::statvfs(memory.constData(), &room) != 0)
        return failure(errno);
    const unsigned long long available = static_cast<unsigned long long>(room.f_bavail) * room.f_frsize;
    if (static_cast<unsigned long long>(sectors) > available / 512)
        return failure(ENOMEM);

    const QString registry = registryFolder();
    if (!QDir().mkpath(registry))
        return failure(EACCES);
    // mkdir claims a number even when another attach runs at the same time.
    for (int number = kFirstNumber; number <= kLastNumber; ++number) {
        RamDisk disk;
        disk.number = number;
        disk.folder = registry + QStringLiteral("/disk") + QString::number(number);
        if (::mkdir(QFile::encodeName(disk.folder).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return failure(errno);
        }
        disk.sectors = sectors;
        disk.browsable = browsable;
        if (::mkdir(QFile::encodeName(disk.contents()).constData(), 0755) != 0) {
            const int error = errno;
            kx::system::removeTree(disk.folder);
            return failure(error);
        }
        if (auto saved = save(disk); !saved) {
            kx::system::removeTree(disk.folder);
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
    QJsonObject record;
    record.insert(QStringLiteral("sectors"), disk.sectors);
    record.insert(QStringLiteral("browsable"), disk.browsable);
    record.insert(QStringLiteral("format"), disk.format);
    record.insert(QStringLiteral("volumeName"), disk.volumeName);
    record.insert(QStringLiteral("mountPoint"), disk.mountPoint);
    QSaveFile file(disk.folder + '/' + kRecord);
    if (!file.open(QIODevice::WriteOnly))
        return failure(EIO);
    file.write(QJsonDocument(record).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return failure(EIO);
    return {};
}

Expected<void, Failure> erase(RamDisk& disk, const QString& format, const QString& name)
{
    if (!isSinglePathComponent(name))
        return failure(EINVAL);
    if (!disk.mountPoint.isEmpty()) {
        if (auto unmounted = unmount(disk); !unmounted)
            return unmounted;
    }
    // Erasing: the old contents go.
    if (!kx::system::removeTree(disk.contents()) && QFileInfo::exists(disk.contents()))
        return failure(EBUSY);
    if (::mkdir(QFile::encodeName(disk.contents()).constData(), 0755) != 0)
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
    if (mountedHere(disk) && ::unlink(QFile::encodeName(localMountPoint(disk.mountPoint)).constData()) != 0)
        return failure(errno);
    disk.mountPoint.clear();
    return save(disk);
}

Expected<void, Failure> detach(RamDisk& disk)
{
    if (!disk.mountPoint.isEmpty()) {
        if (auto unmounted = unmount(disk); !unmounted)
            return unmounted;
    }
    if (!kx::system::removeTree(disk.folder))
        return failure(EBUSY);
    return {};
}

} // namespace kx::tools::disks
