#include "platform/tools/ditto/ZipArchive.h"

#include "platform/core/ByPath.h"
#include "platform/core/CLocale.h"
#include "platform/core/WriteFully.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/tools/archive/StagedExtraction.h"
#include "platform/tools/ditto/ZipLayout.h"
#include "platform/tools/ditto/ZipZeroedSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <list>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace kx::tools {

namespace {

using archive::StagedExtraction;

QString systemError(int error = errno) { return kx::systemErrorText(error); }
QByteArray native(const QString& path) { return QFile::encodeName(path); }

// MS-DOS writers mark a folder by this attribute, its name without a slash.
constexpr zip_uint32_t kDosFolder = 0x10;

// Why an entry stored with a method the zip library cannot expand is
// refused, naming the methods other writers use.
QString unsupportedMethod(zip_uint16_t method)
{
    static const QHash<zip_uint16_t, const char*> names = {
        {1, "Shrink"}, {6, "Implode"}, {9, "Deflate64"}, {12, "BZIP2"}, {14, "LZMA"},
        {93, "Zstandard"}, {95, "XZ"}, {98, "PPMd"},
    };
    const char* name = names.value(method);
    return name ? QStringLiteral("method %1 (%2) is not supported").arg(method).arg(QLatin1String(name))
                : QStringLiteral("method %1 is not supported").arg(method);
}

// Walks the tree by paths relative to the source's folder (each system call
// then resolves a short path, which on layered file systems costs a third of
// the time of zipping a large bundle), and names items in messages by the
// path the caller gave.
class ZipWriter {
public:
    ZipWriter(zip_t* archive, const QString& walkedRoot, const QString& shownRoot)
        : m_archive(archive), m_walkedRoot(walkedRoot), m_shownRoot(shownRoot) {}

    bool add(const QString& path, const QString& name)
    {
        struct stat info {};
        if (::lstat(native(path).constData(), &info) != 0) {
            reportDittoFailure(shown(path), systemError());
            return false;
        }
        zip_int64_t index = -1;
        const QByteArray entry = name.toUtf8();
        if (S_ISDIR(info.st_mode)) {
            if (!name.isEmpty()) {
                index = zip_dir_add(m_archive, entry.constData(), ZIP_FL_ENC_UTF_8);
                if (index < 0 || !describe(index, info))
                    return failed(path);
            }
            QStringList children = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                        | QDir::System, QDir::Name);
            for (const QString& child : children) {
                if (!add(path + '/' + child, name.isEmpty() ? child : name + '/' + child))
                    return false;
            }
            return true;
        }
        zip_source_t* data = nullptr;
        if (S_ISLNK(info.st_mode)) {
            QByteArray& target = m_linkTargets.emplace_back(PATH_MAX, '\0');
            const ssize_t length = ::readlink(native(path).constData(), target.data(), size_t(target.size()));
            if (length < 0) {
                reportDittoFailure(shown(path), systemError());
                return false;
            }
            target.truncate(length);
            data = zip_source_buffer(m_archive, target.constData(), zip_uint64_t(target.size()), 0);
        } else if (S_ISREG(info.st_mode)) {
            if (::access(native(path).constData(), R_OK) != 0) {
                reportDittoFailure(shown(path), systemError());
                return false;
            }
            data = zip_source_file(m_archive, native(path).constData(), 0, -1);
        } else {
            return true; // sockets, devices and pipes have no place in an archive
        }
        if (!data)
            return failed(path);
        index = zip_file_add(m_archive, entry.constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(data);
            return failed(path);
        }
        if (S_ISLNK(info.st_mode))
            zip_set_file_compression(m_archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        else // zlib's usual level, as ditto and zip use; libzip would otherwise take the slowest, 9
            zip_set_file_compression(m_archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
        return describe(index, info) || failed(path);
    }

private:
    bool describe(zip_int64_t index, const struct stat& info)
    {
        const auto entry = zip_uint64_t(index);
        return zip_file_set_external_attributes(m_archive, entry, 0, ZIP_OPSYS_UNIX, zip_uint32_t(info.st_mode) << 16) == 0
            && zip_file_set_mtime(m_archive, entry, info.st_mtim.tv_sec, 0) == 0;
    }

    bool failed(const QString& path)
    {
        reportDittoFailure(shown(path), QString::fromUtf8(zip_strerror(m_archive)));
        return false;
    }

    QString shown(const QString& path) const { return m_shownRoot + path.mid(m_walkedRoot.size()); }

    zip_t* m_archive;
    QString m_walkedRoot;
    QString m_shownRoot;
    std::list<QByteArray> m_linkTargets; // libzip reads them when the archive is written
};

// Writes every entry through a staged extraction: nothing reaches the
// destination unless the whole archive was accepted.
class Extractor {
public:
    Extractor(zip_t* archive, StagedExtraction& stage, const std::optional<QByteArray>& quarantine,
              const volatile std::sig_atomic_t* interrupted)
        : m_archive(archive), m_stage(stage), m_quarantine(quarantine), m_interrupted(interrupted)
    {
    }

    // Why the bytes the entries state, all together, are more than `most`
    // (in the words of the disk image limit); nothing when they are not.
    std::optional<QString> exceeds(std::uint64_t most) const
    {
        const zip_int64_t count = zip_get_num_entries(m_archive, 0);
        std::uint64_t total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(m_archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
                continue; // refused with its reason when it is extracted
            total = stat.size > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                                 : total + stat.size;
        }
        if (total <= most)
            return std::nullopt;
        return QStringLiteral("the archive's %1 bytes are more than the %2 allowed").arg(total).arg(most);
    }

    // Stops at the first entry refused, which it names.
    bool run()
    {
        const zip_int64_t count = zip_get_num_entries(m_archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            if (interrupted() || !extract(zip_uint64_t(i)))
                return false;
        }
        return !interrupted();
    }

    bool interrupted() const { return m_interrupted && *m_interrupted != 0; }

    // Names to take instead of the zip library's, by entry index.
    void takeNames(QHash<std::uint64_t, QString> names) { m_names = std::move(names); }

private:
    bool refuse(const QString& name, const QString& reason)
    {
        reportDittoFailure(name, reason);
        return false;
    }

    bool refuse(const StagedExtraction::Refusal& refusal) { return refuse(refusal.entry, refusal.reason); }

    void markQuarantine(const QString& name)
    {
        if (!m_quarantine)
            return;
        KX_BY_PATH("the stand-in tool marks the entry it extracted into its own staging folder")
        xattr::set(m_stage.stagedPath(name), QStringLiteral("com.apple.quarantine"), *m_quarantine,
                   xattr::WriteMode::Any, xattr::Links::NoFollow);
        KX_BY_PATH_END
    }

    bool extract(zip_uint64_t index)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return refuse(QStringLiteral("entry %1").arg(index), QString::fromUtf8(zip_strerror(m_archive)));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(m_archive, index, 0, &system, &attributes);
        QString name = m_names.value(index, QString::fromUtf8(stat.name));
        // MS-DOS and Windows writers separate folders with backslashes, as
        // unzip reads them; the name is checked as any other below.
        if (system == ZIP_OPSYS_DOS)
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (name.startsWith(QLatin1String("__MACOSX/")))
            return true;
        // "./" and the like name the destination itself.
        QStringList components = name.split('/', Qt::SkipEmptyParts);
        components.removeAll(QStringLiteral("."));
        if (components.isEmpty() && !name.startsWith('/'))
            return true;

        // A Unix entry states its mode, 0000 too; others take the usual ones.
        const bool stated = system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0;
        mode_t mode = stated ? mode_t(attributes >> 16) : 0;
        mode_t type = mode & S_IFMT;
        if (type == 0)
            type = name.endsWith('/') || (system == ZIP_OPSYS_DOS && (attributes & kDosFolder)) ? S_IFDIR : S_IFREG;
        mode &= 0777; // no set-id bits from an archive
        const time_t modified = (stat.valid & ZIP_STAT_MTIME) ? stat.mtime : ::time(nullptr);

        if (type == S_IFDIR) {
            if (auto made = m_stage.makeFolder(name, stated ? mode : 0755, modified); !made)
                return refuse(made.error());
            markQuarantine(name);
            return true;
        }
        if (type == S_IFLNK) {
            QByteArray target;
            if (!copyEntry(index, stat, [&](const char* bytes, size_t size) {
                    target.append(bytes, qsizetype(size));
                    return target.size() < PATH_MAX;
                }))
                return refuse(name, m_overrun.isEmpty() ? QString::fromUtf8(zip_strerror(m_archive)) : m_overrun);
            if (auto made = m_stage.makeLink(name, QFile::decodeName(target)); !made)
                return refuse(made.error());
            if (auto dated = m_stage.setModified(name, modified); !dated)
                return refuse(dated.error());
            return true;
        }
        // Pipes, devices and sockets are passed over, as the disk image and
        // package readers do: their bytes would make them plain files.
        if (type != S_IFREG)
            return true;
        // An entry its writer marked as a folder gives way to one a later
        // entry needs; any other file refuses that entry.
        auto file = m_stage.createFile(name, stated ? mode : 0644,
                                       (attributes & kDosFolder) ? StagedExtraction::InTheWay::GivesWay
                                                                 : StagedExtraction::InTheWay::Refuses);
        if (!file)
            return refuse(file.error());
        const int fd = (*file)->handle();
        int writeError = 0;
        const bool copied = copyEntry(index, stat, [&](const char* bytes, size_t size) {
            writeError = writeFully(fd, QByteArrayView(bytes, qsizetype(size)));
            return writeError == 0;
        });
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ::futimens(fd, times);
        (*file)->close();
        // A half-written file goes with the staging folder; an interruption
        // is no fault of the archive's and says nothing.
        if (!copied && interrupted())
            return false;
        if (!copied)
            return refuse(name, writeError           ? systemError(writeError)
                                : !m_overrun.isEmpty() ? m_overrun
                                                       : QString::fromUtf8(zip_strerror(m_archive)));
        markQuarantine(name);
        return true;
    }

    // Streams the entry's bytes to `sink`; false when they cannot be read, do not
    // match the size the archive states, or the sink refuses them. Nothing
    // past the stated size reaches the sink: an entry that expands further
    // (a zip bomb that understates its size) is stopped there. One that ends
    // short of it is refused, however whole its CRC-32 says it is: a size
    // that wrapped past 4 GiB would otherwise deliver less than it states.
    template <typename Sink>
    bool copyEntry(zip_uint64_t index, const zip_stat_t& stat, Sink&& sink)
    {
        m_overrun.clear();
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0)) {
            m_overrun = unsupportedMethod(stat.comp_method);
            return false;
        }
        zip_file_t* file = zip_fopen_index(m_archive, index, 0);
        if (!file)
            return false;
        const bool sized = stat.valid & ZIP_STAT_SIZE;
        zip_uint64_t total = 0;
        char buffer[1 << 16];
        for (;;) {
            if (interrupted()) {
                zip_fclose(file);
                return false;
            }
            const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
            if (got > 0 && sized && zip_uint64_t(got) > stat.size - total) {
                m_overrun = QStringLiteral("the entry expands past the %1 bytes it states").arg(stat.size);
                zip_fclose(file);
                return false;
            }
            if (got < 0) {
                // The reason is the entry's own ("CRC error"), not the archive's.
                m_overrun = QString::fromUtf8(zip_file_strerror(file));
                if (sized)
                    m_overrun = QStringLiteral("%1 after %2 of the %3 bytes the entry states").arg(m_overrun).arg(total).arg(stat.size);
                zip_fclose(file);
                return false;
            }
            if (got > 0 && !sink(buffer, size_t(got))) {
                zip_fclose(file);
                return false;
            }
            if (got == 0)
                break;
            total += zip_uint64_t(got);
        }
        zip_fclose(file);
        if (sized && total != stat.size) {
            m_overrun = QStringLiteral("the entry holds %1 bytes, not the %2 it states").arg(total).arg(stat.size);
            return false;
        }
        return true;
    }

    zip_t* m_archive;
    StagedExtraction& m_stage;
    std::optional<QByteArray> m_quarantine;
    const volatile std::sig_atomic_t* m_interrupted;
    QString m_overrun; // why the last entry's bytes could not be read whole, as it states them
    QHash<std::uint64_t, QString> m_names;
};

// The folders `mkpath` would make for `path`, deepest first.
QStringList missingFolders(const QString& path)
{
    QStringList missing;
    for (QString folder = QDir::cleanPath(QDir(path).absolutePath()); !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
         folder = QFileInfo(folder).path()) {
        missing << folder;
        if (QFileInfo(folder).path() == folder)
            break;
    }
    return missing;
}

} // namespace

bool createZip(const QString& source, const QString& archivePath, const DittoOptions& options)
{
    struct stat info {};
    if (::lstat(native(source).constData(), &info) != 0) {
        reportDittoFailure(source, systemError());
        return false;
    }
    int error = 0;
    // libzip writes the archive when it is closed, after the walk below has
    // moved into the source's folder: it gets the archive's absolute path.
    zip_t* archive = zip_open(native(QFileInfo(archivePath).absoluteFilePath()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        reportDittoFailure(archivePath, QString::fromUtf8(zip_error_strerror(&reason)));
        zip_error_fini(&reason);
        return false;
    }
    const QString name = QFileInfo(QDir::cleanPath(source)).fileName();
    // A folder without --keepParent contributes its contents; a file is always stored under its name.
    const QString root = S_ISDIR(info.st_mode) && !options.keepParent ? QString() : name;
    // Walk from the source's folder when the source has a plain name there.
    const QString parent = QFileInfo(QDir::cleanPath(source)).absolutePath();
    const bool plainName = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
    const QString previous = QDir::currentPath();
    const bool moved = plainName && QDir::setCurrent(parent);
    const QString walked = moved ? name : source;
    ZipWriter writer(archive, walked, source);
    bool ok = writer.add(walked, root);
    if (ok && zip_close(archive) != 0) {
        reportDittoFailure(archivePath, QString::fromUtf8(zip_strerror(archive)));
        ok = false;
    }
    if (!ok)
        zip_discard(archive);
    if (moved)
        QDir::setCurrent(previous);
    return ok;
}

bool extractZip(const QString& archivePath, const QString& destination, const DittoOptions& options)
{
    if (!QFileInfo::exists(archivePath)) {
        reportDittoFailure(archivePath, systemError(ENOENT));
        return false;
    }
    // Bytes before the archive's first entry are passed over, as unzip does:
    // the zip library then reads the archive from where it starts.
    const ZipStart start = zipStart(archivePath);
    if (start.refusal) {
        reportDittoFailure(archivePath, start.refusal->reason);
        return false;
    }
    const std::uint64_t prefix = start.prefix.value_or(0);
    // Extra fields that end in a few bytes making no field are read with
    // those bytes as zeros, which the zip library passes over as padding.
    const QList<ZipSpan> tails = strayExtraTails(archivePath, prefix);
    int error = 0;
    zip_t* archive = nullptr;
    if (prefix == 0 && tails.isEmpty()) {
        archive = zip_open(native(archivePath).constData(), ZIP_RDONLY, &error);
    } else {
        zip_error_t reason;
        zip_error_init(&reason);
        zip_source_t* source = tails.isEmpty() ? zip_source_file_create(native(archivePath).constData(), prefix, -1, &reason)
                                               : zeroedSource(archivePath, prefix, tails, &reason);
        if (source) {
            archive = zip_open_from_source(source, ZIP_RDONLY, &reason);
            if (!archive)
                zip_source_free(source);
        }
        error = zip_error_code_zip(&reason);
        zip_error_fini(&reason);
    }
    if (!archive) {
        if (error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS) {
            writeDittoMessage(QStringLiteral("ditto: Couldn't read PKZip signature\n"));
        } else {
            zip_error_t reason;
            zip_error_init_with_code(&reason, error);
            reportDittoFailure(archivePath, QString::fromUtf8(zip_error_strerror(&reason)));
            zip_error_fini(&reason);
        }
        return false;
    }
    // A refused archive leaves no destination where there was none.
    const QStringList made = missingFolders(destination);
    if (!QDir().mkpath(destination)) {
        reportDittoFailure(destination, systemError());
        zip_discard(archive);
        return false;
    }
    std::optional<QByteArray> quarantine;
    if (options.quarantine) {
        const auto value = xattr::get(archivePath, QStringLiteral("com.apple.quarantine"));
        if (value)
            quarantine = *value;
    }
    bool ok = false;
    {
        auto stage = StagedExtraction::begin(QDir(destination).absolutePath());
        if (!stage) {
            reportDittoFailure(stage.error().entry, stage.error().reason);
        } else {
            Extractor extractor(archive, *stage, quarantine, options.interrupted);
            // Entries that share their bytes would write them more than once.
            QHash<std::uint64_t, QString> names;
            const auto overlap = overlappingZipEntries(archivePath, prefix,
                                                       std::uint64_t(std::max<zip_int64_t>(zip_get_num_entries(archive, 0), 0)), &names);
            extractor.takeNames(std::move(names));
            if (overlap) {
                reportDittoFailure(overlap->entry.isEmpty() ? archivePath : overlap->entry, overlap->reason);
            } else if (const auto tooMuch = extractor.exceeds(options.mostExtracted)) {
                reportDittoFailure(archivePath, *tooMuch);
            } else if (extractor.run()) {
                // Files of the archive replace files of the same name, as ditto does.
                const auto committed = stage->commit(StagedExtraction::Existing::Replace);
                if (!committed)
                    reportDittoFailure(committed.error().entry, committed.error().reason);
                ok = bool(committed);
            }
            // A private folder that stays behind is said, not passed over.
            if (const auto discarded = stage->discard(); !discarded) {
                reportDittoFailure(discarded.error().entry, discarded.error().reason);
                ok = false;
            }
        }
    }
    zip_discard(archive);
    if (!ok) {
        for (const QString& folder : made)
            ::rmdir(native(folder).constData());
    }
    return ok;
}

} // namespace kx::tools
