// The answers of the tools a hand-submitted disk image or package is
// inspected with (codesign -dvvvv, pkgutil --check-signature, hdiutil
// imageinfo -plist, hdiutil attach), as the inspection reads them. The same
// output goes to each reader. Besides not crashing:
// - a signing authority is a part of one line, and codesign's display of a
//   certificate named by the input's first line gives that name whole;
// - the image flags are read only from a Properties dictionary;
// - every device to detach is a "/dev/" name of one column, and the mount
//   point is a "/Volumes/" path of one line (a carriage return ends one
//   too), with a device beside it only when there is one;
// - the table hdiutil prints for a volume named by the input's first line
//   gives that volume's mount point and device.

#include "app/submission/manual/archiveToolOutput.h"

#include "shared/bridge/Foundation.h"

#include "tests/fuzz/FuzzHome.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool oneLine(const QString& text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The program's start-up registers the classes the property-list values
    // are told apart by (numbers and booleans among them); its user defaults
    // stay in the private home.
    static const bool started = [] {
        (void)kxfuzz::privateHome();
        Foundation::init();
        return true;
    }();
    (void)started;
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString image = archiveToolOutput::imageSignatureAuthority(output);
    if (image.contains(QLatin1Char('\n')))
        std::abort();
    const QString package = archiveToolOutput::packageSignatureAuthority(output);
    if (package.contains(QLatin1Char('\n')))
        std::abort();

    const archiveToolOutput::ImageFacts facts = archiveToolOutput::imageFacts(output);
    if (!facts.dictionary && (facts.properties || !facts.formatDescription.isEmpty()))
        std::abort();
    if (!facts.properties && (facts.compressed || facts.encrypted || facts.licenceAgreement))
        std::abort();

    const archiveToolOutput::AttachedImage attached = archiveToolOutput::attachedImage(output);
    for (const QString& device : attached.devices)
        if (!device.startsWith(QLatin1String("/dev/")) || !oneLine(device) || device.contains(QLatin1Char('\t')))
            std::abort();
    if (!oneLine(attached.mountPoint) || !oneLine(attached.mountedDevice) || attached.mountedDevice.contains(QLatin1Char('\t')))
        std::abort();
    if (!attached.mountPoint.isEmpty() && !attached.mountPoint.startsWith(QLatin1String("/Volumes/")))
        std::abort();
    if (attached.mountPoint.isEmpty() && !attached.mountedDevice.isEmpty())
        std::abort();

    const QString name = output.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
    const QString display = QStringLiteral("Executable=/Users/me/App.dmg\nIdentifier=App\nAuthority=%1\n"
                                           "Authority=Developer ID Certification Authority\n").arg(name);
    if (archiveToolOutput::imageSignatureAuthority(display) != name)
        std::abort();

    // The whole disk, padded as hdiutil pads its columns, then the partition and its mount point.
    const QString table = QStringLiteral("%1\t%2\t\n%3\t%4\t/Volumes/%5\n")
                              .arg(QStringLiteral("/dev/disk4"), -20)
                              .arg(QStringLiteral("GUID_partition_scheme"), -32)
                              .arg(QStringLiteral("/dev/disk4s1"), -20)
                              .arg(QStringLiteral("Apple_HFS"), -32)
                              .arg(name);
    const archiveToolOutput::AttachedImage volume = archiveToolOutput::attachedImage(table);
    if (volume.mountPoint != QStringLiteral("/Volumes/") + name || volume.mountedDevice != QLatin1String("/dev/disk4s1")
        || volume.devices != QStringList{QStringLiteral("/dev/disk4"), QStringLiteral("/dev/disk4s1")})
        std::abort();
    return 0;
}
