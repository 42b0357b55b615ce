// hdiutil: attaches and detaches disks of the emulated Mac.
//
//   hdiutil attach [-nomount] [-nobrowse] [-noverify] [-noautofsck] [-noautoopen] … ram://<sectors>
//   hdiutil attach -readonly … <image>
//   hdiutil detach [-force] <device>
//   hdiutil imageinfo [-plist] <image>
//   hdiutil convert <image> -format UDZO -o <output>
//
// Each verb declares its options in one table row: flags, and options that
// take a value; options may stand before or after the operands, as the real
// tool allows. A new verb is a row and a function.
//
// Disks are RAM disks (see RamDisks.h). An image file (UDIF holding an ISO
// 9660 volume, as our writers make them, or a bare ISO image) is attached
// read only by unpacking its volume onto a new disk's folder, mounted under
// /Volumes by its volume name; nothing is written through links or outside
// the folder, an image with an entry refused is not attached at all, and the
// files keep no set-id or write bits. imageinfo reads a
// UDIF image file and describes its format from its chunk types; convert
// writes a UDZO copy beside its output and renames it into place.
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"
#include "platform/core/SafePathComponent.h"
#include "platform/tools/archive/DiskImageFormat.h"
#include "platform/tools/archive/IsoImage.h"
#include "platform/tools/archive/Udif.h"
#include "platform/tools/common/HostRoot.h"
#include "platform/tools/common/SystemTool.h"
#include "platform/system/OwnWrite.h"
#include "platform/tools/disks/RamDisks.h"

#include <QFile>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <new>
#include <optional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <functional>

using namespace kx::tools;
namespace disks = kx::tools::disks;

namespace {

// The tool's wording. These texts are believed to be the real tool's, from
// memory of its output; no reference copy was at hand to compare them with.
namespace words {
// Usage, exit status 1.
constexpr const char* kUsage =
    "Usage: hdiutil <verb> <options>\n"
    "<verb> is one of the following:\n"
    "attach\n"
    "detach\n"
    "imageinfo\n"
    "convert\n";
constexpr const char* kVerbUsage = "Usage: hdiutil %1 %2\n";
constexpr const char* kUnknownVerb = "hdiutil: unknown verb \"%1\"\n";
constexpr const char* kUnknownOption = "hdiutil: %1: unknown option \"%2\"\n";
constexpr const char* kMissingValue = "hdiutil: %1: option \"%2\" requires a value\n";
// A failed verb: "hdiutil: <verb> failed - <the system's text for errno>".
constexpr const char* kFailed = "hdiutil: %1 failed - %2\n";
// The attach line: the device, padded, then the (empty) content hint and
// mount point columns.
constexpr const char* kAttachedLine = "%1\t%2\t\n";
constexpr const char* kEjected = "\"%1\" ejected.\n";
// An attached image: the whole disk, then its partition with the mount point.
constexpr const char* kImageDiskLine = "%1\t%2\t\n";
constexpr const char* kImagePartitionLine = "%1\t%2\t%3\n";
// macOS's texts for the errno values these verbs report.
QString systemText(int error)
{
    switch (error) {
    case EINVAL: return QStringLiteral("Invalid argument");
    case ENOENT: return QStringLiteral("No such file or directory");
    case ENOMEM: return QStringLiteral("Cannot allocate memory");
    case ENOTSUP: return QStringLiteral("Operation not supported by device");
    case EBUSY: return QStringLiteral("Resource busy");
    case EACCES: return QStringLiteral("Permission denied");
    case EPERM: return QStringLiteral("Operation not permitted");
    case EEXIST: return QStringLiteral("File exists");
    default: return QStringLiteral("error %1").arg(error);
    }
}
constexpr const char* kImageNotRecognized = "image not recognized";
// imageinfo's lines, in the order the tool prints them.
constexpr const char* kInfoFormatDescription = "Format Description: %1\n";
constexpr const char* kInfoClassName = "Class Name: CUDIFDiskImage\n";
constexpr const char* kInfoChecksumType = "Checksum Type: CRC32\n";
constexpr const char* kInfoSizes = "Size Information:\n"
                                   "\tTotal Bytes: %1\n"
                                   "\tCompressed Ratio: %2\n"
                                   "\tSector Count: %3\n"
                                   "\tCompressed Bytes: %4\n";
constexpr const char* kInfoFormat = "Format: %1\n";
constexpr const char* kInfoChecksumValue = "Checksum Value: $%1\n";
constexpr const char* kInfoProperties = "Properties:\n"
                                        "\tEncrypted: false\n"
                                        "\tKernel Compatible: true\n"
                                        "\tChecksummed: true\n"
                                        "\tSoftware License Agreement: %2\n"
                                        "\tPartitioned: false\n"
                                        "\tCompressed: %1\n";
} // namespace words

struct Parsed {
    QString verb;
    QSet<QString> flags;
    QMap<QString, QString> values;
    QStringList operands;
};

struct Verb {
    QString name;
    QString usage;
    QStringList flags;
    QStringList valued;
    std::function<int(const Parsed&)> run;
};

// Options every verb takes.
const QStringList kCommonFlags = {"-quiet", "-verbose", "-debug", "-plist", "-puppetstrings"};

int fail(const QString& verb, int error)
{
    writeErr(QString::fromLatin1(words::kFailed).arg(verb, words::systemText(error)));
    return 1;
}

int fail(const QString& verb, const char* reason)
{
    writeErr(QString::fromLatin1(words::kFailed).arg(verb, QString::fromLatin1(reason)));
    return 1;
}

// The bytes an ordinary user may still write in `folder`'s volume; nothing
// when the system cannot tell.
std::optional<std::uint64_t> freeBytesIn(const QString& folder)
{
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(folder).constData(), &volume) != 0)
        return std::nullopt;
    const std::uint64_t block = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    return block && std::uint64_t(volume.f_bavail) <= std::numeric_limits<std::uint64_t>::max() / block
        ? std::optional<std::uint64_t>(std::uint64_t(volume.f_bavail) * block)
        : std::nullopt;
}

// The memory this process may still take: what the system has available,
// and no more than its address space limit allows.
std::optional<std::uint64_t> availableMemory()
{
    std::optional<std::uint64_t> most;
    QFile info(QStringLiteral("/proc/meminfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (!line.startsWith("MemAvailable:"))
                continue;
            bool ok = false;
            const std::uint64_t kib = line.mid(13).trimmed().split(' ').value(0).toULongLong(&ok);
            if (ok)
                most = kib * 1024;
        }
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        most = std::min<std::uint64_t>(most.value_or(std::numeric_limits<std::uint64_t>::max()), std::uint64_t(limit.rlim_cur));
    return most;
}

// Opens the image file to read: false with ENOENT when it is not there,
// EACCES when it cannot be read.
bool openImage(QFile& file, int& error)
{
    if (!file.exists()) {
        error = ENOENT;
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = EACCES;
        return false;
    }
    return true;
}

// The volume of an image file: the ISO bytes a UDIF image holds, or the
// file itself when it is an ISO image.
// The volume's bytes; `licence`, when given, receives the image's licence
// agreement (none for an ISO image).
kx::Expected<QByteArray> volumeOf(const QString& path, int& error, QByteArray* licence = nullptr)
{
    QFile file(path);
    if (!openImage(file, error))
        return kx::unexpected(QString());
    const QByteArray bytes = file.readAll();
    if (const auto udif = kx::archive::UdifImage::read(QByteArrayView(bytes))) {
        // The whole disk is held in memory: refused before, when it cannot be.
        const std::uint64_t disk = udif->sectorCount() * kx::archive::kSectorSize;
        if (const auto memory = availableMemory(); memory && disk > *memory) {
            error = ENOMEM;
            return kx::unexpected(QStringLiteral("the disk's %1 bytes are more than the %2 bytes of memory available")
                                      .arg(disk)
                                      .arg(*memory));
        }
        auto expanded = udif->expand();
        if (!expanded) {
            error = EINVAL;
            return kx::unexpected(expanded.error());
        }
        if (licence)
            *licence = udif->licence();
        return *expanded;
    }
    if (kx::archive::isoVolumeName(QByteArrayView(bytes)).isNull() && !kx::archive::listIsoImage(QByteArrayView(bytes))) {
        error = 0;
        return kx::unexpected(QString());
    }
    return bytes;
}

// The volume of an image file, to attach: an open file read as it is
// needed, never held in memory whole. A UDIF image is expanded into a sparse
// scratch file (its zero fill costs nothing), an ISO image is the file itself.
struct VolumeFile {
    kx::FileDescriptor file;
    qint64 size = 0;
    QByteArray head; // the sectors that hold its volume descriptors
};

kx::Expected<VolumeFile> volumeFileOf(const QString& path, int& error)
{
    QFile file(path);
    if (!openImage(file, error))
        return kx::unexpected(QString());
    VolumeFile volume;
    if (file.size() >= 512 && file.seek(file.size() - 512) && file.read(4) == "koly" && file.seek(0)) {
        const QByteArray bytes = file.readAll();
        if (const auto udif = kx::archive::UdifImage::read(QByteArrayView(bytes))) {
            // What the disk's data writes must fit the scratch folder's
            // volume: refused before anything is written.
            const QString scratch = kx::system::temporaryFolderName();
            if (const auto free = freeBytesIn(scratch); free && udif->dataBytes() > *free) {
                error = ENOSPC;
                return kx::unexpected(QStringLiteral("the disk's %1 bytes of data are more than the %2 bytes free in %3")
                                          .arg(udif->dataBytes())
                                          .arg(*free)
                                          .arg(scratch));
            }
            auto expanded = udif->expandIntoScratchFile();
            if (!expanded) {
                error = EINVAL;
                return kx::unexpected(expanded.error());
            }
            volume.file = std::move(*expanded);
        }
    }
    if (!volume.file.valid()) {
        volume.file = kx::FileDescriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        if (!volume.file.valid()) {
            error = errno;
            return kx::unexpected(QString());
        }
    }
    struct stat info {};
    if (::fstat(volume.file.get(), &info) != 0) {
        error = errno;
        return kx::unexpected(QString());
    }
    volume.size = qint64(info.st_size);
    // Volume descriptors lie in sectors 16 to 63.
    volume.head.resize(qsizetype(std::min<qint64>(volume.size, 64 * 2048)));
    if (::pread(volume.file.get(), volume.head.data(), size_t(volume.head.size()), 0) != volume.head.size()) {
        error = EIO;
        return kx::unexpected(QString());
    }
    if (kx::archive::isoVolumeName(QByteArrayView(volume.head)).isNull()) {
        error = 0;
        return kx::unexpected(QString());
    }
    return volume;
}

// The registry of disks, refused with its reason when another user could
// reach into it.
bool registryUsable(const QString& verb)
{
    if (const auto checked = disks::checkRegistry(); !checked) {
        writeErr(checked.error() + QLatin1Char('\n'));
        fail(verb, EACCES);
        return false;
    }
    return true;
}

// From the making of an image's disk to the run's end, Ctrl-C, SIGTERM and a
// closed terminal wait: the attach ends whole, or the disk is detached again
// (its /Volumes link with it), before the run ends by the signal, as the
// caller expects. A signal that comes once the attach has ended is dropped
// with the run's own end.
class AttachHeld {
public:
    AttachHeld()
    {
        sigemptyset(&m_held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&m_held, signal);
        sigprocmask(SIG_BLOCK, &m_held, nullptr);
    }
    AttachHeld(const AttachHeld&) = delete;
    AttachHeld& operator=(const AttachHeld&) = delete;

    // Whether one came meanwhile.
    bool interrupted() const
    {
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            if (sigismember(&pending, signal) == 1)
                return true;
        return false;
    }
    // Lets the signal that came act: the run ends by it.
    void endByIt() const { sigprocmask(SIG_UNBLOCK, &m_held, nullptr); }

private:
    sigset_t m_held;
};

int attachImage(const Parsed& request, const QString& image)
{
    // Mounting links the volume into /Volumes, which without an emulated
    // root is this machine's own.
    if (kx::tools::emulatedRootIsHostRoot()) {
        writeErr(kx::tools::hostRootRefusal(QStringLiteral("hdiutil"), QStringLiteral("/Volumes")) + QLatin1Char('\n'));
        return fail(request.verb, EPERM);
    }
    if (!registryUsable(request.verb))
        return 1;
    int error = 0;
    kx::Expected<VolumeFile> volume = kx::unexpected(QString());
    try {
        volume = volumeFileOf(image, error);
    } catch (const std::bad_alloc&) {
        writeErr(QByteArray("There is not enough memory to expand the image.\n"));
        return fail(request.verb, ENOMEM);
    }
    if (!volume) {
        // A reason is said once, in place of the system's text for it.
        if (!volume.error().isEmpty()) {
            writeErr(QString::fromLatin1(words::kFailed).arg(request.verb, volume.error()));
            return 1;
        }
        return error ? fail(request.verb, error) : fail(request.verb, words::kImageNotRecognized);
    }
    QString label = kx::safePathComponent(kx::archive::isoVolumeName(QByteArrayView(volume->head)), QStringLiteral(":"));
    if (label.isEmpty())
        label = QFileInfo(image).completeBaseName();
    label = kx::safePathComponent(label, QStringLiteral(":"));
    const AttachHeld held;
    auto disk = disks::attach(qMax<qint64>(1, volume->size / 512 + 1), !request.flags.contains(QStringLiteral("-nobrowse")));
    if (!disk)
        return fail(request.verb, disk.error());
    const auto stopHere = [&] {
        disks::detach(*disk);
        held.endByIt();
        return fail(request.verb, EINTR);
    };
    if (auto erased = disks::erase(*disk, QStringLiteral("HFS+"), label); !erased) {
        disks::detach(*disk);
        return fail(request.verb, erased.error());
    }
    ::chmod(QFile::encodeName(disk->contents()).constData(), 0700);
    kx::archive::IsoFailure failure = kx::archive::IsoFailure::Image;
    if (const auto unpacked = kx::archive::extractIsoImage(volume->file.get(), disk->contents(), kx::archive::VolumeModes::ReadOnly,
                                                           std::uint64_t(16) << 30, &failure);
        !unpacked) {
        disks::detach(*disk);
        // A volume that could not be written on the disk is no fault of the image: the cause is said as it is.
        if (failure == kx::archive::IsoFailure::Folder) {
            writeErr(QString::fromLatin1(words::kFailed).arg(request.verb, unpacked.error()));
            return 1;
        }
        writeErr(unpacked.error() + QLatin1Char('\n'));
        return fail(request.verb, words::kImageNotRecognized);
    }
    if (held.interrupted())
        return stopHere();
    if (!request.flags.contains(QStringLiteral("-quiet"))) {
        writeOut(QString::fromLatin1(words::kImageDiskLine).arg(disk->deviceNode(), -20).arg(QStringLiteral("GUID_partition_scheme"), -32).toUtf8());
        writeOut(QString::fromLatin1(words::kImagePartitionLine)
                     .arg(disk->deviceNode() + QStringLiteral("s1"), -20)
                     .arg(QStringLiteral("Apple_HFS"), -32)
                     .arg(disk->mountPoint)
                     .toUtf8());
    }
    return 0;
}

int attach(const Parsed& request)
{
    if (request.operands.size() != 1) {
        writeErr(QString::fromLatin1(words::kVerbUsage).arg(request.verb, QStringLiteral("[options] <image>")));
        return 1;
    }
    const QString image = request.operands.first();
    if (!image.startsWith(QLatin1String("ram://")))
        return attachImage(request, image);
    bool ok = false;
    const qint64 sectors = image.mid(6).toLongLong(&ok);
    if (!ok || sectors < 1)
        return fail(request.verb, EINVAL);
    if (!registryUsable(request.verb))
        return 1;
    // A RAM disk has no file system yet: there is nothing to mount, with or
    // without -nomount.
    auto disk = disks::attach(sectors, !request.flags.contains(QStringLiteral("-nobrowse")));
    if (!disk)
        return fail(request.verb, disk.error());
    if (!request.flags.contains(QStringLiteral("-quiet")))
        writeOut(QString::fromLatin1(words::kAttachedLine).arg(disk->deviceNode(), -20).arg(QString(), -15).toUtf8());
    return 0;
}

int detach(const Parsed& request)
{
    if (request.operands.size() != 1) {
        writeErr(QString::fromLatin1(words::kVerbUsage).arg(request.verb, QStringLiteral("[options] <devname>")));
        return 1;
    }
    QString device = request.operands.first();
    // A partition goes with its whole disk.
    static const QRegularExpression partition(QStringLiteral("^(/dev/)?(disk\\d+)s\\d+$"));
    if (const auto match = partition.match(device); match.hasMatch())
        device = match.captured(1) + match.captured(2);
    if (!registryUsable(request.verb))
        return 1;
    auto disk = disks::find(device);
    if (!disk)
        return fail(request.verb, ENOENT);
    if (auto detached = disks::detach(*disk); !detached)
        return fail(request.verb, detached.error());
    if (!request.flags.contains(QStringLiteral("-quiet")))
        writeOut(QString::fromLatin1(words::kEjected).arg(disk->identifier()).toUtf8());
    return 0;
}

int imageinfo(const Parsed& request)
{
    if (request.operands.size() != 1) {
        writeErr(QString::fromLatin1(words::kVerbUsage).arg(request.verb, QStringLiteral("[options] <image>")));
        return 1;
    }
    QFile file(request.operands.first());
    if (!file.exists())
        return fail(request.verb, ENOENT);
    if (!file.open(QIODevice::ReadOnly))
        return fail(request.verb, EACCES);
    const uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    if (!mapped)
        return fail(request.verb, words::kImageNotRecognized);
    const auto image = kx::archive::UdifImage::read(QByteArrayView(mapped, file.size()));
    if (!image)
        return fail(request.verb, words::kImageNotRecognized);
    const kx::archive::DiskImageFormat format = image->format();
    quint64 compressed = 0;
    for (const auto& partition : image->partitions())
        for (const auto& chunk : partition.chunks)
            compressed += chunk.length;
    const quint64 total = image->sectorCount() * kx::archive::kSectorSize;
    const double ratio = total > 0 ? double(compressed) / double(total) : 1.0;
    const bool isCompressed = format != kx::archive::DiskImageFormat::UDRO;
    const QString checksum = QStringLiteral("%1").arg(image->masterChecksum(), 8, 16, QLatin1Char('0')).toUpper();
    if (request.flags.contains(QStringLiteral("-plist"))) {
        using namespace kx::ns;
        const auto sizes = Dictionary::make({
            {QStringLiteral("Total Bytes"), Number::withUnsignedLong(total)},
            {QStringLiteral("Compressed Ratio"), Number::withDouble(ratio)},
            {QStringLiteral("Sector Count"), Number::withUnsignedLong(image->sectorCount())},
            {QStringLiteral("Compressed Bytes"), Number::withUnsignedLong(compressed)},
        });
        const auto properties = Dictionary::make({
            {QStringLiteral("Encrypted"), Number::withBool(false)},
            {QStringLiteral("Kernel Compatible"), Number::withBool(true)},
            {QStringLiteral("Checksummed"), Number::withBool(true)},
            {QStringLiteral("Software License Agreement"), Number::withBool(image->hasLicence())},
            {QStringLiteral("Partitioned"), Number::withBool(false)},
            {QStringLiteral("Compressed"), Number::withBool(isCompressed)},
        });
        const auto info = Dictionary::make({
            {QStringLiteral("Format Description"), String::make(kx::archive::diskImageFormatDescription(format))},
            {QStringLiteral("Class Name"), String::make(QStringLiteral("CUDIFDiskImage"))},
            {QStringLiteral("Checksum Type"), String::make(QStringLiteral("CRC32"))},
            {QStringLiteral("Size Information"), sizes},
            {QStringLiteral("Format"), String::make(kx::archive::diskImageFormatName(format))},
            {QStringLiteral("Checksum Value"), String::make(u'$' + checksum)},
            {QStringLiteral("Properties"), properties},
        });
        const auto bytes = PropertyListSerialization::dataWithPropertyList(info.get(), PropertyListFormat::XML);
        if (!bytes)
            return fail(request.verb, EINVAL);
        writeOut(*bytes);
        return 0;
    }
    QString text = QString::fromLatin1(words::kInfoFormatDescription).arg(kx::archive::diskImageFormatDescription(format));
    text += QString::fromLatin1(words::kInfoClassName);
    text += QString::fromLatin1(words::kInfoChecksumType);
    text += QString::fromLatin1(words::kInfoSizes)
                .arg(total)
                .arg(QString::number(ratio, 'f', 6))
                .arg(image->sectorCount())
                .arg(compressed);
    text += QString::fromLatin1(words::kInfoFormat).arg(kx::archive::diskImageFormatName(format));
    text += QString::fromLatin1(words::kInfoChecksumValue).arg(checksum);
    text += QString::fromLatin1(words::kInfoProperties)
                .arg(isCompressed ? QStringLiteral("true") : QStringLiteral("false"),
                     image->hasLicence() ? QStringLiteral("true") : QStringLiteral("false"));
    writeOut(text.toUtf8());
    return 0;
}

int convert(const Parsed& request)
{
    const QString output = request.values.value(QStringLiteral("-o"));
    const QString format = request.values.value(QStringLiteral("-format"));
    if (request.operands.size() != 1 || output.isEmpty() || format.isEmpty()) {
        writeErr(QString::fromLatin1(words::kVerbUsage).arg(request.verb, QStringLiteral("<image> -format <format> -o <outfile>")));
        return 1;
    }
    const auto target = kx::archive::diskImageFormatNamed(format);
    if (!target)
        return fail(request.verb, EINVAL);
    if (QFileInfo(output).exists() || QFileInfo(output).isSymLink())
        return fail(request.verb, EEXIST);
    int error = 0;
    QByteArray licence;
    kx::Expected<QByteArray> volume = kx::unexpected(QString());
    try {
        volume = volumeOf(request.operands.first(), error, &licence);
    } catch (const std::bad_alloc&) {
        return fail(request.verb, ENOMEM);
    }
    if (!volume) {
        if (!volume.error().isEmpty()) {
            writeErr(QString::fromLatin1(words::kFailed).arg(request.verb, volume.error()));
            return 1;
        }
        return error ? fail(request.verb, error) : fail(request.verb, words::kImageNotRecognized);
    }
    // The copy keeps the source's licence agreement.
    const auto image = kx::archive::writeUdif(*volume, *target, QStringLiteral("whole disk (ISO9660 : 0)"), licence);
    if (!image)
        return fail(request.verb, EINVAL);
    // Written beside the output and renamed at the end: no half image stays.
    QTemporaryDir staging(QFileInfo(output).absolutePath() + QStringLiteral("/.convert-XXXXXX"));
    if (!staging.isValid())
        return fail(request.verb, EACCES);
    const QString temporary = staging.filePath(QFileInfo(output).fileName());
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly) || file.write(*image) != image->size() || !file.flush())
        return fail(request.verb, EIO);
    file.close();
    if (::link(QFile::encodeName(temporary).constData(), QFile::encodeName(QFileInfo(output).absoluteFilePath()).constData()) != 0)
        return fail(request.verb, errno);
    if (!request.flags.contains(QStringLiteral("-quiet")))
        writeOut(QStringLiteral("created: %1\n").arg(QFileInfo(output).absoluteFilePath()).toUtf8());
    return 0;
}

const QList<Verb>& verbs()
{
    static const QList<Verb> table = {
        {"attach", "[options] <image>",
         {"-nomount", "-mount", "-nobrowse", "-noverify", "-verify", "-noautofsck", "-autofsck", "-noautoopen",
          "-autoopen", "-readonly", "-readwrite", "-nokernel", "-kernel", "-noignorebadchecksums", "-ignorebadchecksums"},
         {"-mountpoint", "-mountroot", "-mountrandom", "-section", "-imagekey", "-shadow", "-encryption"},
         attach},
        {"detach", "[options] <devname>", {"-force"}, {}, detach},
        {"imageinfo", "[options] <image>", {"-checksum", "-stdinpass"}, {"-encryption", "-shadow"}, imageinfo},
        {"convert", "<image> -format <format> -o <outfile>", {}, {"-format", "-o", "-imagekey"}, convert},
    };
    return table;
}

int parseAndRun(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        writeErr(QByteArray(words::kUsage));
        return 1;
    }
    const QString verbName = arguments.first();
    const Verb* verb = nullptr;
    for (const Verb& candidate : verbs())
        if (candidate.name == verbName)
            verb = &candidate;
    if (!verb) {
        writeErr(QString::fromLatin1(words::kUnknownVerb).arg(verbName));
        writeErr(QByteArray(words::kUsage));
        return 1;
    }
    Parsed request;
    request.verb = verb->name;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(u'-') || argument.size() == 1) {
            request.operands << argument;
        } else if (verb->flags.contains(argument) || kCommonFlags.contains(argument)) {
            request.flags.insert(argument);
        } else if (verb->valued.contains(argument)) {
            if (i + 1 >= arguments.size()) {
                writeErr(QString::fromLatin1(words::kMissingValue).arg(verb->name, argument));
                return 1;
            }
            request.values.insert(argument, arguments[++i]);
        } else {
            writeErr(QString::fromLatin1(words::kUnknownOption).arg(verb->name, argument));
            writeErr(QString::fromLatin1(words::kVerbUsage).arg(verb->name, verb->usage));
            return 1;
        }
    }
    return verb->run(request);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A volume link whose disk is gone is removed before anything meets it.
    disks::removeStaleVolumeLinks();
    return parseAndRun(app.arguments().mid(1));
}
