// The helper's standard output as the engine runner reads it: bytes arrive in
// pieces of any size, so complete lines are assembled first (a line cut
// between two reads, even inside a UTF-8 sequence or between CR and LF, stays
// one line), then each line is sorted by its tag and its values unescaped.
//
// Values of tagged and plain lines carry backslash, CR, LF and TAB escaped
// (\\, \r, \n, \t), so the structural TABs are split first and each field is
// unescaped after; error-record lines carry JSON and are taken as they are.
// Everything here is pure: no state beyond the assembler's own tail.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace workplace {

class HelperLineAssembler {
public:
    // The lines completed by these bytes, in order, without their ends. CR LF,
    // lone CR and LF each end a line.
    QStringList feed(const QByteArray& bytes);
    // What is left at the end of the output, as a last line when not empty.
    QStringList flush();
    bool hasPending() const { return !m_tail.isEmpty(); }

private:
    QStringList take(bool atEnd);
    QByteArray m_tail;
};

// "\\" "\r" "\n" "\t" back to their characters; any other backslash stays.
QString unescapeHelperValue(const QString& value);

struct HelperLine {
    enum class Kind {
        Blank,          // white space only: skipped
        ErrorRecord,    // "!KXEO" TAB JSON: `text` is the whole line
        TaskStart,      // "!p:s"
        ProcessedFile,  // "!p:p": `path` is its third field
        ProgressBegin,  // "!p+f"
        ProgressEnd,    // "!p-f"
        HeaderText,     // header TAB text: `header`, `text` (later TABs kept)
        Plain,          // anything else: `text`
    };
    Kind kind = Kind::Blank;
    QString header;
    QString text;
    QString path;
};

HelperLine classifyHelperLine(const QString& line);

} // namespace workplace
