/*
 * Writes ISO 9660 images through libarchive, and lists, reads, names and extracts them; gzipped
 * cpio payloads can be listed the same way. Writing gathers and checks the whole list of items
 * before libarchive is started, then streams each file into one byte array. Reading an image's
 * entries runs checkIsoFolders first and then lets libarchive pull the bytes through an IsoFeed,
 * whose read, skip and seek callbacks share one position. Extraction puts each entry into a
 * StagedExtraction and commits it after the last one, so a refusal on the way discards the stage
 * and leaves nothing half done in the folder.
 */
#include "platform/tools/archive/IsoImage.h"

#include "platform/core/CLocale.h"
#include "platform/tools/archive/FolderTree.h"
#include "platform/tools/archive/IsoFolders.h"
#include "platform/tools/archive/StagedExtraction.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace kx::archive {

namespace {

struct ArchiveDeleter {
    void operator()(struct archive* a) const { archive_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveDeleter>;
using EntryPtr = std::unique_ptr<archive_entry, EntryDeleter>;

QString archiveError(struct archive* a)
{
    const char* text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown libarchive error");
}

// libarchive's write callback: `client` is the byte array given to archive_write_open. The count
// returned tells libarchive how much was taken, so the full length means nothing has to be offered
// again.
la_ssize_t appendBytes(struct archive*, void* client, const void* buffer, size_t length)
{
    static_cast<QByteArray*>(client)->append(static_cast<const char*>(buffer), qsizetype(length));
    return la_ssize_t(length);
}

// ISO 9660 nests folders 8 deep at most; Rock Ridge moves each folder at the
// eighth level into one "rr_moved" folder. libarchive (3.6) does not keep the
// moved names apart and crashes on two such folders of the same name, so that
// case is refused here with a reason instead.
Expected<bool> checkRelocations(const QList<TreeItem>& items)
{
    // Depth is the number of slashes plus one: "a/b/c/d/e/f/g/x" has seven slashes and lies at the
    // eighth level. Folders deeper than that are not compared, since they travel within the one
    // that is moved.
    constexpr int kMovedDepth = 8;
    QHash<QString, QString> movedByName;
    for (const TreeItem& item : items) {
        if (item.kind != TreeItem::Kind::Folder || item.relativePath.count(QLatin1Char('/')) + 1 != kMovedDepth)
            continue;
        const QString name = item.relativePath.section(QLatin1Char('/'), -1);
        const auto found = movedByName.constFind(name);
        if (found != movedByName.constEnd())
            return unexpected(QStringLiteral("the folders \"%1\" and \"%2\" lie 8 levels deep with the same name, "
                                             "which an ISO 9660 image made here cannot hold")
                                  .arg(*found, item.relativePath));
        movedByName.insert(name, item.relativePath);
    }
    return true;
}

} // namespace

// The folder itself gets no entry: what it holds becomes the top of the volume, hidden items and
// broken links included. The third field stays empty, so each item is read from disk by its source
// path.
Expected<QByteArray> makeIsoImage(const QString& folder, const QString& volumeName)
{
    QList<VolumeItem> items;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name))
        items.append({name, folder + QLatin1Char('/') + name, {}});
    return makeIsoImage(items, volumeName);
}

Expected<QByteArray> makeIsoImage(const QList<VolumeItem>& volumeItems, const QString& volumeName)
{
    QList<TreeItem> items;
    for (const VolumeItem& top : volumeItems) {
        // The name becomes the first part of every path below it, so a slash or a dot name would
        // put the item somewhere other than the top of the volume.
        if (top.name.isEmpty() || top.name.contains(QLatin1Char('/')) || top.name == QLatin1String(".")
            || top.name == QLatin1String(".."))
            return unexpected(QStringLiteral("\"%1\" cannot name an item at the top of a volume").arg(top.name));
        // An item with a link target need not exist on disk: the link is made up here, its source
        // path is not looked at, and its date stays 0, the start of 1970.
        if (!top.linkTarget.isEmpty()) {
            TreeItem link;
            link.relativePath = top.name;
            link.kind = TreeItem::Kind::Link;
            link.mode = 0755;
            link.linkTarget = top.linkTarget;
            items.append(link);
            continue;
        }
        const Expected<QList<TreeItem>> walked = walkTree(top.sourcePath);
        if (!walked)
            return unexpected(walked.error());
        for (TreeItem item : *walked) {
            // walkTree gives its root an empty path, which becomes the top name alone; with the
            // top name "App", an item "b/c" becomes "App/b/c". Parents still come before their
            // children.
            item.relativePath = item.relativePath.isEmpty() ? top.name : top.name + QLatin1Char('/') + item.relativePath;
            items.append(item);
        }
    }
    // Checked once all the top items are gathered, because two folders that clash may come from
    // different ones.
    const Expected<bool> placeable = checkRelocations(items);
    if (!placeable)
        return unexpected(placeable.error());
    ArchivePtr writer(archive_write_new());
    QByteArray image;
    // A volume identifier holds 32 bytes of upper-case letters, digits and "_".
    QByteArray volume;
    // Cut at 32 bytes, with each character outside the permitted set replaced by one "_": "Kx
    // Tools 2.1" becomes "KX_TOOLS_2_1". A character Latin-1 cannot hold turns into "?" in the
    // conversion and so ends as "_" too.
    for (const char c : volumeName.toUpper().toLatin1()) {
        if (volume.size() == 32)
            break;
        volume.append((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_');
    }
    if (volume.isEmpty())
        volume = "UNTITLED";
    // The order matters: the format has to be chosen before its options, and the options set
    // before the archive is opened. Rock Ridge keeps modes and links, Joliet keeps long Unicode
    // names. A last block of 1 byte means that libarchive adds no padding of its own after the
    // image's end.
    if (archive_write_set_format_iso9660(writer.get()) != ARCHIVE_OK
        || archive_write_set_format_option(writer.get(), "iso9660", "rockridge", "strict") != ARCHIVE_OK
        || archive_write_set_format_option(writer.get(), "iso9660", "joliet", "long") != ARCHIVE_OK
        || archive_write_set_format_option(writer.get(), "iso9660", "volume-id", volume.constData()) != ARCHIVE_OK
        || archive_write_set_bytes_in_last_block(writer.get(), 1) != ARCHIVE_OK
        || archive_write_open(writer.get(), &image, nullptr, appendBytes, nullptr) != ARCHIVE_OK)
        return unexpected(QStringLiteral("cannot start the ISO image: ") + archiveError(writer.get()));

    for (const TreeItem& item : items) {
        EntryPtr entry(archive_entry_new());
        archive_entry_set_pathname_utf8(entry.get(), item.relativePath.toUtf8().constData());
        archive_entry_set_mtime(entry.get(), item.modified, 0);
        // Owner and group are fixed at 0, so the image does not carry the ids of whoever built it.
        archive_entry_set_uid(entry.get(), 0);
        archive_entry_set_gid(entry.get(), 0);
        switch (item.kind) {
        case TreeItem::Kind::Folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case TreeItem::Kind::Link:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink_utf8(entry.get(), item.linkTarget.toUtf8().constData());
            break;
        case TreeItem::Kind::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), la_int64_t(item.size));
            break;
        }
        archive_entry_set_perm(entry.get(), item.mode);
        // Anything but ARCHIVE_OK stops the image, warnings included: an entry that libarchive
        // could store only in altered form is refused, not written differently from the source.
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            return unexpected(item.absolutePath + QStringLiteral(": ") + archiveError(writer.get()));
        if (item.kind != TreeItem::Kind::File)
            continue;
        QFile file(item.absolutePath);
        if (!file.open(QIODevice::ReadOnly))
            return unexpected(item.absolutePath + QStringLiteral(": ") + file.errorString());
        std::uint64_t written = 0;
        // The header already promised item.size bytes, the size seen when the tree was walked, so
        // exactly that many are written. A file that grew from 10 to 12 bytes since then gives its
        // first 10; one that ends early is refused, as the entry would otherwise be short.
        while (written < item.size) {
            const QByteArray block = file.read(1 << 20);
            if (block.isEmpty())
                return unexpected(item.absolutePath + QStringLiteral(": the file shrank while it was read"));
            const std::uint64_t take = std::min<std::uint64_t>(std::uint64_t(block.size()), item.size - written);
            if (archive_write_data(writer.get(), block.constData(), size_t(take)) < 0)
                return unexpected(item.absolutePath + QStringLiteral(": ") + archiveError(writer.get()));
            written += take;
        }
    }
    // The image is complete only after the close, which still writes through appendBytes;
    // returning the bytes before it would give a truncated image.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return unexpected(QStringLiteral("cannot finish the ISO image: ") + archiveError(writer.get()));
    return image;
}

namespace {

// Reads `length` bytes at `at` of the open file `fd` whole; false when the
// file ends first or cannot be read.
bool readAt(int fd, std::uint64_t at, char* into, std::size_t length)
{
    // pread may return fewer bytes than asked for, so the loop goes on from what it has. A call
    // broken off by a signal is repeated, and a result of 0 is the end of the file. The
    // descriptor's own position is neither used nor moved.
    for (std::size_t done = 0; done < length;) {
        const ssize_t got = ::pread(fd, into + done, length - done, off_t(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += std::size_t(got);
    }
    return true;
}

// The image as libarchive reads it, from memory or an open file, a block at
// a time. libarchive takes a volume descriptor only when its root's
// directory record is the usual 34 bytes long; a longer one (system use
// bytes after the 34, which other readers pass over) is shown to it as 34
// bytes, its extent and size being where they always are.
class IsoFeed {
public:
    // m_fd keeps its -1 here, which is how fetch and read know that the image is in memory. The
    // bytes are only viewed, so the caller must keep them alive as long as the feed.
    explicit IsoFeed(QByteArrayView bytes) : m_bytes(bytes), m_size(std::uint64_t(bytes.size())) { findLongRoots(); }
    IsoFeed(int fd, std::uint64_t size) : m_fd(fd), m_size(size) { findLongRoots(); }

    // libarchive keeps the address of this feed for its callbacks, so the feed must neither move
    // nor go away while the reader is in use.
    int open(struct archive* reader)
    {
        archive_read_set_callback_data(reader, this);
        archive_read_set_read_callback(reader, &IsoFeed::read);
        archive_read_set_skip_callback(reader, &IsoFeed::skip);
        archive_read_set_seek_callback(reader, &IsoFeed::seek);
        return archive_read_open1(reader);
    }

private:
    static constexpr std::uint64_t kBlock = 64 * 1024;
    static constexpr std::uint64_t kSector = 2048;
    static constexpr std::uint64_t kRootRecord = 156;

    bool fetch(std::uint64_t at, char* into, std::size_t length) const
    {
        // Compared by subtraction, after `at` is known to be within the image, so that a huge
        // offset plus a length cannot wrap round and pass.
        if (at > m_size || length > m_size - at)
            return false;
        if (m_fd < 0) {
            std::memcpy(into, m_bytes.data() + at, length);
            return true;
        }
        return readAt(m_fd, at, into, length);
    }

    // Looks at sectors 16 to 79, the same 64 that checkIsoFolders goes through, and stops at the
    // terminator (type 255) or at a sector without the standard's mark. Only types 1 and 2 are
    // noted. The place kept is that of the length byte itself: for a descriptor in sector 16 it is
    // 16 * 2048 + 156 = 32924.
    void findLongRoots()
    {
        char descriptor[kSector];
        for (std::uint64_t sector = 16; sector < 80 && fetch(sector * kSector, descriptor, kSector); ++sector) {
            const auto type = std::uint8_t(descriptor[0]);
            if (std::memcmp(descriptor + 1, "CD001", 5) != 0 || type == 255)
                break;
            if ((type == 1 || type == 2) && std::uint8_t(descriptor[kRootRecord]) > 34)
                m_longRoots.append(sector * kSector + kRootRecord);
        }
    }

    // Gives libarchive the next block of up to 64 KiB and moves the position past it; 0 says that
    // the image has ended. The pointer handed out must stay good until the next call, which holds
    // for the caller's bytes as well as for m_buffer.
    static la_ssize_t read(struct archive* reader, void* client, const void** buffer)
    {
        auto& feed = *static_cast<IsoFeed*>(client);
        if (feed.m_position >= feed.m_size)
            return 0;
        const std::uint64_t start = feed.m_position;
        const std::size_t length = std::size_t(std::min(kBlock, feed.m_size - start));
        const auto inside = [&](std::uint64_t at) { return at >= start && at < start + length; };
        // Bytes in memory are handed out without a copy unless a long root's length byte lies in
        // this block. That byte has to read as 34, and the caller's image must not be written to,
        // so such a block is copied first. The test uses the block's real start, because after a
        // seek blocks need not begin at multiples of 64 KiB.
        if (feed.m_fd < 0 && std::none_of(feed.m_longRoots.cbegin(), feed.m_longRoots.cend(), inside)) {
            *buffer = feed.m_bytes.data() + start;
        } else {
            feed.m_buffer.resize(qsizetype(length));
            if (!feed.fetch(start, feed.m_buffer.data(), length)) {
                archive_set_error(reader, EIO, "the image cannot be read at %llu", static_cast<unsigned long long>(start));
                return -1;
            }
            for (const std::uint64_t at : feed.m_longRoots) {
                if (inside(at))
                    feed.m_buffer[qsizetype(at - start)] = 34;
            }
            *buffer = feed.m_buffer.constData();
        }
        feed.m_position += length;
        return la_ssize_t(length);
    }

    // Skips no further than the end and treats a negative request as 0. The subtraction cannot
    // wrap, since read, skip and seek each leave m_position at or below m_size. libarchive is told
    // how far the skip really went.
    static la_int64_t skip(struct archive*, void* client, la_int64_t request)
    {
        auto& feed = *static_cast<IsoFeed*>(client);
        const std::uint64_t skipped =
            std::min<std::uint64_t>(std::uint64_t(std::max<la_int64_t>(request, 0)), feed.m_size - feed.m_position);
        feed.m_position += skipped;
        return la_int64_t(skipped);
    }

    // A target before the start or past the end is drawn back to the nearest one, and the position
    // reached is returned. With a size of 1000, SEEK_END and -100 give 900, while SEEK_END and +5
    // give 1000.
    static la_int64_t seek(struct archive*, void* client, la_int64_t offset, int whence)
    {
        auto& feed = *static_cast<IsoFeed*>(client);
        const la_int64_t base = whence == SEEK_CUR ? la_int64_t(feed.m_position) : whence == SEEK_END ? la_int64_t(feed.m_size) : 0;
        const la_int64_t to = std::clamp<la_int64_t>(base + offset, 0, la_int64_t(feed.m_size));
        feed.m_position = std::uint64_t(to);
        return to;
    }

    QByteArrayView m_bytes;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
    QList<std::uint64_t> m_longRoots; // where a root record's length byte says more than 34
    // Holds the block handed out last when it had to be copied or read from the file. libarchive
    // still reads from it after the callback returns, so it belongs to the feed and is not a local
    // of read.
    QByteArray m_buffer;
};

enum class Container { Iso, Payload };

// Calls `visit` with the reader, the entry and its path for each entry in turn until it returns
// true. Stopping early and reaching the end both give true, so a visitor that failed has to keep
// its own error. The entry belongs to the reader and is overwritten by the next header; a visitor
// copies what it wants to keep.
template <typename Visit>
Expected<bool> walkImage(QByteArrayView image, Visit visit, Container container = Container::Iso)
{
    IsoFeed feed(image); // made before the reader, so it outlives it
    ArchivePtr reader(archive_read_new());
    if (container == Container::Iso) {
        archive_read_support_format_iso9660(reader.get());
    } else {
        archive_read_support_format_cpio(reader.get());
        archive_read_support_filter_gzip(reader.get());
    }
    if (container == Container::Iso) {
        // Has to come before the reader is opened and asked for headers, since that is when
        // libarchive would reserve memory for the folder sizes the image states.
        if (auto folders = checkIsoFolders(image); !folders)
            return unexpected(folders.error());
    }
    if ((container == Container::Iso ? feed.open(reader.get())
                                      : archive_read_open_memory(reader.get(), image.data(), size_t(image.size())))
        != ARCHIVE_OK)
        return unexpected((container == Container::Iso ? QStringLiteral("not an ISO 9660 image: ")
                                                        : QStringLiteral("not a cpio payload: "))
                          + archiveError(reader.get()));
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return true;
        // libarchive's codes fall as they get worse: a warning is -20, a failed entry -25, a fatal
        // error -30. Entries with a warning are therefore still visited, and anything below ends
        // the walk.
        if (status < ARCHIVE_WARN)
            return unexpected(QStringLiteral("the ISO image cannot be read: ") + archiveError(reader.get()));
        const char* name = archive_entry_pathname_utf8(entry);
        // The UTF-8 form is null when the stored name cannot be converted; the name as stored is
        // then read in the local encoding, so the entry is still visited.
        QString path = name ? QString::fromUtf8(name) : QString::fromLocal8Bit(archive_entry_pathname(entry));
        // Folder names may come with a slash at the end; without it "App/" and "App" are the same
        // path to the visitors.
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (visit(reader.get(), entry, path))
            return true;
    }
}

} // namespace

namespace {

Expected<QList<IsoEntry>> listEntries(QByteArrayView bytes, Container container)
{
    QList<IsoEntry> entries;
    const Expected<bool> walked = walkImage(bytes, [&](struct archive*, archive_entry* entry, const QString& path) {
        IsoEntry item;
        item.path = path;
        // The whole mode, file type bits included, unlike TreeItem's, so a reader of the list can
        // tell folders, files and links apart by it.
        item.mode = std::uint32_t(archive_entry_mode(entry));
        item.size = std::uint64_t(archive_entry_size(entry));
        // A target that is no UTF-8 is still the link's: as the extraction
        // reads it, never as no target at all.
        if (const char* target = archive_entry_symlink_utf8(entry))
            item.linkTarget = QString::fromUtf8(target);
        else if (const char* raw = archive_entry_symlink(entry))
            item.linkTarget = QFile::decodeName(raw);
        entries.append(item);
        return false;
    }, container);
    if (!walked)
        return unexpected(walked.error());
    return entries;
}

} // namespace

Expected<QList<IsoEntry>> listIsoImage(QByteArrayView image) { return listEntries(image, Container::Iso); }
Expected<QList<IsoEntry>> listPayload(QByteArrayView payload) { return listEntries(payload, Container::Payload); }

// Returns the first regular file whose path equals `path` exactly as walkImage gives it, so
// without a slash at the end. The file is held in memory whole. A folder or link of that name is
// passed over and ends as "no such file".
Expected<QByteArray> readIsoFile(QByteArrayView image, const QString& path)
{
    std::optional<QByteArray> found;
    QString failure;
    const Expected<bool> walked = walkImage(image, [&](struct archive* reader, archive_entry* entry, const QString& name) {
        if (name != path || archive_entry_filetype(entry) != AE_IFREG)
            return false;
        QByteArray bytes;
        char buffer[1 << 16];
        for (;;) {
            const la_ssize_t got = archive_read_data(reader, buffer, sizeof buffer);
            // Returning true makes walkImage report success, so the reason is kept in `failure`,
            // which is looked at after the walk and before `found`.
            if (got < 0) {
                failure = archiveError(reader);
                return true;
            }
            if (got == 0)
                break;
            bytes.append(buffer, qsizetype(got));
        }
        found = bytes;
        return true;
    });
    if (!walked)
        return unexpected(walked.error());
    if (!failure.isEmpty())
        return unexpected(path + QStringLiteral(": ") + failure);
    if (!found)
        return unexpected(path + QStringLiteral(": no such file in the image"));
    return *found;
}

} // namespace kx::archive

namespace kx::archive {

// Prefers the first Joliet name that is not blank and falls back on the primary one, which is why
// the loop goes on after type 1. The same 32 bytes hold 32 plain characters or 16 of UCS-2, high
// byte first: 0x00 0x41 is "A". Trimming removes the spaces that fill the field. The result is
// empty when there is no descriptor with a name.
QString isoVolumeName(QByteArrayView image)
{
    // Volume descriptors start at sector 16; a Joliet one (type 2) holds the
    // name in UCS-2, the primary one (type 1) in plain characters.
    constexpr qsizetype kSector = 2048;
    QString primary;
    for (qsizetype sector = 16; (sector + 1) * kSector <= image.size() && sector < 64; ++sector) {
        const QByteArrayView descriptor = image.sliced(sector * kSector, kSector);
        if (descriptor.sliced(1, 5) != QByteArrayView("CD001"))
            break;
        const auto type = quint8(descriptor[0]);
        if (type == 255)
            break;
        const QByteArrayView field = descriptor.sliced(40, 32);
        if (type == 1) {
            primary = QString::fromLatin1(field.data(), field.size()).trimmed();
        } else if (type == 2) {
            QString joliet;
            for (qsizetype i = 0; i + 1 < field.size(); i += 2)
                joliet += QChar(char16_t((quint8(field[i]) << 8) | quint8(field[i + 1])));
            joliet = joliet.trimmed();
            if (!joliet.isEmpty())
                return joliet;
        }
    }
    return primary;
}

namespace {

// The image libarchive reads: bytes in memory, or an open file read as it is
// needed (a disk expanded into a sparse file is never held whole).
struct IsoSource {
    QByteArrayView bytes;
    // 0 or more chooses the open file; -1 means that `bytes` holds the image.
    int fd = -1;
};

// Checks the image's folders, opens it, and only then makes the stage, so that what is no image
// touches nothing in the folder. Failures before the stage exists return directly; later ones go
// through `refused` or `failed`, which discard it. A return that went past them would skip that
// step and its report.
Expected<bool> extractFrom(const IsoSource& source, const QString& folder, VolumeModes modes, std::uint64_t mostExtracted,
                           IsoFailure* failure)
{
    // Until shown otherwise, a failure is the image's.
    const auto blame = [failure](IsoFailure what) {
        if (failure)
            *failure = what;
    };
    // Set at the start and left alone on success, so `failure` means something only when the call
    // failed. A step where the folder is at fault changes it just before it returns.
    blame(IsoFailure::Image);
    std::optional<IsoFeed> feed; // made before the reader, so it outlives it
    ArchivePtr reader(archive_read_new());
    archive_read_support_format_iso9660(reader.get());
    if (source.fd >= 0) {
        struct stat file {};
        // The size bounds every later read. The reads themselves use pread and do not depend on
        // the position, but the seek turns away a descriptor that cannot be read at any place,
        // such as a pipe.
        if (::fstat(source.fd, &file) != 0 || ::lseek(source.fd, 0, SEEK_SET) != 0)
            return unexpected(QStringLiteral("the ISO image cannot be read: ") + kx::systemErrorText(errno));
        const int fd = source.fd;
        const auto read = [fd](std::uint64_t offset, char* into, std::size_t length) {
            return readAt(fd, offset, into, length);
        };
        if (auto folders = checkIsoFolders(read, std::uint64_t(file.st_size)); !folders)
            return unexpected(folders.error());
        feed.emplace(source.fd, std::uint64_t(file.st_size));
    } else {
        if (auto folders = checkIsoFolders(source.bytes); !folders)
            return unexpected(folders.error());
        feed.emplace(source.bytes);
    }
    if (feed->open(reader.get()) != ARCHIVE_OK)
        return unexpected(QStringLiteral("not an ISO 9660 image: ") + archiveError(reader.get()));
    // Every entry is written strictly beneath a private folder inside the
    // folder, and moved in only when the whole image was accepted.
    auto stage = StagedExtraction::begin(folder, StagedExtraction::Modes::AsStored);
    if (!stage) {
        blame(IsoFailure::Folder);
        return unexpected(stage.error().entry + QStringLiteral(": ") + stage.error().reason);
    }
    // A private folder that cannot be removed is said with the reason.
    const auto refused = [&stage](const QString& reason) {
        // Discards first, so that the message can carry both reasons when the private folder could
        // not be removed either.
        const auto discarded = stage->discard();
        return unexpected(discarded ? reason
                                    : reason + QStringLiteral(" (and %1: %2)").arg(discarded.error().entry, discarded.error().reason));
    };
    // Leaves the blame as it stands: a caller that knows the folder is at fault sets it
    // beforehand, as is done for the commit.
    const auto failed = [&refused](const StagedExtraction::Refusal& refusal) {
        return refused(refusal.entry + QStringLiteral(": ") + refusal.reason);
    };
    std::uint64_t extracted = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            return refused(QStringLiteral("the ISO image cannot be read: ") + archiveError(reader.get()));
        const auto type = archive_entry_filetype(entry);
        // Files, folders and links only: no device nodes, sockets or pipes.
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            continue;
        const char* rawName = archive_entry_pathname(entry);
        const QString name = rawName ? QFile::decodeName(rawName) : QString();
        // The image's root is the folder itself.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("./"))
            continue;
        // Set-id and sticky bits are dropped in both modes. For a read-only volume, a file stored
        // as 0644 becomes 0444 and one stored as 0200 becomes 0400; a folder stored as 0755
        // becomes 0555 and one stored as 0000 becomes 0500.
        const mode_t stored = mode_t(archive_entry_perm(entry)) & 0777;
        // A read-only volume: no write bits; the owner keeps read (and search) rights.
        const mode_t mode = modes == VolumeModes::AsStored ? stored
                                                           : (stored & 0555) | (type == AE_IFDIR ? 0500 : 0400);
        const std::int64_t modified = std::int64_t(archive_entry_mtime(entry));
        // Must come before the tests of the type: a hard link is reported as a regular file too,
        // but its contents belong to the entry it names. Taken as a file, it would be created a
        // second time instead of sharing the first one.
        if (const char* existing = archive_entry_hardlink(entry)) {
            if (auto linked = stage->makeHardLink(name, QFile::decodeName(existing)); !linked)
                return failed(linked.error());
            continue;
        }
        if (type == AE_IFDIR) {
            if (auto made = stage->makeFolder(name, mode, modified); !made)
                return failed(made.error());
            continue;
        }
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (auto made = stage->makeLink(name, target ? QFile::decodeName(target) : QString()); !made)
                return failed(made.error());
            if (auto dated = stage->setModified(name, modified); !dated)
                return failed(dated.error());
            continue;
        }
        // A missing or negative size counts as 0, and such a file may then hold no data: the check
        // on each block below refuses the first byte.
        const std::uint64_t stated =
            archive_entry_size_is_set(entry) ? std::uint64_t(std::max<la_int64_t>(archive_entry_size(entry), 0)) : 0;
        // `extracted` never exceeds `mostExtracted`, so the subtraction cannot wrap. With 100
        // allowed and 60 used, a file of 40 passes and one of 41 is refused, before it is created.
        // Stated sizes are counted, so holes in a file count as well.
        if (stated > mostExtracted - extracted)
            return refused(name + QStringLiteral(": the image's files hold more than the %1 bytes allowed").arg(mostExtracted));
        extracted += stated;
        auto file = stage->createFile(name, mode);
        if (!file)
            return failed(file.error());
        const int fd = (*file)->handle();
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            // Each block comes with its offset in the file, and libarchive may leave out stretches
            // of zeros between blocks. Writing at the offset keeps those as holes.
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF)
                break;
            if (read < ARCHIVE_WARN)
                return refused(name + QStringLiteral(": ") + archiveError(reader.get()));
            // Keeps the data within the size that was counted against the limit. The offset is
            // compared first so that the subtraction cannot wrap: with 100 stated, a block of 10
            // at offset 90 fits and one of 11 is refused.
            if (offset < 0 || std::uint64_t(offset) > stated || size > stated - std::uint64_t(offset))
                return refused(name + QStringLiteral(": the file's data lies past the %1 bytes it states").arg(stated));
            for (size_t done = 0; done < size;) {
                const ssize_t put = ::pwrite(fd, static_cast<const char*>(block) + done, size - done, off_t(offset) + off_t(done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put < 0) {
                    // The image was read well up to here; what failed is writing to the folder's
                    // disk, for example because it is full.
                    blame(IsoFailure::Folder);
                    return refused(name + QStringLiteral(": ") + kx::systemErrorText(errno));
                }
                done += size_t(put);
            }
        }
        // A file that ends in a hole gets no last block, so its length is set here: with 10 bytes
        // stated and data up to byte 6, the last 4 read as zeros. No block was let past the stated
        // size, so no data is cut off.
        if (archive_entry_size_is_set(entry) && ::ftruncate(fd, off_t(archive_entry_size(entry))) != 0) {
            blame(IsoFailure::Folder);
            return refused(name + QStringLiteral(": ") + kx::systemErrorText(errno));
        }
        // Set after the last write and the change of length, since either would move the date to
        // now again, and before the close, while the descriptor is still valid.
        const timespec times[2] = {{time_t(modified), 0}, {time_t(modified), 0}};
        ::futimens(fd, times);
        (*file)->close();
    }
    // An image never replaces what the folder holds.
    if (auto committed = stage->commit(StagedExtraction::Existing::Refuse); !committed) {
        // Everything in the image was accepted by now, so a refused commit is put down to the
        // folder, such as a name it already holds.
        blame(IsoFailure::Folder);
        return failed(committed.error());
    }
    return true;
}

} // namespace

Expected<bool> extractIsoImage(QByteArrayView image, const QString& folder, VolumeModes modes, std::uint64_t mostExtracted,
                               IsoFailure* failure)
{
    return extractFrom(IsoSource{image, -1}, folder, modes, mostExtracted, failure);
}

// The descriptor stays the caller's: it is not closed here, but its position is moved to the
// start.
Expected<bool> extractIsoImage(int fd, const QString& folder, VolumeModes modes, std::uint64_t mostExtracted,
                               IsoFailure* failure)
{
    return extractFrom(IsoSource{{}, fd}, folder, modes, mostExtracted, failure);
}

} // namespace kx::archive
