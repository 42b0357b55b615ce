#include "app/progress/jobs/ZipArchive.h"

#include <QFile>
#include <QStringList>

#include <deque>

#include <zip.h>

const char* const ZipArchive::kNoApplication = "No valid macOS apps found in the zip file";

namespace {

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Entries that would lead out of a folder they are unpacked into, and the
// resource fork copies beside the real files.
bool isRefused(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(QStringLiteral("__MACOSX/")))
        return true;
    for (const QStringView part : QStringView(name).split(u'/'))
        if (part == u"..")
            return true;
    return false;
}

} // namespace

const ZipArchive::Item* ZipArchive::Item::child(const QString& childName) const
{
    for (const auto& item : children)
        if (item->name == childName)
            return item.get();
    return nullptr;
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        zip_discard(m_zip);
}

kx::Expected<std::unique_ptr<ZipArchive>> ZipArchive::open(const QString& path)
{
    int code = 0;
    zip_t* opened = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!opened)
        return kx::unexpected(zipErrorText(code));
    std::unique_ptr<ZipArchive> archive(new ZipArchive());
    archive->m_zip = opened;
    const zip_int64_t entries = zip_get_num_entries(opened, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* raw = zip_get_name(opened, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw)
            continue;
        const QString name = QString::fromUtf8(raw);
        if (!isRefused(name))
            archive->add(name, i);
    }
    return archive;
}

namespace {

// Every file entry's name as stored, folders and resource fork copies aside.
kx::Expected<QStringList> fileEntries(const QString& path)
{
    int code = 0;
    zip_t* opened = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!opened)
        return kx::unexpected(zipErrorText(code));
    QStringList names;
    const zip_int64_t entries = zip_get_num_entries(opened, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* raw = zip_get_name(opened, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!name.endsWith(u'/') && !name.startsWith(QStringLiteral("__MACOSX/")))
            names.append(name);
    }
    zip_discard(opened);
    return names;
}

} // namespace

QString ZipArchive::entryLost(const QString& old, const QString& made)
{
    const auto before = fileEntries(old);
    if (!before)
        return QStringLiteral("The archive could not be read: ") + before.error();
    const auto after = fileEntries(made);
    if (!after)
        return QStringLiteral("The new archive could not be read: ") + after.error();
    QStringList lost;
    for (const QString& name : *before)
        if (!after->contains(name))
            lost.append(u'"' + name + u'"');
    if (lost.isEmpty())
        return {};
    return QStringLiteral("The new archive would not hold %1 of the archive (%2), so the archive stays as it was.")
        .arg(lost.size() == 1 ? QStringLiteral("an entry") : QString::number(lost.size()) + QStringLiteral(" entries"),
             lost.mid(0, 5).join(QStringLiteral(", ")) + (lost.size() > 5 ? QStringLiteral(", …") : QString()));
}

void ZipArchive::add(const QString& rawPath, qint64 index)
{
    m_index.emplace(rawPath, index);
    Item* at = &m_root;
    const QStringList parts = rawPath.split(u'/', Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path = path.isEmpty() ? part : path + u'/' + part;
        Item* next = const_cast<Item*>(at->child(part));
        if (!next) {
            auto made = std::make_unique<Item>();
            made->name = part;
            made->rawPath = path;
            next = made.get();
            at->children.push_back(std::move(made));
        }
        at = next;
    }
    // A file entry's own path is the stored one (a folder entry ends in "/").
    if (!rawPath.endsWith(u'/'))
        at->rawPath = rawPath;
}

bool ZipArchive::contains(const QString& rawPath) const
{
    return m_index.count(rawPath) != 0;
}

bool ZipArchive::isRegularFile(const QString& rawPath) const
{
    const auto found = m_index.find(rawPath);
    if (found == m_index.end() || rawPath.endsWith(u'/'))
        return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(m_zip, zip_uint64_t(found->second), 0, &system, &attributes) != 0)
        return false;
    if (system == ZIP_OPSYS_UNIX) {
        // No type bits at all is what some writers store for a plain file.
        const zip_uint32_t type = (attributes >> 16) & 0170000u;
        return type == 0 || type == 0100000u;
    }
    // The MS-DOS attributes' folder bit.
    return (attributes & 0x10u) == 0;
}

qint64 ZipArchive::entrySize(const QString& rawPath) const
{
    const auto found = m_index.find(rawPath);
    if (found == m_index.end())
        return -1;
    zip_stat_t status;
    zip_stat_init(&status);
    if (zip_stat_index(m_zip, zip_uint64_t(found->second), 0, &status) != 0 || !(status.valid & ZIP_STAT_SIZE))
        return -1;
    return qint64(status.size);
}

kx::Expected<QByteArray> ZipArchive::extract(const QString& rawPath, qint64 limit) const
{
    const auto found = m_index.find(rawPath);
    if (found == m_index.end())
        return kx::unexpected(QStringLiteral("No such entry: ") + rawPath);
    const qint64 size = entrySize(rawPath);
    if (size > limit)
        return kx::unexpected(QStringLiteral("The entry is larger than %1 bytes").arg(limit));
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(found->second), 0);
    if (!file)
        return kx::unexpected(QString::fromUtf8(zip_strerror(m_zip)));
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const zip_int64_t read = zip_fread(file, buffer, sizeof buffer);
        if (read < 0) {
            const QString reason = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            return kx::unexpected(reason);
        }
        if (read == 0)
            break;
        // The stated size may lie: what is read counts.
        if (bytes.size() + read > limit) {
            zip_fclose(file);
            return kx::unexpected(QStringLiteral("The entry is larger than %1 bytes").arg(limit));
        }
        bytes.append(buffer, qsizetype(read));
    }
    zip_fclose(file);
    return bytes;
}

QString ZipArchive::mainBundleInfoPlistPath(const ZipArchive& archive, QString& error)
{
    std::deque<const Item*> queue;
    std::vector<const Item*> found;
    for (const auto& child : archive.root().children)
        if (child->hasChildren())
            queue.push_back(child.get());
    // Breadth first: the application nearest the top wins.
    while (!queue.empty()) {
        const Item* item = queue.front();
        queue.pop_front();
        if (item->name.contains(u'.')) {
            if (item->name.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive))
                if (const Item* contents = item->child(QStringLiteral("Contents")))
                    if (const Item* plist = contents->child(QStringLiteral("Info.plist")))
                        if (!plist->hasChildren() && archive.isRegularFile(plist->rawPath))
                            found.push_back(plist);
            continue;
        }
        for (const auto& child : item->children)
            if (child->hasChildren())
                queue.push_back(child.get());
    }
    if (found.empty()) {
        error = QString::fromUtf8(kNoApplication);
        return {};
    }
    return found.front()->rawPath;
}
