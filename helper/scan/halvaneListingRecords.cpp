#include "helper/scan/halvaneListingRecords.h"

#include "shared/kit/TextReplacement.h"

#include <QStringList>

namespace halvaneListing {

namespace {

// A description's own blanks, which file writes around its fields.
constexpr QStringView kBlanks = u" \t";

} // namespace

QList<Record> splitRecords(const QString& listing)
{
    QList<Record> records;
    const QString text = Tarnkit::trimmedOf(listing, u" \t\n\r");
    if (text.isEmpty())
        return records;
    if (!text.contains(QChar(0))) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        records.reserve(lines.size());
        for (const QString& line : lines) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            Record record;
            record.line = line;
            record.path = colon < 0 ? line : line.left(colon);
            record.rawDescription = colon < 0 ? QString() : line.mid(colon + 1);
            record.description = Tarnkit::trimmedOf(record.rawDescription, kBlanks);
            records.append(record);
        }
        return records;
    }
    qsizetype at = 0;
    while (at < text.size()) {
        Record record;
        const qsizetype nul = text.indexOf(QChar(0), at);
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
        if (nul < 0 || (lineEnd >= 0 && lineEnd < nul && text.mid(at, 2) == QLatin1String("- "))) {
            // A line without a name of its own (the file tool's continuation
            // lines begin "- "): kept whole, the rules skip or keep it.
            const qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
            record.line = text.mid(at, end - at);
            record.path = record.line;
            records.append(record);
            at = end + 1;
            continue;
        }
        record.path = text.mid(at, nul - at);
        qsizetype descriptionStart = nul + 1;
        if (descriptionStart < text.size() && text[descriptionStart] == QLatin1Char(':'))
            ++descriptionStart;
        qsizetype end = text.indexOf(QLatin1Char('\n'), descriptionStart);
        if (end < 0)
            end = text.size();
        record.rawDescription = text.mid(descriptionStart, end - descriptionStart);
        record.description = Tarnkit::trimmedOf(record.rawDescription, kBlanks);
        record.line = text.mid(at, end - at);
        records.append(record);
        at = end + 1;
    }
    return records;
}

} // namespace halvaneListing
