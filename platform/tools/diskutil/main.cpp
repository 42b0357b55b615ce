// diskutil: erases, describes and unmounts the RAM disks of the emulated Mac.
//
//   diskutil eraseVolume <format> <name> <device>
//   diskutil info <device | mount point | volume name>
//   diskutil unmount [force] <device | mount point | volume name>
//
// A volume is mounted at "<KX_ROOT>/Volumes/<name>" (see RamDisks.h). The real
// tool takes any name HFS+ takes, "/" included; here a name must be one path
// component, since it becomes the name of the mount point.
#include "platform/tools/common/SystemTool.h"
#include "platform/core/CLocale.h"
#include "platform/tools/disks/RamDisks.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <cstring>

using namespace kx::tools;
namespace disks = kx::tools::disks;

namespace {

// A file-system personality: the names it goes by and how it is described.
struct Personality {
    // Must also hold the text of personality: eraseVolume passes that text to disks::erase, and
    // info looks the recorded format up through these names again. An entry that left it out would
    // make an erased disk show as having no file system.
    QStringList names;          // as given to eraseVolume, letter case ignored
    QString personality;        // "File System Personality"
    QString bundle;             // "Type (Bundle)"
    QString userVisible;        // "Name (User Visible)"
    QString initialized;        // the kind in the "Initialized" line
    bool journaled;
};

// Built on the first call and kept until the process ends, so the pointers personalityNamed hands
// out stay valid for its callers.
const QList<Personality>& personalities()
{
    static const QList<Personality> table = {
        {{"JHFS+", "Journaled HFS+"}, "Journaled HFS+", "hfs", "Mac OS Extended (Journaled)", "case-insensitive HFS Plus", true},
        {{"HFS+", "Mac OS Extended"}, "HFS+", "hfs", "Mac OS Extended", "case-insensitive HFS Plus", false},
        {{"JHFSX", "Case-sensitive Journaled HFS+"}, "Case-sensitive Journaled HFS+", "hfs",
         "Mac OS Extended (Case-sensitive, Journaled)", "case-sensitive HFS Plus", true},
        {{"APFS"}, "APFS", "apfs", "APFS", "APFS", false},
        {{"ExFAT"}, "ExFAT", "exfat", "ExFAT", "ExFAT", false},
        {{"MS-DOS", "FAT32", "MS-DOS FAT32"}, "MS-DOS FAT32", "msdos", "MS-DOS (FAT32)", "MS-DOS FAT32", false},
    };
    return table;
}

// Compares the whole name, not a prefix, and gives null when nothing matches. It serves both what
// the user types and the format read back from a disk's record.
const Personality* personalityNamed(const QString& name)
{
    // Bound by reference, since the address of the entry is returned: a copy made for the loop
    // would be gone by then.
    for (const Personality& candidate : personalities())
        for (const QString& known : candidate.names)
            if (known.compare(name, Qt::CaseInsensitive) == 0)
                return &candidate;
    return nullptr;
}

// The tool's wording. These texts are believed to be the real tool's, from
// memory of its output; no reference copy was at hand to compare them with.
// The one marked "ours" has no counterpart in the real tool.
namespace words {
constexpr const char* kUsage =
    "Disk Utility Tool\n"
    "Utility to manage local disks and volumes\n"
    "Most commands require an administrator or root user\n"
    "\n"
    "Usage:  diskutil [quiet] <verb> <options>, where <verb> is as follows:\n"
    "\n"
    "     info                     (Get information on a specific disk or partition)\n"
    "     unmount                  (Unmount a single volume)\n"
    "     eraseVolume              (Completely erase an existing volume)\n";
constexpr const char* kEraseUsage = "Usage:  diskutil eraseVolume format name MountPoint|DiskIdentifier|DeviceNode\n";
constexpr const char* kInfoUsage = "Usage:  diskutil info[rmation] [-plist] MountPoint|DiskIdentifier|DeviceNode\n";
constexpr const char* kUnmountUsage = "Usage:  diskutil unmount [force] MountPoint|DiskIdentifier|DeviceNode\n";
constexpr const char* kNotFound = "Could not find disk: %1\n";
constexpr const char* kBadFormat = "%1 does not appear to be a valid file system format\n"
                                   "Use diskutil listFilesystems to view a list of supported file systems\n";
// ours: a name that cannot name a mount point here.
constexpr const char* kBadName = "The volume name \"%1\" is not a single path component\n";
constexpr const char* kEraseFailed = "Error: %1\n";
// %1 is the disk identifier and comes three times, %2 the size, %3 the file system, %4 the journal
// text (empty without a journal, so it brings its own leading space) and %5 the volume name.
constexpr const char* kEraseLines =
    "Started erase on %1\n"
    "Unmounting disk\n"
    "Erasing\n"
    "Initialized /dev/r%1 as a %2 %3 volume%4\n"
    "Mounting disk\n"
    "Finished erase on %1 (%5)\n";
// Counted in units of 1024 bytes. A disk of 104857600 bytes gives 104857600 / 128 / 1024 = 800,
// shown as "800k"; one of 33554432 bytes gives 256, which is raised to 512.
constexpr const char* kJournal = " with a %1k journal";
constexpr const char* kUnmounted = "Volume %1 on %2 unmounted\n";
constexpr const char* kAlreadyUnmounted =
    "%1 was already unmounted or it has a partitioning scheme so use \"diskutil unmountDisk\" instead\n";
constexpr const char* kUnmountFailed = "Volume %1 on %2 failed to unmount: %3\n";
} // namespace words

// Sizes as the tool prints them (believed): decimal units, one decimal place.
QString sizeText(qint64 bytes)
{
    // Each step is a factor of 1000, not 1024.
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = 0;
    // 104857600 is divided twice, to 104.8576, and prints as "104.9 MB". The bound on unit keeps
    // the index inside the table, so anything past the last step stays in TB, however large.
    while (value >= 1000.0 && unit < 4) {
        value /= 1000.0;
        ++unit;
    }
    // Plain bytes are whole and get no decimal place: 512 prints as "512 B".
    return QString::number(value, 'f', unit == 0 ? 0 : 1) + ' ' + QString::fromLatin1(units[unit]);
}

// Checks the operand count, the format, the disk and the name in that order, and only then calls
// disks::erase, so a refused command leaves the disk's contents and its mount alone.
int eraseVolume(const QStringList& arguments)
{
    if (arguments.size() != 3) {
        writeErr(QByteArray(words::kEraseUsage));
        return 1;
    }
    const QString& format = arguments[0];
    const QString& name = arguments[1];
    const Personality* personality = personalityNamed(format);
    if (!personality) {
        writeErr(QString::fromLatin1(words::kBadFormat).arg(format));
        return 1;
    }
    // Not const, because disks::erase takes the disk by reference to update it.
    auto disk = disks::find(arguments[2]);
    if (!disk) {
        writeErr(QString::fromLatin1(words::kNotFound).arg(arguments[2]));
        return 1;
    }
    if (!disks::isSinglePathComponent(name)) {
        writeErr(QString::fromLatin1(words::kBadName).arg(name));
        return 1;
    }
    // Hands over the table's own spelling rather than the user's: "jhfs+" goes in as "Journaled
    // HFS+", which info can find in the table later.
    if (auto erased = disks::erase(*disk, personality->personality, name); !erased) {
        writeErr(QString::fromLatin1(words::kEraseFailed).arg(kx::systemErrorText(erased.error())));
        return 1;
    }
    // The journal's size (believed): a 128th of the volume, at least 512k.
    const QString journal = personality->journaled
        ? QString::fromLatin1(words::kJournal).arg(std::max<qint64>(512, disk->bytes() / 128 / 1024))
        : QString();
    // All five values go in through one arg() call, which replaces them in a single pass. With
    // chained calls, a "%1" inside a value put in earlier would be taken for a placeholder by the
    // next.
    writeOut(QString::fromLatin1(words::kEraseLines)
                 .arg(disk->identifier(), sizeText(disk->bytes()), personality->initialized, journal, name)
                 .toUtf8());
    return 0;
}

// A null value, as QString() gives, asks for an empty separator line and the label is ignored; an
// empty string that is not null still prints its label.
QString infoLine(const QString& label, const QString& value)
{
    // The negative width pads on the right, so values line up: "Device Node:" has 12 characters
    // and gets 17 spaces to fill 29.
    return value.isNull() ? QStringLiteral("\n") : QStringLiteral("   %1%2\n").arg(label + ':', -29).arg(value);
}

int info(const QStringList& arguments)
{
    // Only the text form: -plist is not taken.
    const QStringList& operands = arguments;
    // An operand with a leading dash is taken for an option and answered with the usage text, not
    // looked up as a disk.
    if (operands.size() != 1 || operands.first().startsWith(u'-')) {
        writeErr(QByteArray(words::kInfoUsage));
        return 1;
    }
    const auto disk = disks::find(operands.first());
    if (!disk) {
        writeErr(QString::fromLatin1(words::kNotFound).arg(operands.first()));
        return 1;
    }
    // Null both for a disk not yet erased and for a recorded format the table does not know;
    // either way the report leaves out the volume's lines.
    const Personality* personality = disk->format.isEmpty() ? nullptr : personalityNamed(disk->format);
    const bool mounted = !disk->mountPoint.isEmpty();
    QString text;
    text += infoLine("Device Identifier", disk->identifier());
    text += infoLine("Device Node", disk->deviceNode());
    text += infoLine("Whole", "Yes");
    text += infoLine("Part of Whole", disk->identifier());
    text += infoLine("Device / Media Name", "Disk Image");
    text += infoLine({}, QString());
    if (personality) {
        text += infoLine("Volume Name", disk->volumeName);
        text += infoLine("Mounted", mounted ? "Yes" : "No");
        // The line is left out for an unmounted volume, not printed empty.
        if (mounted)
            text += infoLine("Mount Point", disk->mountPoint);
        text += infoLine({}, QString());
        text += infoLine("Content (IOContent)", "None");
        text += infoLine("File System Personality", personality->personality);
        text += infoLine("Type (Bundle)", personality->bundle);
        text += infoLine("Name (User Visible)", personality->userVisible);
        if (personality->journaled)
            text += infoLine("Journal", "Journal size 512 KB");
        text += infoLine("Owners", "Disabled");
    } else {
        text += infoLine("Content (IOContent)", "None");
    }
    text += infoLine({}, QString());
    text += infoLine("OS Can Be Installed", "No");
    text += infoLine("Media Type", "Generic");
    text += infoLine("Protocol", "Disk Image");
    text += infoLine("SMART Status", "Not Supported");
    text += infoLine({}, QString());
    // For 204800 sectors this reads "104.9 MB (104857600 Bytes) (exactly 204800 512-Byte-Units)".
    text += infoLine("Disk Size", QStringLiteral("%1 (%2 Bytes) (exactly %3 512-Byte-Units)")
                                      .arg(sizeText(disk->bytes()))
                                      .arg(disk->bytes())
                                      .arg(disk->sectors));
    text += infoLine("Device Block Size", "512 Bytes");
    text += infoLine({}, QString());
    text += infoLine("Read-Only Media", "No");
    text += infoLine("Read-Only Volume", personality ? "No" : "Not applicable (no file system)");
    text += infoLine({}, QString());
    text += infoLine("Device Location", "External");
    text += infoLine("Removable Media", "Removable");
    text += infoLine("Media Removal", "Software-Activated");
    text += infoLine({}, QString());
    text += infoLine("Virtual", "Yes");
    writeOut(text.toUtf8());
    return 0;
}

int unmount(const QStringList& arguments)
{
    QStringList operands = arguments;
    // The word is dropped wherever it stands, in exactly this spelling, and the unmount is the
    // same with or without it.
    operands.removeAll(QStringLiteral("force"));
    if (operands.size() != 1) {
        writeErr(QByteArray(words::kUnmountUsage));
        return 1;
    }
    auto disk = disks::find(operands.first());
    if (!disk) {
        writeErr(QString::fromLatin1(words::kNotFound).arg(operands.first()));
        return 1;
    }
    // Covers a disk that was never erased as well as one already unmounted, since neither has a
    // mount point.
    if (disk->mountPoint.isEmpty()) {
        writeErr(QString::fromLatin1(words::kAlreadyUnmounted).arg(disk->identifier()));
        return 1;
    }
    // Copied first, because disks::unmount may change the disk it is given and both messages below
    // need the name.
    const QString name = disk->volumeName;
    if (auto unmounted = disks::unmount(*disk); !unmounted) {
        writeErr(QString::fromLatin1(words::kUnmountFailed)
                     .arg(name, disk->identifier(), kx::systemErrorText(unmounted.error())));
        return 1;
    }
    writeOut(QString::fromLatin1(words::kUnmounted).arg(name, disk->identifier()).toUtf8());
    return 0;
}

} // namespace

// Takes an optional leading "quiet", then the verb, and hands the remaining operands to that
// verb's function, whose result is the exit status: 0 when done, 1 after a message on the error
// stream.
int main(int argc, char** argv)
{
    // Has to exist before app.arguments() is read below.
    QCoreApplication app(argc, argv);
    // A volume link whose disk is gone is removed before anything meets it.
    disks::removeStaleVolumeLinks();
    QStringList arguments = app.arguments().mid(1);
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("quiet"))
        arguments.removeFirst();
    if (arguments.isEmpty()) {
        writeErr(QByteArray(words::kUsage));
        return 1;
    }
    // Taken off the list, so the verb functions count operands alone: eraseVolume expects exactly
    // three.
    const QString verb = arguments.takeFirst();
    if (verb.compare(QLatin1String("eraseVolume"), Qt::CaseInsensitive) == 0)
        return eraseVolume(arguments);
    if (verb.compare(QLatin1String("info"), Qt::CaseInsensitive) == 0
        || verb.compare(QLatin1String("information"), Qt::CaseInsensitive) == 0)
        return info(arguments);
    if (verb.compare(QLatin1String("unmount"), Qt::CaseInsensitive) == 0
        || verb.compare(QLatin1String("umount"), Qt::CaseInsensitive) == 0)
        return unmount(arguments);
    // An unknown verb gets the same answer as no verb at all.
    writeErr(QByteArray(words::kUsage));
    return 1;
}
