#include "platform/security/CodeOnDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kx::codesign {

namespace {

QString symbolicLinkText(const QString& path)
{
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
    return length < 0 ? QString() : QFile::decodeName(buffer.left(qsizetype(length)));
}

// The link's text is taken only as the plain name of a folder beside it:
// anything with a slash or a dot name would let the signed unit leave the
// bundle.
QString versionNamedBy(const QDir& versions)
{
    const QString version = symbolicLinkText(versions.filePath(QStringLiteral("Current")));
    if (version.isEmpty() || version.contains(QLatin1Char('/')) || version == QStringLiteral("..") || version == QStringLiteral(".")
        || !QFileInfo(versions.filePath(version)).isDir())
        return {};
    return version;
}

} // namespace

CodeOnDisk CodeOnDisk::inspect(const QString& given)
{
    CodeOnDisk disk;
    disk.path = given.isEmpty() ? QString() : QDir::cleanPath(given);
    if (disk.path.isEmpty())
        return disk;
    const QFileInfo info(disk.path);
    disk.isSymLink = info.isSymLink();
    disk.exists = info.exists();
    disk.isFolder = info.isDir();
    disk.isVersionFolder = QFileInfo(info.path()).fileName() == QStringLiteral("Versions");
    if (!disk.isFolder)
        return disk;

    const QDir dir(disk.path);
    disk.hasContents = QFileInfo(dir.filePath(QStringLiteral("Contents"))).isDir();
    disk.hasContentsInfoPlist = QFileInfo::exists(dir.filePath(QStringLiteral("Contents/Info.plist")));
    disk.hasContentsMacOS = QFileInfo(dir.filePath(QStringLiteral("Contents/MacOS"))).isDir();
    disk.hasVersions = QFileInfo(dir.filePath(QStringLiteral("Versions"))).isDir();
    if (disk.hasVersions) {
        const QDir versions(dir.filePath(QStringLiteral("Versions")));
        disk.hasCurrentLink = QFileInfo(versions.filePath(QStringLiteral("Current"))).isSymLink();
        if (disk.hasCurrentLink)
            disk.currentVersion = versionNamedBy(versions);
        const QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (names.size() == 1)
            disk.onlyVersion = names.first();
    }
    disk.hasRootInfoPlist = QFileInfo::exists(dir.filePath(QStringLiteral("Info.plist")));
    return disk;
}

} // namespace kx::codesign
