#include "platform/tools/archive/PackagePayload.h"

#include <QFile>
#include <QList>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <memory>
#include <utility>

namespace kx::archive {

namespace {

struct ReadDeleter {
    void operator()(struct archive* a) const { archive_read_free(a); }
};

Unexpected<PayloadRefusal> refuse(const QString& entry, const QString& reason)
{
    return Unexpected<PayloadRefusal>(PayloadRefusal{entry, reason});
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

// The entry's bytes into `file`, block by block at their offsets (holes stay holes).
QString copyData(struct archive* reader, QFile& file, la_int64_t size)
{
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    while (true) {
        const int read = archive_read_data_block(reader, &block, &length, &offset);
        if (read == ARCHIVE_EOF)
            break;
        if (read != ARCHIVE_OK && read != ARCHIVE_WARN)
            return QStringLiteral("the payload is damaged: %1").arg(QString::fromUtf8(archive_error_string(reader)));
        if (!file.seek(offset) || file.write(static_cast<const char*>(block), qint64(length)) != qint64(length))
            return file.errorString();
    }
    if (size > file.size() && !file.resize(size))
        return file.errorString();
    if (!file.flush())
        return file.errorString();
    return {};
}

} // namespace

Expected<QStringList, PayloadRefusal> unpackPayload(QByteArrayView payload, BeneathRoot& folder, const PayloadRules& rules)
{
    std::unique_ptr<struct archive, ReadDeleter> reader(archive_read_new());
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_cpio(reader.get());
    if (archive_read_open_memory(reader.get(), payload.data(), size_t(payload.size())) != ARCHIVE_OK)
        return refuse({}, QStringLiteral("the payload cannot be read: %1").arg(QString::fromUtf8(archive_error_string(reader.get()))));
    QStringList top;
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
        const QString name = tidied(path);
        const bool hardLink = !entry.hardLinkTarget.isEmpty();
        if (!hardLink && entry.type != AE_IFREG && entry.type != AE_IFDIR && entry.type != AE_IFLNK)
            continue;
        const mode_t mode = archive_entry_perm(header);
        // The primitive's reasons begin with the name it was given; the
        // refusal names the entry as the payload does.
        const auto failed = [&path, &name](const QString& reason) {
            const QString given = name + QStringLiteral(": ");
            return refuse(path, path + QStringLiteral(": ") + (reason.startsWith(given) ? reason.mid(given.size()) : reason));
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
            if (archive_entry_size(header) > 0) {
                auto file = folder.openFile(name);
                if (!file)
                    return failed(file.error());
                if (!(*file)->resize(0))
                    return failed((*file)->errorString());
                if (const QString copied = copyData(reader.get(), **file, archive_entry_size(header)); !copied.isEmpty())
                    return failed(copied);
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
            if (const QString copied = copyData(reader.get(), **file, archive_entry_size(header)); !copied.isEmpty())
                return failed(copied);
        }
        if (rules.keepDates && archive_entry_mtime_is_set(header))
            dates.append({name, std::int64_t(archive_entry_mtime(header))});
        const QString first = name.section(u'/', 0, 0);
        if (!seen.contains(first)) {
            seen.insert(first);
            top.append(first);
        }
    }
    // Last entries first, so a folder's date outlives the writing of its contents.
    for (auto it = dates.crbegin(); it != dates.crend(); ++it)
        folder.setModified(it->first, it->second);
    return top;
}

} // namespace kx::archive
