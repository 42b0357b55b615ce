#include "platform/tools/archive/PackagePayload.h"

#include "platform/core/CLocale.h"
#include "platform/core/WriteFully.h"

#include <QFile>
#include <QList>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace kx::archive {

namespace {

struct ReadDeleter {
    void operator()(struct archive* a) const { archive_read_free(a); }
};

Unexpected<PayloadRefusal> refuse(const QString& entry, const QString& reason, bool writeFailed = false)
{
    return Unexpected<PayloadRefusal>(PayloadRefusal{entry, reason, writeFailed});
}

QString text(const char* utf8, const char* raw)
{
    if (utf8)
        return QString::fromUtf8(utf8);
    return raw ? QFile::decodeName(raw) : QString();
}

// The name without its "." components and trailing slashes; empty for the
// payload's top itself.
QString tidied(const QString& path)
{
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return (path.startsWith(u'/') ? QStringLiteral("/") : QString()) + parts.join(u'/');
}

struct Copied {
    QString failure;
    bool writeFailed = false;   // the folder could not take the bytes
};

// The entry's bytes into `file`, block by block at their offsets (holes stay
// holes). Writes go straight to the descriptor, so a failure names its cause
// ("No space left on device"), which a buffered write loses.

Copied copyData(struct archive* reader, QFile& file, la_int64_t size)
{
    const int fd = file.handle();
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    while (true) {
        const int read = archive_read_data_block(reader, &block, &length, &offset);
        if (read == ARCHIVE_EOF)
            break;
        if (read != ARCHIVE_OK && read != ARCHIVE_WARN)
            return {QStringLiteral("the payload is damaged: %1").arg(QString::fromUtf8(archive_error_string(reader)))};
        // The reader never hands out more than the size the entry states.
        if (offset < 0 || offset > size || la_int64_t(length) > size - offset)
            return {QStringLiteral("the entry expands past the %1 bytes it states").arg(size)};
        const QByteArrayView bytes(static_cast<const char*>(block), qsizetype(length));
        if (const int error = writeFullyAt(fd, bytes, off_t(offset)))
            return {systemErrorText(error), true};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || (size > status.st_size && ::ftruncate(fd, off_t(size)) != 0))
        return {systemErrorText(errno), true};
    return {};
}

// Why taking `bytes` more would go past the limit, or empty.
QString pastLimit(const PayloadLimit& limit, std::uint64_t written, la_int64_t bytes)
{
    if (bytes <= 0 || std::uint64_t(bytes) <= limit.bytes - std::min(written, limit.bytes))
        return {};
    return limit.stated ? QStringLiteral("the payload expands past the %1 bytes its package states").arg(limit.bytes)
                        : QStringLiteral("the payload expands past the %1 bytes a package that states no size may install")
                              .arg(limit.bytes);
}

// libarchive's reader of the pieces: a piece that cannot be read ends the
// reading with its reason as libarchive's error.
la_ssize_t readPiece(struct archive* reader, void* client, const void** buffer)
{
    const auto& pieces = *static_cast<const PayloadPieces*>(client);
    const Expected<QByteArrayView> piece = pieces();
    if (!piece) {
        archive_set_error(reader, EIO, "%s", piece.error().toUtf8().constData());
        return -1;
    }
    *buffer = piece->data();
    return la_ssize_t(piece->size());
}

} // namespace

Expected<UnpackedPayload, PayloadRefusal> unpackPayload(QByteArrayView payload, BeneathRoot& folder, const PayloadRules& rules)
{
    bool given = false;
    return unpackPayload(
        [payload, &given]() -> Expected<QByteArrayView> {
            if (given)
                return QByteArrayView();
            given = true;
            return payload;
        },
        folder, rules);
}

Expected<UnpackedPayload, PayloadRefusal> unpackPayload(const PayloadPieces& pieces, BeneathRoot& folder, const PayloadRules& rules)
{
    std::unique_ptr<struct archive, ReadDeleter> reader(archive_read_new());
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_cpio(reader.get());
    if (archive_read_open(reader.get(), const_cast<PayloadPieces*>(&pieces), nullptr, readPiece, nullptr) != ARCHIVE_OK)
        return refuse({}, QStringLiteral("the payload cannot be read: %1").arg(QString::fromUtf8(archive_error_string(reader.get()))));
    UnpackedPayload unpacked;
    std::uint64_t entries = 0;
    QSet<QString> seen;
    QList<std::pair<QString, std::int64_t>> dates;
    archive_entry* header = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader.get(), &header);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return refuse({}, QStringLiteral("the payload is damaged: %1").arg(QString::fromUtf8(archive_error_string(reader.get()))));
        PayloadEntry entry;
        entry.path = text(archive_entry_pathname_utf8(header), archive_entry_pathname(header));
        entry.type = archive_entry_filetype(header);
        if (entry.type == AE_IFLNK)
            entry.linkTarget = text(archive_entry_symlink_utf8(header), archive_entry_symlink(header));
        entry.hardLinkTarget = text(archive_entry_hardlink_utf8(header), archive_entry_hardlink(header));
        const QString& path = entry.path;
        if (rules.refusal) {
            if (const QString refusal = rules.refusal(entry); !refusal.isEmpty())
                return refuse(path, refusal);
        }
        if (const QString refusal = BeneathRoot::refusalOf(path); !refusal.isEmpty()) {
            // The payload's top is the folder itself.
            if (!path.startsWith(u'/') && tidied(path).isEmpty())
                continue;
            return refuse(path, refusal);
        }
        // Nothing of an entry past the limit is written, not even its name.
        if (rules.limit.entries && ++entries > *rules.limit.entries)
            return refuse(path, QStringLiteral("%1: the payload holds more than the %2 entries its package states")
                                    .arg(path).arg(*rules.limit.entries));
        const la_int64_t stated = archive_entry_size(header);
        if (const QString past = pastLimit(rules.limit, unpacked.bytes, stated); !past.isEmpty())
            return refuse(path, path + QStringLiteral(": ") + past);
        const QString name = tidied(path);
        const bool hardLink = !entry.hardLinkTarget.isEmpty();
        if (!hardLink && entry.type != AE_IFREG && entry.type != AE_IFDIR && entry.type != AE_IFLNK)
            continue;
        const mode_t mode = archive_entry_perm(header);
        if (stated > 0 && (entry.type == AE_IFREG || hardLink))
            unpacked.bytes += std::uint64_t(stated);
        // The primitive's reasons begin with the name it was given; the
        // refusal names the entry as the payload does.
        const auto failed = [&path, &name](const QString& reason, bool writeFailed = false) {
            const QString given = name + QStringLiteral(": ");
            return refuse(path, path + QStringLiteral(": ") + (reason.startsWith(given) ? reason.mid(given.size()) : reason),
                          writeFailed);
        };
        if (entry.type != AE_IFDIR && rules.replaceExisting) {
            const BeneathRoot::Kind kind = folder.kindOf(name);
            if (kind != BeneathRoot::Kind::None && kind != BeneathRoot::Kind::Folder) {
                if (auto removed = folder.removeAll(name); !removed)
                    return failed(removed.error());
            }
        }
        if (hardLink) {
            if (auto linked = folder.makeHardLink(name, entry.hardLinkTarget); !linked)
                return failed(linked.error());
            // The bytes of a hard-linked file may come with its last name; they
            // are the file's whole bytes, not written over the earlier ones.
            if (stated > 0) {
                auto file = folder.openFile(name);
                if (!file)
                    return failed(file.error());
                if (::ftruncate((*file)->handle(), 0) != 0)
                    return failed(systemErrorText(errno), true);
                if (const Copied copied = copyData(reader.get(), **file, stated); !copied.failure.isEmpty())
                    return failed(copied.failure, copied.writeFailed);
            }
        } else if (entry.type == AE_IFDIR) {
            if (auto made = folder.makeFolder(name, mode | 0700); !made)
                return failed(made.error());
        } else if (entry.type == AE_IFLNK) {
            if (auto made = folder.makeLink(name, entry.linkTarget); !made)
                return failed(made.error());
        } else {
            auto file = folder.createFile(name, mode);
            if (!file)
                return failed(file.error());
            if (const Copied copied = copyData(reader.get(), **file, stated); !copied.failure.isEmpty())
                return failed(copied.failure, copied.writeFailed);
        }
        if (rules.keepDates && archive_entry_mtime_is_set(header))
            dates.append({name, std::int64_t(archive_entry_mtime(header))});
        const QString first = name.section(u'/', 0, 0);
        if (!seen.contains(first)) {
            seen.insert(first);
            unpacked.top.append(first);
        }
    }
    // Last entries first, so a folder's date outlives the writing of its contents.
    for (auto it = dates.crbegin(); it != dates.crend(); ++it)
        folder.setModified(it->first, it->second);
    return unpacked;
}

} // namespace kx::archive
