// A help book's language folder as the indexer walks it (HTMLIndexer, which
// the help book builder and the build's own help index run), laid out from
// the input, then its index written and read back. Help books are folders
// of pages from wherever the user got them. The folder holds a link to a
// folder beside the book and one back up to its own parent, besides what the
// input lays out.
// Input: records, each a line "==> <path> <==" or "==> <path> -> <target> <=="
// (a symbolic link) and then the file's bytes up to the next record; paths
// are relative to the language folder, and links are made after every file.
// Besides not crashing or hanging:
// - no page is reached through a link to a folder, so the walk stays in the
//   book and ends;
// - every page's relative path is its path below the folder;
// - the index written holds every keyword filed, and reads back.

#include "app/tools/help/HTMLIndexer.h"
#include "app/tools/help/TWLexiconReader.h"

#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>

namespace {

struct Record {
    QString path;
    QString linkTarget; // a link when not null
    QByteArray bytes;
};

// A path the folder can hold: relative, no empty, "." or ".." part.
bool usable(const QString& path)
{
    if (path.isEmpty() || path.size() > 200 || path.startsWith(QLatin1Char('/')))
        return false;
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

QList<Record> records(const QByteArray& input)
{
    QList<Record> found;
    const QByteArray marker("==> ");
    qsizetype at = input.startsWith(marker) ? 0 : input.indexOf("\n" + marker);
    while (at >= 0 && found.size() < 64) {
        const qsizetype start = at + (input.at(at) == '\n' ? 1 : 0) + marker.size();
        const qsizetype lineEnd = input.indexOf('\n', start);
        const QByteArray header = input.mid(start, lineEnd < 0 ? -1 : lineEnd - start);
        const qsizetype next = lineEnd < 0 ? -1 : input.indexOf("\n" + marker, lineEnd);
        Record record;
        if (lineEnd >= 0)
            record.bytes = input.mid(lineEnd + 1, next < 0 ? -1 : next - lineEnd - 1);
        QString name = QString::fromUtf8(header);
        if (name.endsWith(QLatin1String(" <==")))
            name.chop(4);
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0) {
            record.linkTarget = name.mid(arrow + 4);
            name.truncate(arrow);
        }
        record.path = name;
        if (usable(record.path))
            found << record;
        at = next;
    }
    return found;
}

bool isLink(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString work = kxfuzz::freshWorkFolder();
    const QString site = work + QStringLiteral("/Book.help/Contents/Resources/en.lproj");
    QDir().mkpath(site);
    kxfuzz::write(work + QStringLiteral("/outside/Secret.html"),
                  "<html><head><title>Secret</title><meta name=\"keywords\" content=\"beside the book\"></head></html>");
    QFile::link(QStringLiteral("../../../../outside"), site + QStringLiteral("/Outside"));
    QFile::link(QStringLiteral(".."), site + QStringLiteral("/Up"));

    const QList<Record> laid = records(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const Record& record : laid) {
        if (!record.linkTarget.isNull())
            continue;
        // A file where the input laid a folder (or the reverse) is left out.
        const QString path = site + QLatin1Char('/') + record.path;
        if (!QDir().mkpath(QFileInfo(path).path()))
            continue;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(record.bytes);
    }
    for (const Record& record : laid)
        if (!record.linkTarget.isNull())
            QFile::link(record.linkTarget, site + QLatin1Char('/') + record.path);

    HTMLIndexer indexer;
    indexer.siteLocalFolder = kx::FileItem(site);
    indexer.processSite();
    for (const std::shared_ptr<HTMLPage>& page : std::as_const(indexer.HTMLFiles)) {
        const QString path = page->folderitemValue.nativePath();
        if (path != site + QLatin1Char('/') + page->relativePath)
            std::abort();
        // Every folder between the book's and the page's is a folder, no link.
        for (QString folder = QFileInfo(path).path(); folder.size() > site.size(); folder = QFileInfo(folder).path())
            if (isLink(folder))
                std::abort();
    }

    const QString indexPath = work + QStringLiteral("/Index.tlex");
    QString error;
    if (!indexer.writeIndexAsTWLexicon(kx::FileItem(indexPath), error))
        return 0;
    const std::unique_ptr<TWLexiconReader> reader = TWLexiconReader::createReaderWithFile(kx::FileItem(indexPath), error);
    if (!reader)
        std::abort();
    for (qsizetype i = 0; i < indexer.siteKeywords.size(); ++i)
        if (reader->value(indexer.siteKeywords.keyAt(i)).isEmpty())
            std::abort();
    return 0;
}
