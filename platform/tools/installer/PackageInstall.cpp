#include "platform/tools/installer/PackageInstall.h"

#include "platform/tools/archive/ProductArchiveReader.h"
#include "platform/tools/archive/Xar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace kx::tools::installer {

namespace {

struct ReadDeleter {
    void operator()(struct archive* a) const { archive_read_free(a); }
};

// Cleans a path in macOS terms; false when it climbs above "/".
bool cleanBelowRoot(const QString& path, QString& cleaned)
{
    QStringList parts;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty())
                return false;
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    cleaned = QLatin1Char('/') + parts.join(u'/');
    return true;
}

QString distributionTitle(const archive::XarArchive& xar)
{
    const archive::XarEntry* entry = xar.find(QStringLiteral("Distribution"));
    if (!entry)
        return {};
    const auto text = xar.data(*entry);
    if (!text)
        return {};
    QXmlStreamReader xml(*text);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("title"))
            return xml.readElementText().trimmed();
    }
    return {};
}

// One component, extracted below `staging` as the payload's paths say.
Expected<void> extract(const QByteArray& payload, const QString& installLocation, const QString& staging)
{
    std::unique_ptr<struct archive, ReadDeleter> reader(archive_read_new());
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_cpio(reader.get());
    if (archive_read_open_memory(reader.get(), payload.constData(), size_t(payload.size())) != ARCHIVE_OK)
        return unexpected(QStringLiteral("the payload cannot be read: %1").arg(QString::fromUtf8(archive_error_string(reader.get()))));
    archive_entry* entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return unexpected(QStringLiteral("the payload is damaged: %1").arg(QString::fromUtf8(archive_error_string(reader.get()))));
        const QString path = QString::fromUtf8(archive_entry_pathname(entry));
        const mode_t type = archive_entry_filetype(entry);
        const char* link = archive_entry_symlink(entry);
        if (archive_entry_hardlink(entry))
            return unexpected(QStringLiteral("%1: hard links are not installed").arg(path));
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            return unexpected(QStringLiteral("%1: only files, folders and symbolic links are installed").arg(path));
        const QString refusal = refusalOf(installLocation, path, type == AE_IFLNK ? QString::fromUtf8(link ? link : "") : QString());
        if (!refusal.isEmpty())
            return unexpected(refusal);
        QString relative;
        cleanBelowRoot(path, relative);
        if (relative == QLatin1String("/"))
            continue;
        const QString target = staging + relative;
        // Set-id bits never reach the disk.
        const mode_t mode = archive_entry_perm(entry) & 01777;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return unexpected(QStringLiteral("%1: its folder cannot be made").arg(path));
        const QByteArray native = QFile::encodeName(target);
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(target) || ::chmod(native.constData(), mode | 0700) != 0)
                return unexpected(QStringLiteral("%1: the folder cannot be made").arg(path));
            continue;
        }
        QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink())
            return unexpected(QStringLiteral("%1: the payload holds it twice").arg(path));
        if (type == AE_IFLNK) {
            if (::symlink(link, native.constData()) != 0)
                return unexpected(QStringLiteral("%1: the link cannot be made").arg(path));
            continue;
        }
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            return unexpected(QStringLiteral("%1: %2").arg(path, out.errorString()));
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while (true) {
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF)
                break;
            if (read != ARCHIVE_OK)
                return unexpected(QStringLiteral("%1: the payload is damaged").arg(path));
            if (!out.seek(offset) || out.write(static_cast<const char*>(block), qint64(size)) != qint64(size))
                return unexpected(QStringLiteral("%1: %2").arg(path, out.errorString()));
        }
        out.close();
        if (::chmod(native.constData(), mode) != 0)
            return unexpected(QStringLiteral("%1: its permissions cannot be set").arg(path));
    }
    return {};
}

struct Move {
    QString from;
    QString to;
    QString aside; // the replaced item, kept until the end
};

bool renamePath(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QString refusalOf(const QString& installLocation, const QString& entryPath, const QString& linkTarget)
{
    if (entryPath.startsWith(u'/'))
        return QStringLiteral("%1: an absolute path in the payload").arg(entryPath);
    if (entryPath.split(u'/').contains(QStringLiteral("..")))
        return QStringLiteral("%1: a path that climbs out of the install location").arg(entryPath);
    if (linkTarget.isEmpty())
        return {};
    if (linkTarget.startsWith(u'/'))
        return QStringLiteral("%1: a link to the absolute path %2").arg(entryPath, linkTarget);
    QString cleaned;
    const QString folder = QFileInfo(installLocation + QLatin1Char('/') + entryPath).path();
    if (!cleanBelowRoot(folder + QLatin1Char('/') + linkTarget, cleaned))
        return QStringLiteral("%1: a link that leaves the volume (%2)").arg(entryPath, linkTarget);
    return {};
}

Expected<Installed> installPackage(const QString& packagePath, const QString& targetFolder)
{
    QFile file(packagePath);
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(QStringLiteral("The package %1 cannot be opened.").arg(packagePath));
    const QByteArray bytes = file.readAll();
    const auto xar = archive::XarArchive::read(QByteArrayView(bytes));
    if (!xar)
        return unexpected(QStringLiteral("The package is damaged: %1").arg(xar.error()));
    const auto components = archive::componentPackages(*xar);
    if (!components)
        return unexpected(QStringLiteral("The package is damaged: %1").arg(components.error()));
    const QFileInfo target(targetFolder);
    if (!target.isDir())
        return unexpected(QStringLiteral("The target volume %1 does not exist.").arg(targetFolder));

    // Staged on the target volume, so that the final renames stay on it.
    QTemporaryDir staging(QDir(targetFolder).filePath(QStringLiteral(".kx-installer-XXXXXX")));
    if (!staging.isValid())
        return unexpected(QStringLiteral("The installer cannot write to %1.").arg(targetFolder));
    QList<Move> moves;
    int index = 0;
    for (const QString& component : *components) {
        const auto info = archive::componentFile(*xar, component, QStringLiteral("PackageInfo"));
        if (!info)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(info.error()));
        const auto facts = archive::readPackageInfo(*info);
        if (!facts)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(facts.error()));
        QString location;
        if (!facts->installLocation.startsWith(u'/') || !cleanBelowRoot(facts->installLocation, location))
            return unexpected(QStringLiteral("The install location %1 leaves the target volume.").arg(facts->installLocation));
        const auto payload = archive::componentFile(*xar, component, QStringLiteral("Payload"));
        if (!payload)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(payload.error()));
        const QString stage = staging.path() + QStringLiteral("/c") + QString::number(index++);
        if (!QDir().mkpath(stage))
            return unexpected(QStringLiteral("The installer cannot write to %1.").arg(targetFolder));
        if (const auto extracted = extract(*payload, location, stage); !extracted)
            return unexpected(QStringLiteral("The package is damaged: %1").arg(extracted.error()));
        const QString destination = QDir::cleanPath(targetFolder + location);
        for (const QString& name : QDir(stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            moves.append({stage + QLatin1Char('/') + name, destination + QLatin1Char('/') + name, {}});
    }

    // Every payload is in place on the volume: now the renames.
    int done = 0;
    const auto rollBack = [&] {
        for (int i = done - 1; i >= 0; --i) {
            renamePath(moves[i].to, moves[i].from);
            if (!moves[i].aside.isEmpty())
                renamePath(moves[i].aside, moves[i].to);
        }
    };
    for (Move& move : moves) {
        QDir().mkpath(QFileInfo(move.to).absolutePath());
        const QFileInfo existing(move.to);
        if (existing.exists() || existing.isSymLink()) {
            move.aside = staging.path() + QStringLiteral("/replaced-") + QString::number(done);
            if (!renamePath(move.to, move.aside)) {
                move.aside.clear();
                rollBack();
                return unexpected(QStringLiteral("%1 cannot be replaced.").arg(move.to));
            }
        }
        if (!renamePath(move.from, move.to)) {
            if (!move.aside.isEmpty())
                renamePath(move.aside, move.to);
            rollBack();
            return unexpected(QStringLiteral("%1 cannot be written.").arg(move.to));
        }
        ++done;
    }
    Installed installed;
    installed.title = distributionTitle(*xar);
    if (installed.title.isEmpty())
        installed.title = QFileInfo(packagePath).completeBaseName();
    installed.components = int(components->size());
    return installed;
}

} // namespace kx::tools::installer
