#include "platform/tools/ditto/ZipArchive.h"

#include "platform/core/CLocale.h"
#include "platform/core/ExtendedAttributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace kx::tools {

namespace {

QString systemError(int error = errno) { return kx::systemErrorText(error); }
QByteArray native(const QString& path) { return QFile::encodeName(path); }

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

struct Made {
    QString path;
    mode_t mode;
    time_t modified;
};

class Extractor {
public:
    Extractor(zip_t* archive, const QString& destination, const std::optional<QByteArray>& quarantine)
        : m_archive(archive), m_destination(destination), m_quarantine(quarantine)
    {
    }

    bool run()
    {
        bool ok = true;
        const zip_int64_t count = zip_get_num_entries(m_archive, 0);
        for (zip_int64_t i = 0; i < count; ++i)
            ok = extract(zip_uint64_t(i)) && ok;
        // Folder modes and times last, deepest first, so read-only folders could be filled.
        for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it) {
            ::chmod(native(it->path).constData(), it->mode);
            const timespec times[2] = {{it->modified, 0}, {it->modified, 0}};
            ::utimensat(AT_FDCWD, native(it->path).constData(), times, 0);
        }
        return ok;
    }

private:
    bool refuse(const QString& name, const QString& reason)
    {
        reportDittoFailure(name, reason);
        return false;
    }

    // Makes the folders of `components` below the destination, refusing links and files on the way.
    bool makeFolders(const QStringList& components, const QString& entryName)
    {
        QString path = m_destination;
        for (const QString& component : components) {
            path += '/' + component;
            struct stat info {};
            if (::lstat(native(path).constData(), &info) == 0) {
                if (S_ISLNK(info.st_mode))
                    return refuse(entryName, QStringLiteral("Refusing to extract through the symbolic link ") + path);
                if (!S_ISDIR(info.st_mode))
                    return refuse(path, systemError(ENOTDIR));
                continue;
            }
            if (::mkdir(native(path).constData(), 0755) != 0)
                return refuse(path, systemError());
        }
        return true;
    }

    void markQuarantine(const QString& path)
    {
        if (m_quarantine)
            xattr::set(path, QStringLiteral("com.apple.quarantine"), *m_quarantine);
    }

    bool extract(zip_uint64_t index)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return refuse(QStringLiteral("entry %1").arg(index), QString::fromUtf8(zip_strerror(m_archive)));
        const QString name = QString::fromUtf8(stat.name);
        if (name.startsWith(QLatin1String("__MACOSX/")))
            return true;
        QStringList components = name.split('/', Qt::SkipEmptyParts);
        if (name.startsWith('/') || components.contains(QStringLiteral("..")))
            return refuse(name, QStringLiteral("Entry would be written outside the destination"));
        components.removeAll(QStringLiteral("."));
        if (components.isEmpty())
            return true;

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(m_archive, index, 0, &system, &attributes);
        mode_t mode = system == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
        mode_t type = mode & S_IFMT;
        if (type == 0)
            type = name.endsWith('/') ? S_IFDIR : S_IFREG;
        mode &= 0777; // no set-id bits from an archive
        const time_t modified = (stat.valid & ZIP_STAT_MTIME) ? stat.mtime : ::time(nullptr);
        const QString path = m_destination + '/' + components.join('/');

        if (type == S_IFDIR) {
            if (!makeFolders(components, name))
                return false;
            m_folders.push_back({path, mode ? mode : 0755, modified});
            markQuarantine(path);
            return true;
        }
        if (!makeFolders(components.mid(0, components.size() - 1), name))
            return false;
        struct stat existing {};
        if (::lstat(native(path).constData(), &existing) == 0) {
            if (S_ISDIR(existing.st_mode))
                return refuse(path, systemError(EISDIR));
            if (::unlink(native(path).constData()) != 0)
                return refuse(path, systemError());
        }
        if (type == S_IFLNK) {
            QByteArray target;
            if (!copyEntry(index, stat, [&](const char* bytes, size_t size) {
                    target.append(bytes, qsizetype(size));
                    return target.size() < PATH_MAX;
                }))
                return refuse(name, QString::fromUtf8(zip_strerror(m_archive)));
            if (::symlink(target.constData(), native(path).constData()) != 0)
                return refuse(path, systemError());
            const timespec times[2] = {{modified, 0}, {modified, 0}};
            ::utimensat(AT_FDCWD, native(path).constData(), times, AT_SYMLINK_NOFOLLOW);
            return true;
        }
        const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return refuse(path, systemError());
        int writeError = 0;
        const bool copied = copyEntry(index, stat, [&](const char* bytes, size_t size) {
            for (size_t done = 0; done < size;) {
                const ssize_t put = ::write(fd, bytes + done, size - done);
                if (put < 0 && errno == EINTR)
                    continue;
                if (put < 0) {
                    writeError = errno;
                    return false;
                }
                done += size_t(put);
            }
            return true;
        });
        const bool moded = copied && ::fchmod(fd, mode ? mode : 0644) == 0;
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ::futimens(fd, times);
        ::close(fd);
        if (!copied) {
            ::unlink(native(path).constData()); // no half-written file is left behind
            return refuse(writeError ? path : name,
                          writeError ? systemError(writeError) : QString::fromUtf8(zip_strerror(m_archive)));
        }
        if (!moded)
            return refuse(path, systemError());
        markQuarantine(path);
        return true;
    }

    // Streams the entry's bytes to `sink`; false when they cannot be read, do not
    // match the size the archive states, or the sink refuses them.
    template <typename Sink>
    bool copyEntry(zip_uint64_t index, const zip_stat_t& stat, Sink&& sink)
    {
        zip_file_t* file = zip_fopen_index(m_archive, index, 0);
        if (!file)
            return false;
        zip_uint64_t total = 0;
        char buffer[1 << 16];
        for (;;) {
            const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
            if (got < 0 || (got > 0 && !sink(buffer, size_t(got)))) {
                zip_fclose(file);
                return false;
            }
            if (got == 0)
                break;
            total += zip_uint64_t(got);
        }
        zip_fclose(file);
        return !(stat.valid & ZIP_STAT_SIZE) || total == stat.size;
    }

    zip_t* m_archive;
    QString m_destination;
    std::optional<QByteArray> m_quarantine;
    std::vector<Made> m_folders;
};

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
    int error = 0;
    zip_t* archive = zip_open(native(archivePath).constData(), ZIP_RDONLY, &error);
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
    const bool ok = Extractor(archive, QDir(destination).absolutePath(), quarantine).run();
    zip_discard(archive);
    return ok;
}

} // namespace kx::tools
