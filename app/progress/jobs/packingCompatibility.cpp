// Whether a finished disk image or installer package opens on the oldest
// system the processed application supports. Only log lines and warnings.
#include "app/progress/jobs/workplace.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/NSDictionary.h"

#include "platform/core/Shell.h"

#include <array>
#include <utility>

namespace workplace {

namespace {

using Foundation::NSOperatingSystemVersion;

// The oldest system that opens an image compressed that way; the first name
// found decides.
const std::array<std::pair<const char*, NSOperatingSystemVersion>, 4> kImageCompressions{{
    {"LZMA", {10, 15, 0}},
    {"LZFSE", {10, 11, 0}},
    {"bzip2", {10, 4, 0}},
    {"zlib", {10, 2, 0}},
}};

constexpr int kImageInfoTimeoutMs = 60000;

// "10.15" or "10.15.1": the patch only when above 0.
QString versionText(const NSOperatingSystemVersion& version)
{
    QString text = QString::number(version.major) + u'.' + QString::number(version.minor);
    if (version.patch > 0)
        text += u'.' + QString::number(version.patch);
    return text;
}

// Parts are compared as numbers from the left, so 10.4 does not reach 10.15, though as text "4"
// would sort after "15". An equal version counts as reached.
bool isAtLeast(const NSOperatingSystemVersion& version, const NSOperatingSystemVersion& minimum)
{
    return Foundation::NSOperatingSystemIsAtLeastVersion(version, minimum.major, minimum.minor, minimum.patch);
}

} // namespace

// Reads the oldest system from the Info.plist of the application the archive was made from. Every
// way of not finding it gives the default version, and callers test major > 0 before they compare
// or warn, so "not known" never leads to a warning.
NSOperatingSystemVersion packingEmployee::appMinOSVersionCollect() const
{
    NSOperatingSystemVersion result;
    if (!item || !item->sourceFile)
        return result;
    const kx::FileItem application = item->sourceFile->file;
    // The source of a job need not be an application. Only a folder whose name ends in ".app", in
    // whatever case, is looked into.
    if (application.isNull() || !application.exists() || !application.isFolder()
        || !application.name().endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        return result;
    // An Info.plist that is itself an alias is followed to its target, which may be gone, hence
    // the second test for null and existence.
    const kx::FileItem plist =
        kx::FileItem::resolvingAlias(application.child(QStringLiteral("Contents")).child(QStringLiteral("Info.plist")).nativePath());
    if (plist.isNull() || !plist.exists())
        return result;
    // The reading error goes no further: an unreadable plist counts as an unknown version, since
    // this check only advises.
    QString error;
    const auto info = Foundation::NSDictionary::createWithFile(plist, error);
    if (!info || !info->hasKey(QStringLiteral("LSMinimumSystemVersion")))
        return result;
    return Foundation::NSMakeOperatingSystemVersionFromString(
        info->value(QStringLiteral("LSMinimumSystemVersion")).toString());
}

// Needs item set and item->file naming the finished image; packingRunEnded calls it before it
// starts the signature check. It reads the compression with hdiutil, logs it, and warns when the
// application supports systems older than the image does. The job's outcome is not touched.
void packingEmployee::checkDMGCompatibility()
{
    const NSOperatingSystemVersion minimum = appMinOSVersionCollect();
    const QString image = item->file.nativePath();
    kx::Shell shell;
    shell.setOutput(kx::Shell::Output::Merged);
    // Left open how long a reading may take: a damaged image must not hold
    // the interface for ever.
    shell.setTimeout(kImageInfoTimeoutMs);
    // The escaped path belongs to the readable text of the command. The pipeline run below hands
    // the path over as an argument of its own, which needs no quoting.
    shell.setCommandText(QStringLiteral("/usr/bin/hdiutil imageinfo ") + kx::FileItem::shellEscaped(image)
                         + QStringLiteral(" | grep \"Format Description:\""));
    shell.execute({{QStringLiteral("/usr/bin/hdiutil"), {QStringLiteral("imageinfo"), image}},
                   {QStringLiteral("grep"), {QStringLiteral("Format Description:")}}});
    const QString output = shell.result();
    QString message = output.trimmed();
    // Only the label is exchanged: "Format Description: UDIF read-only compressed (zlib)" is
    // logged as "DMG format: UDIF read-only compressed (zlib). Compatible with macOS 10.2 or
    // newer".
    if (const qsizetype at = message.indexOf(QLatin1String("Format Description:")); at >= 0)
        message.replace(at, int(qstrlen("Format Description:")), QStringLiteral("DMG format:"));
    message += QStringLiteral(". ");
    NSOperatingSystemVersion oldest;
    // After a failed reading, or for a format that names none of the four compressions, oldest
    // keeps major 0. The log line then makes no promise and no warning follows.
    if (shell.exitCode() == 0) {
        for (const auto& [name, version] : kImageCompressions) {
            if (output.contains(QLatin1String(name), Qt::CaseInsensitive)) {
                oldest = version;
                break;
            }
        }
    }
    if (oldest.major > 0)
        message += QStringLiteral("Compatible with macOS ") + versionText(oldest) + QStringLiteral(" or newer");
    item->printMessage(message);
    // Both versions must be known. An application for 10.9 in an LZFSE image (10.11) gets the
    // warning, one for 10.13 does not.
    if (minimum.major > 0 && oldest.major > 0 && !isAtLeast(minimum, oldest)) {
        const QString advice = std::dynamic_pointer_cast<kxdProgressDMGCanvas>(item)
                                   ? QStringLiteral(". Please change format in DMG Canvas.")
                                   : QStringLiteral(". Please change format in DropDMG Prefernces -> Configurations.");
        item->warningAdd(QStringLiteral("DMG is not compatible with Mac OS ") + versionText(minimum) + advice);
    }
}

// Judges by the system the program runs on and the application's own minimum; the package itself
// is not opened. From Big Sur on, a minimum of 10.11 warns, while 10.12 or an unknown one does
// not.
void packingEmployee::checkInstallerCompatibility()
{
    const NSOperatingSystemVersion minimum = appMinOSVersionCollect();
    if (Tarnkit::operatingSystemisAtLeastBigSur && minimum.major > 0 && !isAtLeast(minimum, {10, 12, 0}))
        item->warningAdd(QStringLiteral("Installer made on this version of the macOS may not be compatible with Mac OS ")
                         + versionText(minimum)
                         + QStringLiteral(". Either use a different archive format or macOS 10.15 or lower to make installers."));
}

} // namespace workplace
