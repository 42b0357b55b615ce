// The find and file listing split into its records, before any rule reads
// them (halvaneProcessorListing.cpp applies the rules).
//
// Two record forms are read. The plain form is one line per item, the path
// up to the first ":" and the description after it; a name holding ":" or a
// line break cannot be told apart in it. The form of the file tool's -0
// option ends the raw path with a NUL byte before the ":", and the
// description runs to the line feed; a line without a NUL before its end
// that begins "- " is a continuation line of the item before, kept whole.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace halvaneListing {

// A record's texts are where they lie in the listing: a large bundle's
// listing holds tens of thousands, and copies of their texts would hold it
// several times over while the rows are made.
struct Record {
    QStringView path;
    QStringView description;   // trimmed of blanks and tabs
    QStringView rawDescription;
    QStringView line;          // the whole record as one text (NUL kept)
};

// The listing's records in its order; none for a listing of white space.
// They point into `listing`, which must outlive them.
QList<Record> splitRecords(const QString& listing);

// The blanks a listing is trimmed of at both ends before it is split.
constexpr QStringView kListingBlanks = u" \t\n\r";

// The records of `text`, a listing trimmed of its blanks (or the rest of one,
// from where a record begins), appended to `records` in its order; the form
// (`nulForm`) is the whole listing's. With `atEnd` false, `text` is only the
// start of that rest and ends before its trailing blanks: the records taken
// are those the rest of the listing cannot change, every one as the whole
// rest would split it. Returns where the first record not taken begins.
qsizetype splitRecordsOf(QStringView text, bool nulForm, bool atEnd, QList<Record>& records);

} // namespace halvaneListing
