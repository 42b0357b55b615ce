#include "helper/scan/halvaneListingRecords.h"

#include "platform/core/AtOnce.h"
#include "shared/kit/TextReplacement.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace halvaneListing {

namespace {

// A description's own blanks, which file writes around its fields.
constexpr QStringView kBlanks = u" \t";

constexpr qsizetype kRecordsPerRun = 512;

// A record's place in the listing: from `at` to `end` (its line feed or the
// text's end); in the -0 form the NUL that ends its name and where its
// description begins, `nul` < 0 for a line without a name of its own.
struct Span {
    qsizetype at;
    qsizetype nul;
    qsizetype end;
    qsizetype descriptionStart = 0;
};

// A line of the plain form: the path up to the first ":".
Record plainRecord(QStringView text, const Span& span)
{
    const QString line = text.mid(span.at, span.end - span.at).toString();
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    Record record;
    record.line = line;
    record.path = colon < 0 ? line : line.left(colon);
    record.rawDescription = colon < 0 ? QString() : line.mid(colon + 1);
    record.description = Tarnkit::trimmedOf(record.rawDescription, kBlanks);
    return record;
}

// A record of the -0 form; a line without a name of its own (the file tool's
// continuation lines begin "- ") is kept whole, the rules skip or keep it.
Record nulRecord(QStringView text, const Span& span)
{
    Record record;
    record.line = text.mid(span.at, span.end - span.at).toString();
    if (span.nul < 0) {
        record.path = record.line;
        return record;
    }
    record.path = text.mid(span.at, span.nul - span.at).toString();
    record.rawDescription = text.mid(span.descriptionStart, span.end - span.descriptionStart).toString();
    record.description = Tarnkit::trimmedOf(record.rawDescription, kBlanks);
    return record;
}

} // namespace

QList<Record> splitRecords(const QString& listing)
{
    QList<Record> records;
    // Read where it lies: a large bundle's listing runs to megabytes.
    const QStringView text = Tarnkit::trimmedOf(QStringView(listing), u" \t\n\r");
    if (text.isEmpty())
        return records;
    const bool nulForm = text.contains(QChar(0));

    // Where each record lies is found in turn (in the -0 form a record's end
    // depends on where its name ends); its texts are then made several runs
    // of records at once, since making them is most of the work.
    std::vector<Span> spans;
    if (!nulForm) {
        for (qsizetype at = 0;;) {
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
            const qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
            spans.push_back({at, -1, end});
            if (lineEnd < 0)
                break;
            at = end + 1;
        }
    } else {
        qsizetype at = 0;
        while (at < text.size()) {
            const qsizetype nul = text.indexOf(QChar(0), at);
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
            if (nul < 0 || (lineEnd >= 0 && lineEnd < nul && text.mid(at, 2) == QLatin1String("- "))) {
                const qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
                spans.push_back({at, -1, end});
                at = end + 1;
                continue;
            }
            qsizetype descriptionStart = nul + 1;
            if (descriptionStart < text.size() && text[descriptionStart] == QLatin1Char(':'))
                ++descriptionStart;
            qsizetype end = text.indexOf(QLatin1Char('\n'), descriptionStart);
            if (end < 0)
                end = text.size();
            spans.push_back({at, nul, end, descriptionStart});
            at = end + 1;
        }
    }

    const qsizetype count = qsizetype(spans.size());
    records.resize(count);
    Record* const made = records.data();
    const qsizetype runs = (count + kRecordsPerRun - 1) / kRecordsPerRun;
    kx::forEachAtOnce(runs, [&](qsizetype run) {
        for (qsizetype i = run * kRecordsPerRun; i < std::min(count, (run + 1) * kRecordsPerRun); ++i)
            made[i] = nulForm ? nulRecord(text, spans[size_t(i)]) : plainRecord(text, spans[size_t(i)]);
    });
    return records;
}

} // namespace halvaneListing
