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
    const QStringView text = Tarnkit::trimmedOf(QStringView(listing), u" \t\n\r");
    if (text.isEmpty())
        return records;
    const bool nulForm = text.contains(QChar(0));

    if (!nulForm) {
        for (qsizetype at = 0;;) {
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
            const qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
            records.append(plainRecord(text, at, end));
            if (lineEnd < 0)
                break;
            at = end + 1;
        }
        return records;
    }
    // In the -0 form a record's end depends on where its name ends; a line
    // without a name of its own (the file tool's continuation lines begin
    // "- ") is kept whole, the rules skip or keep it.
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype nul = text.indexOf(QChar(0), at);
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
        if (nul < 0 || (lineEnd >= 0 && lineEnd < nul && text.sliced(at, std::min<qsizetype>(2, text.size() - at)) == QLatin1String("- "))) {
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
        if (end < 0)
            end = text.size();
        Record record;
        record.line = text.sliced(at, end - at);
        record.path = text.sliced(at, nul - at);
        record.rawDescription = text.sliced(descriptionStart, end - descriptionStart);
        record.description = Tarnkit::trimmedOf(record.rawDescription, kBlanks);
        records.append(record);
        at = end + 1;
    }
    return records;
}

} // namespace halvaneListing
