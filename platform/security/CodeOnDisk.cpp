/*
 * Works out what sits at a path from file bytes and folder layout. Bytes are classified as
 * universal Mach-O, thin Mach-O or disk image, in that order, under limits the caller passes in.
 * For a path, inspection only records facts about links, Contents, Versions and Info.plist, and
 * leaves their meaning to the caller. The nested-code test combines both: folders are judged by
 * the recorded layout, files by their first bytes and then by an extended attribute.
 */
#include "platform/security/CodeOnDisk.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/security/DiskImageTrailer.h"
#include "platform/security/SignatureAttributes.h"

#include <QtEndian>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kx::codesign {

namespace {

QString symbolicLinkText(const QString& path)
{
    QByteArray buffer(4096, '\0');
    // readlink writes no terminating NUL, so the returned length marks the end of the text. A
    // failure, such as a path that is not a link, gives an empty string.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
    return length < 0 ? QString() : QFile::decodeName(buffer.left(qsizetype(length)));
}

// The link's text is taken only as the plain name of a folder beside it:
// anything with a slash or a dot name would let the signed unit leave the
// bundle.
QString versionNamedBy(const QDir& versions)
{
    const QString version = symbolicLinkText(versions.filePath(QStringLiteral("Current")));
    // A link reading A passes if that folder exists, while ../A and A/ both give an empty result.
    if (version.isEmpty() || version.contains(QLatin1Char('/')) || version == QStringLiteral("..") || version == QStringLiteral(".")
        || !QFileInfo(versions.filePath(version)).isDir())
        return {};
    return version;
}

} // namespace

CodeOnDisk::FileBytes CodeOnDisk::classify(QByteArrayView bytes, const Limits& limits)
{
    FileBytes file;
    if (bytes.size() >= limits.minimumUniversal) {
        if (std::optional<macho::FatTable> table = macho::readFatTable(macho::MemorySource(bytes), limits.maximumSlices)) {
            // A table with no slices or too many is not taken as universal; the bytes go on to the
            // later tests.
            if (table->count > 0 && table->count <= limits.maximumSlices) {
                file.kind = CodeKind::MachO;
                file.universal = true;
                file.wide = table->wide;
                file.sliceCount = table->count;
                file.slices = std::move(table->entries);
                return file;
            }
        }
    }
    // The separate test for 4 bytes protects the magic read below, whatever minimum the limits
    // carry.
    if (bytes.size() >= limits.minimumThin && bytes.size() >= 4) {
        const auto magic = qFromLittleEndian<std::uint32_t>(bytes.data());
        const bool thin = limits.eitherByteOrder ? macho::isThinMagic(bytes) : (magic == macho::kMagic32 || magic == macho::kMagic64);
        if (thin) {
            file.kind = CodeKind::MachO;
            file.sliceCount = 1;
            // A thin file is described as one slice of the whole file's length, so slices is
            // filled for both Mach-O forms.
            macho::FatEntry whole;
            whole.size = std::uint64_t(bytes.size());
            file.slices.append(whole);
            return file;
        }
    }
    if (DiskImageTrailer::looksLikeDiskImage(bytes))
        file.kind = CodeKind::DiskImage;
    return file;
}

CodeOnDisk CodeOnDisk::inspect(const QString& given)
{
    CodeOnDisk disk;
    // Cleaning drops a trailing slash, which would otherwise make the parent lookup for
    // isVersionFolder return the folder itself.
    disk.path = given.isEmpty() ? QString() : QDir::cleanPath(given);
    if (disk.path.isEmpty())
        return disk;
    const QFileInfo info(disk.path);
    disk.isSymLink = info.isSymLink();
    // isSymLink looks at the link itself, while exists and isDir follow it, so a dangling link is
    // a link that does not exist.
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
        // A Current link that leads to a folder is listed too. Versions holding A and such a link
        // has two names and leaves onlyVersion unset; A alone sets it.
        const QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (names.size() == 1)
            disk.onlyVersion = names.first();
    }
    disk.hasRootInfoPlist = QFileInfo::exists(dir.filePath(QStringLiteral("Info.plist")));
    return disk;
}

NestedCode CodeOnDisk::nestedCode(const QString& path)
{
    const CodeOnDisk disk = inspect(path);
    if (!disk.exists || disk.isSymLink)
        return NestedCode::None;
    // A plain folder without Contents or Versions is not nested code, even with an Info.plist at
    // its root.
    if (disk.isFolder)
        return disk.hasContents || disk.hasVersions ? NestedCode::Bundle : NestedCode::None;
    // The head decides: a whole thin header, or a fat header and its count.
    constexpr qsizetype kHead = 32;
    QFile file(path);
    // Only a Mach-O result counts here. A file that cannot be opened, or is of another kind, is
    // still checked for the signature attribute below.
    if (file.open(QIODevice::ReadOnly) && classify(file.read(kHead), validatorLimits).kind == CodeKind::MachO)
        return NestedCode::File;
    return xattr::get(path, QLatin1String(xattrnames::kCodeDirectory)) ? NestedCode::File : NestedCode::None;
}

} // namespace kx::codesign
