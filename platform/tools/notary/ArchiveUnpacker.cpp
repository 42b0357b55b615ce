#include "platform/tools/notary/ArchiveUnpacker.h"

#include "platform/tools/archive/IsoImage.h"
#include "platform/tools/archive/Udif.h"
#include "platform/tools/archive/Xar.h"
#include "platform/tools/ditto/ZipArchive.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

namespace kx::tools {

// ditto's extractor reports through these; the notary keeps its reasons to
// itself (a broken archive is one issue in the log).
void reportDittoFailure(const QString&, const QString&) {}
void writeDittoMessage(const QString&) {}

} // namespace kx::tools

namespace kx::notary {

namespace {

constexpr std::uint64_t kMostExpandedImage = std::uint64_t(4) << 30;

bool safeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QStringLiteral(".."))
            return false;
    return true;
}

// Extracts an archive that libarchive reads from memory.
bool extractWithLibarchive(QByteArrayView bytes, const QString& destination)
{
    if (!QDir().mkpath(destination))
        return false;
    struct archive* reader = archive_read_new();
    archive_read_support_format_iso9660(reader);
    archive_read_support_format_cpio(reader);
    archive_read_support_filter_gzip(reader);
    archive_read_support_filter_none(reader);
    struct archive* writer = archive_write_disk_new();
    archive_write_disk_set_options(writer, ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                               | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    bool ok = archive_read_open_memory(reader, bytes.data(), size_t(bytes.size())) == ARCHIVE_OK;
    const QString base = QDir(destination).absolutePath() + QLatin1Char('/');
    archive_entry* entry = nullptr;
    while (ok) {
        const int next = archive_read_next_header(reader, &entry);
        if (next == ARCHIVE_EOF)
            break;
        if (next < ARCHIVE_WARN) {
            ok = false;
            break;
        }
        QString name = QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                              : archive_entry_pathname(entry));
        while (name.startsWith(QStringLiteral("./")))
            name = name.mid(2);
        if (name.isEmpty() || name == QStringLiteral("."))
            continue;
        if (!safeName(name)) {
            ok = false;
            break;
        }
        archive_entry_set_pathname(entry, QFile::encodeName(base + name).constData());
        if (const char* link = archive_entry_hardlink(entry)) {
            QString target = QString::fromUtf8(link);
            while (target.startsWith(QStringLiteral("./")))
                target = target.mid(2);
            if (!safeName(target)) {
                ok = false;
                break;
            }
            archive_entry_set_hardlink(entry, QFile::encodeName(base + target).constData());
        }
        // The owner is whoever judges; the archive's owners mean nothing here.
        archive_entry_set_uid(entry, 0);
        archive_entry_set_gid(entry, 0);
        ok = archive_read_extract2(reader, entry, writer) >= ARCHIVE_WARN;
    }
    archive_write_close(writer);
    archive_write_free(writer);
    archive_read_free(reader);
    return ok;
}

} // namespace

bool unpackZip(const QString& archive, const QString& destination)
{
    tools::DittoOptions options;
    options.quarantine = false;
    return tools::extractZip(archive, destination, options);
}

bool unpackDiskImage(const QString& image, const QString& destination)
{
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    auto udif = archive::UdifImage::read(bytes);
    if (!udif)
        return false;
    auto disk = udif->expand(kMostExpandedImage);
    // The volume as it is stored, for judging: modes as the image keeps them.
    return disk && QDir().mkpath(destination)
        && archive::extractIsoImage(*disk, destination, archive::VolumeModes::AsStored);
}

bool unpackPackagePayloads(const archive::XarArchive& package, const QString& destination)
{
    for (const archive::XarEntry& entry : package.entries()) {
        if (entry.type != QStringLiteral("file") || !entry.path.endsWith(QStringLiteral(".pkg/Payload")))
            continue;
        auto payload = package.data(entry);
        if (!payload || !extractWithLibarchive(*payload, destination))
            return false;
    }
    return true;
}

} // namespace kx::notary
