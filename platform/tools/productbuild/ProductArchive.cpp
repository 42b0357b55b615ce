/*
 * Turns an application bundle on disk into the bytes of an installer package, held in memory until
 * the caller writes them out. readComponent collects the bundle's identity into a Component, which
 * buildProductArchive then carries through the rest. It runs buildPayloadAndBom first, because the
 * file count and installed size found there go into the XML texts. One walk over the bundle feeds
 * both the compressed payload and the bill of materials, so the two list the same paths in the
 * same order. Failures come back as an Expected error with a message, and nothing is written to
 * disk here.
 */
#include "platform/tools/productbuild/ProductArchive.h"

#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/String.h"
#include "platform/tools/archive/Bom.h"
#include "platform/tools/archive/FolderTree.h"
#include "platform/tools/common/UniversalFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamWriter>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace kx::tools::productbuild {

namespace {

// libarchive's write callback: the client pointer is the payload array handed to
// archive_write_open. Returning the full length reports the block as consumed; a smaller number
// would make libarchive offer the rest again.
la_ssize_t appendBytes(struct archive*, void* client, const void* buffer, size_t length)
{
    static_cast<QByteArray*>(client)->append(static_cast<const char*>(buffer), qsizetype(length));
    return la_ssize_t(length);
}

struct ArchiveDeleter {
    void operator()(struct archive* a) const { archive_write_free(a); }
};

// The message belongs to the archive object, so it is copied into a QString here. libarchive
// returns null when no error text was recorded, hence the fallback.
QString archiveError(struct archive* a)
{
    const char* message = archive_error_string(a);
    return message ? QString::fromUtf8(message) : QStringLiteral("unknown libarchive error");
}

} // namespace

// Only a missing folder, an unreadable Info.plist or an empty identifier is an error. The other
// values may stay empty and are passed on as they are.
Expected<Component> readComponent(const QString& bundlePath, const QString& installLocation)
{
    Component component;
    // Cleaning drops a trailing slash, which matters because later steps take the bundle's name
    // with fileName(). "Demo.app/" given in /tmp becomes "/tmp/Demo.app" and yields "Demo.app";
    // with the slash kept the name would be empty.
    component.bundlePath = QDir::cleanPath(QFileInfo(bundlePath).absoluteFilePath());
    component.installLocation = installLocation;
    if (!QFileInfo(component.bundlePath).isDir())
        return unexpected(QStringLiteral("%1 is not a bundle").arg(bundlePath));
    const auto info = kx::ns::PropertyListFile::readDictionary(component.bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!info)
        return unexpected(QStringLiteral("%1 has no readable Info.plist").arg(bundlePath));
    component.identifier = (*info)->stringValueForKey(QStringLiteral("CFBundleIdentifier"));
    component.shortVersion = (*info)->stringValueForKey(QStringLiteral("CFBundleShortVersionString"));
    component.version = (*info)->stringValueForKey(QStringLiteral("CFBundleVersion"));
    component.minimumSystem = (*info)->stringValueForKey(QStringLiteral("LSMinimumSystemVersion"));
    if (component.identifier.isEmpty())
        return unexpected(QStringLiteral("%1 has no CFBundleIdentifier").arg(bundlePath));
    const QString executable = (*info)->stringValueForKey(QStringLiteral("CFBundleExecutable"));
    if (!executable.isEmpty()) {
        // A main executable that cannot be inspected is no error: the architectures stay empty and
        // distributionText then leaves out hostArchitectures.
        if (const auto kind = inspectMachO(component.bundlePath + QStringLiteral("/Contents/MacOS/") + executable))
            component.architectures = kind->architectures;
    }
    return component;
}

// Returns the gzip-compressed cpio and fills the three output parameters. bom is assigned only on
// success, while fileCount may hold a partial count after a failure, so callers should read the
// outputs only when a payload came back.
Expected<QByteArray> buildPayloadAndBom(const QString& bundlePath, QByteArray& bom, std::uint64_t& fileCount,
                                        std::uint64_t& kilobytes)
{
    const Expected<QList<archive::TreeItem>> items = archive::walkTree(bundlePath);
    if (!items)
        return unexpected(items.error());
    const QString top = QStringLiteral("./") + QFileInfo(bundlePath).fileName();
    std::unique_ptr<struct archive, ArchiveDeleter> writer(archive_write_new());
    QByteArray payload;
    // The order counts: the gzip filter has to exist before its option can be set, and all
    // settings must precede the open. One byte as the last block size keeps libarchive from
    // padding the end of the output to a full block.
    if (archive_write_set_format_cpio(writer.get()) != ARCHIVE_OK || archive_write_add_filter_gzip(writer.get()) != ARCHIVE_OK
        || archive_write_set_filter_option(writer.get(), "gzip", "compression-level", "6") != ARCHIVE_OK
        || archive_write_set_bytes_in_last_block(writer.get(), 1) != ARCHIVE_OK
        || archive_write_open(writer.get(), &payload, nullptr, appendBytes, nullptr) != ARCHIVE_OK)
        return unexpected(QStringLiteral("cannot start the payload: ") + archiveError(writer.get()));

    QList<archive::BomEntry> entries;
    // Both lists begin with ".", the folder that stands for the install location. It is written
    // outside the loop below, so fileCount does not include it.
    archive::BomEntry root;
    root.path = QStringLiteral(".");
    root.kind = archive::BomEntry::Kind::Folder;
    root.mode = 0755;
    // The current time goes into the "." entry of both the payload and the bill of materials, so
    // two runs over an unchanged bundle can give different bytes.
    root.modified = std::uint32_t(QDateTime::currentSecsSinceEpoch());
    entries.append(root);
    fileCount = 0;
    std::uint64_t bytes = 0;
    // Writes one cpio header through the shared writer. For a regular file the caller must follow
    // it with exactly the announced number of data bytes before the next header. Anything but
    // ARCHIVE_OK counts as failure, warnings included.
    const auto writeEntry = [&](const QString& path, std::uint32_t type, std::uint32_t mode, std::int64_t modified,
                                std::uint64_t size, const QString& link) -> bool {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), path.toUtf8().constData());
        archive_entry_set_filetype(entry.get(), type);
        // Only the permission bits are taken from mode; the kind of entry comes from the type set
        // on the line before.
        archive_entry_set_perm(entry.get(), mode);
        // User and group 0 replace whatever owner the files have on the build machine.
        archive_entry_set_uid(entry.get(), 0);
        archive_entry_set_gid(entry.get(), 0);
        archive_entry_set_mtime(entry.get(), modified, 0);
        // Only regular files announce a body size here. A link passes its target through the
        // symlink field instead.
        archive_entry_set_size(entry.get(), type == AE_IFREG ? la_int64_t(size) : 0);
        if (type == AE_IFLNK)
            archive_entry_set_symlink_utf8(entry.get(), link.toUtf8().constData());
        return archive_write_header(writer.get(), entry.get()) == ARCHIVE_OK;
    };
    if (!writeEntry(root.path, AE_IFDIR, 0755, root.modified, 0, {}))
        return unexpected(QStringLiteral("cannot write the payload: ") + archiveError(writer.get()));

    for (const archive::TreeItem& item : *items) {
        archive::BomEntry entry;
        // An empty relative path is the bundle folder itself. For Demo.app it gives "./Demo.app",
        // and "Contents/Info.plist" gives "./Demo.app/Contents/Info.plist".
        entry.path = item.relativePath.isEmpty() ? top : top + QLatin1Char('/') + item.relativePath;
        entry.mode = std::uint16_t(item.mode);
        entry.modified = std::uint32_t(item.modified);
        std::uint32_t type = AE_IFREG;
        switch (item.kind) {
        case archive::TreeItem::Kind::Folder:
            entry.kind = archive::BomEntry::Kind::Folder;
            type = AE_IFDIR;
            break;
        case archive::TreeItem::Kind::Link:
            entry.kind = archive::BomEntry::Kind::Link;
            entry.linkTarget = item.linkTarget;
            entry.size = std::uint32_t(item.size);
            type = AE_IFLNK;
            break;
        case archive::TreeItem::Kind::File:
            entry.kind = archive::BomEntry::Kind::File;
            // The bill's size field has 32 bits, so larger files are held at its maximum instead
            // of wrapping. A 5 GiB file is recorded as 4294967295, where a plain cast would give
            // 1073741824. The payload header still receives the full size.
            entry.size = std::uint32_t(std::min<std::uint64_t>(item.size, UINT32_MAX));
            break;
        }
        if (!writeEntry(entry.path, type, item.mode, item.modified, item.size, item.linkTarget))
            return unexpected(item.absolutePath + QStringLiteral(": ") + archiveError(writer.get()));
        ++fileCount;
        // Sizes are summed from the walk, before compression, so the total describes the installed
        // bundle and not the payload.
        bytes += item.size;
        if (item.kind == archive::TreeItem::Kind::File) {
            QFile file(item.absolutePath);
            if (!file.open(QIODevice::ReadOnly))
                return unexpected(item.absolutePath + QStringLiteral(": ") + file.errorString());
            archive::CksumCrc crc;
            std::uint64_t written = 0;
            // Reads up to 1 MiB at a time until the size announced in the header is reached. An
            // empty file skips the loop and gets the checksum of no data.
            while (written < item.size) {
                const QByteArray block = file.read(1 << 20);
                if (block.isEmpty())
                    return unexpected(item.absolutePath + QStringLiteral(": the file shrank while it was read"));
                // Never takes more than the header promised, even if the file has grown since the
                // walk. With a size of 1500000, the first block gives 1048576 bytes and the second
                // at most 451424. The checksum covers the same bytes as the payload.
                const auto take = qsizetype(std::min<std::uint64_t>(std::uint64_t(block.size()), item.size - written));
                crc.add(QByteArrayView(block).first(take));
                if (archive_write_data(writer.get(), block.constData(), size_t(take)) < 0)
                    return unexpected(item.absolutePath + QStringLiteral(": ") + archiveError(writer.get()));
                written += std::uint64_t(take);
            }
            entry.checksum = crc.finish();
        }
        entries.append(entry);
    }
    // Closing writes the cpio trailer and the end of the gzip stream into payload. Returning the
    // array before this would hand out a truncated archive, and the explicit call lets a failure
    // be reported.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return unexpected(QStringLiteral("cannot finish the payload: ") + archiveError(writer.get()));
    // Rounds up to whole kilobytes: 1 to 1024 bytes give 1, and 1025 bytes give 2.
    kilobytes = (bytes + 1023) / 1024;
    const Expected<QByteArray> bill = archive::writeBom(entries);
    if (!bill)
        return unexpected(bill.error());
    bom = *bill;
    return payload;
}

// The same identifier ties the parts together: the outline's inner line names a choice, that
// choice names a pkg-ref, and the last pkg-ref points at the package folder. Changing the
// identifier in one place only would break that chain.
QByteArray distributionText(const Component& component, const QString& packageName, std::uint64_t kilobytes)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("installer-gui-script"));
    xml.writeAttribute(QStringLiteral("minSpecVersion"), QStringLiteral("2"));
    xml.writeStartElement(QStringLiteral("pkg-ref"));
    xml.writeAttribute(QStringLiteral("id"), component.identifier);
    xml.writeStartElement(QStringLiteral("bundle-version"));
    // writeEmptyElement leaves the tag open for attributes until the next element or text is
    // written, so the writeAttribute calls must follow it directly. It needs no writeEndElement.
    xml.writeEmptyElement(QStringLiteral("bundle"));
    xml.writeAttribute(QStringLiteral("CFBundleShortVersionString"), component.shortVersion);
    xml.writeAttribute(QStringLiteral("CFBundleVersion"), component.version);
    xml.writeAttribute(QStringLiteral("id"), component.identifier);
    xml.writeAttribute(QStringLiteral("path"), QFileInfo(component.bundlePath).fileName());
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("options"));
    xml.writeAttribute(QStringLiteral("customize"), QStringLiteral("never"));
    xml.writeAttribute(QStringLiteral("require-scripts"), QStringLiteral("false"));
    // These attributes still belong to "options", so this test must stay ahead of the next
    // element. Two slices "arm64" and "x86_64" are written as "arm64,x86_64".
    if (!component.architectures.isEmpty())
        xml.writeAttribute(QStringLiteral("hostArchitectures"), component.architectures.join(QLatin1Char(',')));
    // Without a minimum system the whole volume-check element is left out, so no empty "min" is
    // written.
    if (!component.minimumSystem.isEmpty()) {
        xml.writeStartElement(QStringLiteral("volume-check"));
        xml.writeStartElement(QStringLiteral("allowed-os-versions"));
        xml.writeEmptyElement(QStringLiteral("os-version"));
        xml.writeAttribute(QStringLiteral("min"), component.minimumSystem);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeStartElement(QStringLiteral("choices-outline"));
    xml.writeStartElement(QStringLiteral("line"));
    xml.writeAttribute(QStringLiteral("choice"), QStringLiteral("default"));
    xml.writeEmptyElement(QStringLiteral("line"));
    xml.writeAttribute(QStringLiteral("choice"), component.identifier);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("choice"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("default"));
    xml.writeStartElement(QStringLiteral("choice"));
    xml.writeAttribute(QStringLiteral("id"), component.identifier);
    xml.writeAttribute(QStringLiteral("visible"), QStringLiteral("false"));
    xml.writeEmptyElement(QStringLiteral("pkg-ref"));
    xml.writeAttribute(QStringLiteral("id"), component.identifier);
    xml.writeEndElement();
    // Carries the version, the size and the link to the nested package. For "My App.pkg" the text
    // is "#My%20App.pkg", while buildProductArchive stores the folder under the unescaped name.
    xml.writeStartElement(QStringLiteral("pkg-ref"));
    xml.writeAttribute(QStringLiteral("id"), component.identifier);
    xml.writeAttribute(QStringLiteral("version"), component.shortVersion);
    xml.writeAttribute(QStringLiteral("onConclusion"), QStringLiteral("none"));
    xml.writeAttribute(QStringLiteral("installKBytes"), QString::number(kilobytes));
    // A reference inside the archive: "#" and the package's name, escaped for a URL.
    xml.writeCharacters(QStringLiteral("#") + QString::fromUtf8(QUrl::toPercentEncoding(packageName)));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// fileCount and kilobytes must come from the same buildPayloadAndBom run as the payload they
// describe.
QByteArray packageInfoText(const Component& component, std::uint64_t fileCount, std::uint64_t kilobytes)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("pkg-info"));
    xml.writeAttribute(QStringLiteral("overwrite-permissions"), QStringLiteral("true"));
    xml.writeAttribute(QStringLiteral("relocatable"), QStringLiteral("false"));
    xml.writeAttribute(QStringLiteral("identifier"), component.identifier);
    xml.writeAttribute(QStringLiteral("postinstall-action"), QStringLiteral("none"));
    xml.writeAttribute(QStringLiteral("version"), component.shortVersion);
    xml.writeAttribute(QStringLiteral("format-version"), QStringLiteral("2"));
    xml.writeAttribute(QStringLiteral("install-location"), component.installLocation);
    xml.writeAttribute(QStringLiteral("auth"), QStringLiteral("root"));
    xml.writeEmptyElement(QStringLiteral("payload"));
    xml.writeAttribute(QStringLiteral("numberOfFiles"), QString::number(fileCount));
    xml.writeAttribute(QStringLiteral("installKBytes"), QString::number(kilobytes));
    xml.writeEmptyElement(QStringLiteral("bundle"));
    // Uses the form the payload uses for the bundle folder, for example "./Demo.app", so the two
    // must change together.
    xml.writeAttribute(QStringLiteral("path"), QStringLiteral("./") + QFileInfo(component.bundlePath).fileName());
    xml.writeAttribute(QStringLiteral("id"), component.identifier);
    xml.writeAttribute(QStringLiteral("CFBundleShortVersionString"), component.shortVersion);
    xml.writeAttribute(QStringLiteral("CFBundleVersion"), component.version);
    // Each of these four elements refers by id to the bundle element written above, so the
    // identifier has to match it exactly.
    for (const char* element : {"bundle-version", "upgrade-bundle", "strict-identifier", "relocate"}) {
        xml.writeStartElement(QLatin1String(element));
        xml.writeEmptyElement(QStringLiteral("bundle"));
        xml.writeAttribute(QStringLiteral("id"), component.identifier);
        xml.writeEndElement();
    }
    xml.writeEmptyElement(QStringLiteral("update-bundle"));
    xml.writeEmptyElement(QStringLiteral("atomic-update-bundle"));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// An empty signing value is passed on to writeXar unchanged. The complete package, payload
// included, is held in memory.
Expected<QByteArray> buildProductArchive(const Component& component, const std::optional<archive::XarSigning>& signing)
{
    QByteArray bom;
    std::uint64_t fileCount = 0;
    std::uint64_t kilobytes = 0;
    const Expected<QByteArray> payload = buildPayloadAndBom(component.bundlePath, bom, fileCount, kilobytes);
    if (!payload)
        return payload;
    // completeBaseName strips only the last suffix: "Demo 1.2.app" becomes "Demo 1.2.pkg", where
    // baseName would cut it to "Demo 1".
    const QString packageName = QFileInfo(component.bundlePath).completeBaseName() + QStringLiteral(".pkg");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<archive::XarFile> files;
    files.append({QStringLiteral("Distribution"), false, distributionText(component, packageName, kilobytes), 0644, now});
    // The folder entry comes before the three files whose paths lie inside it. All entries and the
    // archive itself share the single time taken above.
    files.append({packageName, true, {}, 0755, now});
    files.append({packageName + QStringLiteral("/PackageInfo"), false, packageInfoText(component, fileCount, kilobytes), 0644, now});
    files.append({packageName + QStringLiteral("/Bom"), false, bom, 0644, now});
    files.append({packageName + QStringLiteral("/Payload"), false, *payload, 0644, now});
    return archive::writeXar(files, signing, now);
}

} // namespace kx::tools::productbuild
