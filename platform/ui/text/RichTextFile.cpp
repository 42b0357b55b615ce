#include "platform/ui/text/RichTextFile.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/core/CreationMask.h"
#include "platform/core/RegularFileOpen.h"
#include "platform/core/WriteFully.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/HeldMove.h"
#include "platform/ui/text/RtfWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace kx::ui::text {

namespace {

const QString packageText = QStringLiteral("TXT.rtf");

Expected<QByteArray> readWholeFile(const QString& path, qint64 limit)
{
    QFile file;
    if (QString reason; !openRegularFile(path, file, reason))
        return unexpected(QStringLiteral("cannot read \"%1\": %2").arg(path, reason));
    if (file.size() > limit)
        return unexpected(QStringLiteral("\"%1\" is larger than %2 bytes").arg(path).arg(limit));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unexpected(QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString()));
    return bytes;
}

// An attachment is a plain file directly inside the package: a name that
// climbs out or a link that leads elsewhere is no attachment of this package.
QByteArray readAttachment(const QString& package, const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    const QFileInfo info(QDir(package).filePath(name));
    if (info.isSymLink() || !info.isFile())
        return {};
    if (info.size() > RichTextFile::maxAttachmentSize)
        return {};
    QFile file;
    if (QString reason; !openRegularFile(info.filePath(), file, reason))
        return {};
    return file.readAll();
}

// Every byte written as a new file beneath the staging folder, held, or the
// system's reason: a volume that fills up cuts a write short without an
// error of its own, and the next write tells why. The file gets the mode a
// plain new file would.
Expected<void> writeFile(kx::BeneathRoot& folder, const QString& name, const QByteArray& bytes)
{
    const QString shown = QFileInfo(name).fileName();
    auto file = folder.createFile(name, 0666 & ~kx::creationMask());
    if (!file)
        return unexpected(QStringLiteral("cannot write \"%1\": %2").arg(shown, file.error()));
    if (const int error = kx::writeFully((*file)->handle(), bytes))
        return unexpected(QStringLiteral("cannot write \"%1\": %2").arg(shown, kx::systemErrorText(error)));
    return {};
}

// Builds the new item under the destination's name in a fresh staging
// folder on the same volume, then swaps it in beneath the destination's
// folder, held from the start of the save; the old file or package stays
// until then, and a link put on the way is never written through.
Expected<void> replaceWith(const QString& path, const RtfOutput& output, bool package)
{
    const QFileInfo destination(path);
    const QString name = destination.fileName();
    const auto failed = [&](const QString& why) { return unexpected(QStringLiteral("cannot save \"%1\": %2").arg(path, why)); };
    const auto into = kx::system::HeldFolder::open(destination.absolutePath());
    if (!into)
        return failed(into.error());
    const auto staging = kx::system::heldReplacementFolder(*into, name);
    if (!staging)
        return failed(staging.error());
    auto cleanUp = [&] { kx::system::discardBeneath(*staging, name, true); };
    // The new item is made beneath the staging folder, held: an attachment's
    // name reaches nothing outside it.
    auto stagingRoot = kx::BeneathRoot::open(QStringLiteral("/proc/self/fd/%1").arg(staging->descriptor()));
    if (!stagingRoot) {
        cleanUp();
        return failed(stagingRoot.error());
    }
    if (package) {
        if (!stagingRoot->makeFolder(name, 0777 & ~kx::creationMask())) {
            cleanUp();
            return unexpected(QStringLiteral("cannot make the package \"%1\"").arg(QDir(staging->path()).filePath(name)));
        }
        auto written = writeFile(*stagingRoot, name + QLatin1Char('/') + packageText, output.rtf);
        for (const RtfAttachment& attachment : output.attachments) {
            if (!written)
                break;
            written = writeFile(*stagingRoot, name + QLatin1Char('/') + attachment.fileName, attachment.bytes);
        }
        if (!written) {
            cleanUp();
            return written;
        }
    } else if (auto written = writeFile(*stagingRoot, name, output.rtf); !written) {
        cleanUp();
        return written;
    }
    auto replaced = kx::system::replaceBeneath(*staging, name, *into);
    cleanUp();
    if (!replaced)
        return failed(replaced.error());
    return {};
}

} // namespace

Expected<RichTextFile::Source> RichTextFile::load(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return unexpected(QStringLiteral("\"%1\" does not exist").arg(path));
    Source source;
    QString text = path;
    if (info.isDir()) {
        text = QDir(path).filePath(packageText);
        if (!QFileInfo(text).isFile())
            return unexpected(QStringLiteral("the package \"%1\" holds no %2").arg(path, packageText));
        source.package = info.absoluteFilePath();
    }
    auto bytes = readWholeFile(text, maxFileSize);
    if (!bytes)
        return unexpected(bytes.error());
    if (auto problem = RtfReader::notRtf(*bytes); !problem.isEmpty())
        return unexpected(QStringLiteral("\"%1\": %2").arg(text, problem));
    source.rtf = std::move(*bytes);
    return source;
}

RtfReadReport RichTextFile::read(const Source& source, QTextCursor& cursor)
{
    RtfReadOptions options;
    if (!source.package.isEmpty()) {
        options.attachment = [package = source.package](const QString& name) { return readAttachment(package, name); };
    }
    auto report = RtfReader::read(source.rtf, cursor, options);
    return report ? *report : RtfReadReport{report.error()};
}

Expected<RtfReadReport> RichTextFile::read(const QString& path, QTextCursor& cursor)
{
    auto source = load(path);
    if (!source)
        return unexpected(source.error());
    return read(*source, cursor);
}

Expected<void> RichTextFile::writeRTFD(const QString& path, const QTextDocument& document)
{
    if (path.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive))
        return writeRTF(path, document);
    RtfOutput output = RtfWriter::write(document, RtfPictures::Attachments);
    // A name ending in ".rtfd" is read as a package, pictures or not.
    const bool package = !output.attachments.isEmpty() || path.endsWith(QLatin1String(".rtfd"), Qt::CaseInsensitive);
    return replaceWith(path, output, package);
}

Expected<void> RichTextFile::writeRTF(const QString& path, const QTextDocument& document)
{
    return replaceWith(path, RtfWriter::write(document, RtfPictures::Embedded), false);
}

} // namespace kx::ui::text
