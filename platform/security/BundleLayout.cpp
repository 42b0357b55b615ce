#include "platform/security/BundleLayout.h"

#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"
#include "platform/security/StaticCode.h"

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
QString frameworkVersion(const QString& path)
{
    const QDir versions(path + QStringLiteral("/Versions"));
    if (QFileInfo(versions.filePath(QStringLiteral("Current"))).isSymLink())
        return BundleLayout::currentVersionFolder(path);
    const QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return names.size() == 1 ? versions.filePath(names.first()) : QString();
}

} // namespace

bool BundleLayout::looksLikeBundle(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    return QFileInfo(path + QStringLiteral("/Contents")).isDir() || QFileInfo(path + QStringLiteral("/Versions")).isDir()
           || QFileInfo(QFileInfo(path).path()).fileName() == QStringLiteral("Versions");
}

QString BundleLayout::currentVersionFolder(const QString& frameworkPath)
{
    const QString version = linkText(QDir(frameworkPath).filePath(QStringLiteral("Versions/Current")));
    const QString folder = QDir(frameworkPath).filePath(QStringLiteral("Versions/") + version);
    if (version.isEmpty() || version.contains(QLatin1Char('/')) || version == QStringLiteral("..") || version == QStringLiteral(".")
        || !QFileInfo(folder).isDir())
        return {};
    return folder;
}

Expected<BundleLayout> BundleLayout::resolve(const QString& given)
{
    BundleLayout layout;
    layout.path = QDir::cleanPath(given);
    QString infoPlist;
    if (QFileInfo(layout.path + QStringLiteral("/Contents")).isDir()) {
        layout.base = layout.path + QStringLiteral("/Contents");
        infoPlist = layout.base + QStringLiteral("/Info.plist");
    } else if (QFileInfo(layout.path + QStringLiteral("/Versions")).isDir()) {
        layout.base = frameworkVersion(layout.path);
        layout.isFramework = true;
        if (layout.base.isEmpty())
            return unexpected(QStringLiteral("the framework has no current version"));
        infoPlist = layout.base + QStringLiteral("/Resources/Info.plist");
    } else if (QFileInfo(QFileInfo(layout.path).path()).fileName() == QStringLiteral("Versions")) {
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
    if (!executable.isEmpty() && !executable.contains(QLatin1Char('/')) && executable != QStringLiteral(".."))
        layout.executablePath = layout.isFramework ? layout.base + QLatin1Char('/') + executable
                                                   : layout.base + QStringLiteral("/MacOS/") + executable;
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
    return executablePath.isEmpty() ? QString() : executablePath.mid(base.size() + 1);
}

} // namespace kx::codesign
