/*
 * Turns a folder path into the set of paths that signing works with. The shape found on disk picks
 * the base folder, the Info.plist and seal paths follow from it, and the parsed Info.plist then
 * supplies the executable and helps tell an application. A failure on the way returns a message
 * instead of a half-filled layout.
 */
#include "platform/security/BundleLayout.h"

#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"
#include "platform/security/CodeOnDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kx::codesign {

namespace {

QString stringValue(const ns::Dictionary* info, const QString& key)
{
    if (!info)
        return {};
    const auto* text = ns::objectCast<const ns::String>(info->borrowObjectForKey(key));
    return text ? text->value() : QString();
}

// The version folder a framework signs: the one Versions/Current names, else the only version.
QString frameworkVersion(const CodeOnDisk& disk)
{
    // A Current link that yields no version name gives an empty result, even when the framework
    // has just one version.
    const QString version = disk.hasCurrentLink ? disk.currentVersion : disk.onlyVersion;
    return version.isEmpty() ? QString() : QDir(disk.path).filePath(QStringLiteral("Versions/") + version);
}

} // namespace

QString BundleLayout::currentVersionFolder(const QString& frameworkPath)
{
    const CodeOnDisk disk = CodeOnDisk::inspect(frameworkPath);
    return disk.currentVersion.isEmpty() ? QString() : QDir(frameworkPath).filePath(QStringLiteral("Versions/") + disk.currentVersion);
}

Expected<BundleLayout> BundleLayout::resolve(const QString& given)
{
    BundleLayout layout;
    const CodeOnDisk disk = CodeOnDisk::inspect(given);
    layout.path = QDir::cleanPath(given);
    QString infoPlist;
    // The order decides: a folder with Contents is taken as that shape even if it also has
    // Versions.
    if (disk.hasContents) {
        layout.base = layout.path + QStringLiteral("/Contents");
        infoPlist = layout.base + QStringLiteral("/Info.plist");
    } else if (disk.hasVersions) {
        layout.base = frameworkVersion(disk);
        layout.isFramework = true;
        if (layout.base.isEmpty())
            return unexpected(QStringLiteral("the framework has no current version"));
        infoPlist = layout.base + QStringLiteral("/Resources/Info.plist");
    } else if (disk.isVersionFolder) {
        layout.base = layout.path;
        layout.isFramework = true;
        infoPlist = layout.base + QStringLiteral("/Resources/Info.plist");
    } else {
        return unexpected(QStringLiteral("the folder is not a bundle"));
    }
    layout.infoPlistPath = infoPlist;
    layout.sealPath = layout.base + QStringLiteral("/_CodeSignature/CodeResources");
    QFile file(infoPlist);
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(QStringLiteral("the bundle has no readable Info.plist"));
    layout.infoPlistBytes = file.readAll();
    auto plist = ns::PropertyListSerialization::propertyListWithData(layout.infoPlistBytes);
    if (!plist)
        return unexpected(QStringLiteral("the bundle's Info.plist cannot be read"));
    layout.info = ns::refCast<ns::Dictionary>(*plist);
    if (!layout.info)
        return unexpected(QStringLiteral("the bundle's Info.plist is not a dictionary"));
    const QString executable = stringValue(layout.info.get(), QStringLiteral("CFBundleExecutable"));
    // A name with a slash, or "..", leaves the path empty but does not fail the call. "Demo"
    // becomes base/Demo in a framework and base/MacOS/Demo otherwise.
    if (!executable.isEmpty() && !executable.contains(QLatin1Char('/')) && executable != QStringLiteral(".."))
        layout.executablePath = layout.isFramework ? layout.base + QLatin1Char('/') + executable
                                                   : layout.base + QStringLiteral("/MacOS/") + executable;
    // The .app suffix is enough without the APPL type, but a framework is never an application.
    layout.isApplication = !layout.isFramework
                           && (stringValue(layout.info.get(), QStringLiteral("CFBundlePackageType")) == QStringLiteral("APPL")
                               || layout.path.endsWith(QStringLiteral(".app")));
    return layout;
}

QString BundleLayout::identifier() const
{
    return stringValue(info.get(), QStringLiteral("CFBundleIdentifier"));
}

QString BundleLayout::executableRelativePath() const
{
    // The path was built as base, a slash and the rest, so skipping one character past base drops
    // the slash: with base "/x/S.app/Contents" (17 characters), the text from index 18 is
    // "MacOS/S".
    return executablePath.isEmpty() ? QString() : executablePath.mid(base.size() + 1);
}

} // namespace kx::codesign
