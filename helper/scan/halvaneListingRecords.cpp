#include "helper/scan/halvaneListingRecords.h"

#include "shared/kit/TextReplacement.h"

#include <algorithm>

namespace halvaneListing {

namespace {

// A description's own blanks, which file writes around its fields.
constexpr QStringView kBlanks = u" \t";

// A line of the plain form, from `at` to `end`: the path up to the first ":".
Record plainRecord(QStringView text, qsizetype at, qsizetype end)
{
    const QStringView line = text.sliced(at, end - at);
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    Record record;
    record.line = line;
    record.path = colon < 0 ? line : line.first(colon);
    record.rawDescription = colon < 0 ? QStringView() : line.sliced(colon + 1);
    record.description = Tarnkit::trimmedOf(record.rawDescription, kBlanks);
    return record;
}

} // namespace

QList<Record> splitRecords(const QString& listing)
{
    QList<Record> records;
    const QStringView text = Tarnkit::trimmedOf(QStringView(listing), kListingBlanks);
    if (!text.isEmpty())
        splitRecordsOf(text, text.contains(QChar(0)), true, records);
    return records;
}

qsizetype splitRecordsOf(QStringView text, bool nulForm, bool atEnd, QList<Record>& records)
{
    if (!nulForm) {
        for (qsizetype at = 0;;) {
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
            if (lineEnd < 0 && !atEnd)
                return at;
            const qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
            records.append(plainRecord(text, at, end));
            if (lineEnd < 0)
                return text.size();
            at = end + 1;
        }
    }
    // In the -0 form a record's end depends on where its name ends; a line
    // without a name of its own (the file tool's continuation lines begin
    // "- ") is kept whole, the rules skip or keep it. Short of the end, a
    // record waits for the marks that decide it: its line's first two
    // characters, its NUL or its line's end, and the line end after its
    // description.
    qsizetype at = 0;
    while (at < text.size()) {
        if (!atEnd && text.size() - at < 2)
            return at;
        const qsizetype nul = text.indexOf(QChar(0), at);
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
        const bool continuation = text.sliced(at, std::min<qsizetype>(2, text.size() - at)) == QLatin1String("- ");
        if (nul < 0 && !atEnd && !(lineEnd >= 0 && continuation))
            return at;
        if (nul < 0 || (lineEnd >= 0 && lineEnd < nul && continuation)) {
            const qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
            Record record;
            record.line = record.path = text.sliced(at, end - at);
            records.append(record);
            at = end + 1;
            continue;
        }
        qsizetype descriptionStart = nul + 1;
        if (descriptionStart < text.size() && text[descriptionStart] == QLatin1Char(':'))
            ++descriptionStart;
        qsizetype end = text.indexOf(QLatin1Char('\n'), descriptionStart);
        if (end < 0) {
            if (!atEnd)
                return at;
            end = text.size();
        }
        Record record;
        record.line = text.sliced(at, end - at);
        record.path = text.sliced(at, nul - at);
        record.rawDescription = text.sliced(descriptionStart, end - descriptionStart);
        record.description = Tarnkit::trimmedOf(record.rawDescription, kBlanks);
        records.append(record);
        at = end + 1;
    }
    return at;
}

} // namespace halvaneListing
