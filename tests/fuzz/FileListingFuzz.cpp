// The find and file listing of a bundle, as the two readers split it: the
// inventory (halvaneLightLines over the names find gave) and the helper's
// scan (halvaneListing::splitRecords, plain lines or file's -0 form). Both
// name what they read after the user's file names, which may hold any
// character. Input: find's list (-print0), an empty name ("\0\0" after the
// last), then file's output.
// Besides not crashing:
// - a line the inventory takes for a listed item names that item's path;
//   its words are trimmed;
// - every record of the helper's is a part of the listing: the path starts
//   its line, the words are what follows, trimmed of blanks;
// - over the output file writes for the listed names (one line per name, its
//   control characters as \ooo; with -0 the raw name and a NUL), each line
//   or record is that name's, whatever ":" or line breaks the names hold.

#include "shared/bundle/gui/halvaneLightNames.h"
#include "helper/scan/halvaneListingRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Whether the text has none of `blanks` at either end.
bool trimmedOf(QStringView text, QStringView blanks)
{
    return text.isEmpty() || (!blanks.contains(text.front()) && !blanks.contains(text.back()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype end = bytes.indexOf(QByteArrayView("\0\0", 2));
    QStringList paths;
    for (const QByteArray& name : bytes.left(end < 0 ? 0 : end).split('\0'))
        if (!name.isEmpty())
            paths << QString::fromUtf8(name);
    const QString output = QString::fromUtf8(end < 0 ? bytes : bytes.mid(end + 2));

    // The first name is the item listed; the inventory's paths start below its folder.
    const int rootLength = paths.isEmpty() ? 0 : int(paths.first().lastIndexOf(QLatin1Char('/')) + 1);
    const halvaneLightNames names(paths, rootLength, QStringLiteral("Sub/"));
    halvaneLightLines lines(output, names);
    halvaneLightLines::Line line;
    while (lines.next(line)) {
        if (line.index < -1 || line.index >= paths.size())
            std::abort();
        if (line.index >= 0 && line.path != paths[line.index])
            std::abort();
        if (!trimmedOf(line.info, u" \t\r\n\v\f"))
            std::abort();
        (void)names.itemFor(line.path);
    }

    for (const halvaneListing::Record& record : halvaneListing::splitRecords(output)) {
        if (!record.line.startsWith(record.path) || !record.line.endsWith(record.rawDescription))
            std::abort();
        if (!trimmedOf(record.description, u" \t") || !record.rawDescription.contains(record.description))
            std::abort();
    }

    // What file says of find's names, plain and with -0; find's names all
    // start with "/".
    QStringList named;
    for (const QString& path : std::as_const(paths))
        if (path.startsWith(QLatin1Char('/')))
            named << path;
    QString plain, nul;
    for (const QString& path : std::as_const(named)) {
        plain += printedPath(path) + QStringLiteral(": data\n");
        nul += path + QChar(0) + QStringLiteral(": data\n");
    }
    halvaneLightLines madeLines(plain, names);
    for (const QString& path : std::as_const(named)) {
        if (!madeLines.next(line) || line.info != QLatin1String("data"))
            std::abort();
        // Names that print alike are one name to the reader.
        if (line.index < 0 || printedPath(line.path) != printedPath(path))
            std::abort();
    }
    if (madeLines.next(line))
        std::abort();
    const QList<halvaneListing::Record> records = halvaneListing::splitRecords(nul);
    if (records.size() != named.size())
        std::abort();
    for (qsizetype i = 0; i < named.size(); ++i)
        if (records[i].path != named[i] || records[i].description != QLatin1String("data"))
            std::abort();
    return 0;
}
