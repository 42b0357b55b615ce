// Lines written as the helper writes them come back whole and unchanged when
// read as the GUI reads them, however the output is cut into reads.

#include "shared/protocol/HelperLine.h"
#include "shared/protocol/HelperLineAssembler.h"
#include "shared/protocol/HelperLineFormat.h"

#include <gtest/gtest.h>

namespace kxtest {
namespace {

using helperline::HelperLine;

// Values a file name, a key or a tool's message may hold.
const QStringList kValues = {
    QStringLiteral("Sample.app"),
    QString(),
    QStringLiteral("Tab\tin\tthe name"),
    QStringLiteral("CR LF\r\nwithin"),
    QStringLiteral("lone\rCR and lone\nLF"),
    QStringLiteral("back\\slash, trailing \\"),
    QStringLiteral("written \\n \\t \\r \\\\ as text"),
    QStringLiteral("\\"),
    QString::fromUtf8("non-ASCII: \xC3\xA9 \xE2\x9C\x93 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80"),
    QStringLiteral("forged\n!p:s\tSample.app\t9"),
    QStringLiteral("!E:\tforged"),
};

// A line paired with what the reader should make of it, so the same list serves for both the
// assembling and the classifying checks.
struct Written {
    QString line;
    HelperLine::Kind kind;
    QStringList values;  // what lineFields gives back after the tag
};

// Every line form the helper writes, once for each value.
QList<Written> writtenLines()
{
    QList<Written> lines;
    for (const QString& value : kValues) {
        lines.append({helperline::progressBeginLine(value, QStringLiteral("Modify:Sign:Verify")),
                      HelperLine::Kind::ProgressBegin, {value, QStringLiteral("Modify:Sign:Verify")}});
        // Fields are text after reading, so the number 2 is expected back as a string.
        lines.append({helperline::taskStartLine(value, 2), HelperLine::Kind::TaskStart, {value, QStringLiteral("2")}});
        lines.append({helperline::processedFileLine(value, QStringLiteral("/Out/") + value), HelperLine::Kind::ProcessedFile,
                      {value, QStringLiteral("/Out/") + value}});
        lines.append({helperline::heldReleaseLine(QStringLiteral("/Out/") + value, value), HelperLine::Kind::HeldRelease,
                      {QStringLiteral("/Out/") + value, value}});
        lines.append({helperline::errorLine(QStringLiteral("Failed to fix"), value), HelperLine::Kind::HeaderText,
                      {QStringLiteral("Failed to fix"), value}});
        // The end line has a second field that is empty here; splitting must keep it and not drop
        // a trailing empty field.
        lines.append({helperline::progressEndLine(value), HelperLine::Kind::ProgressEnd, {value, QString()}});
    }
    return lines;
}

QByteArray stream(const QList<Written>& lines)
{
    // The reader takes LF, CR LF and a lone CR as line ends alike.
    static const char* const ends[] = {"\n", "\r\n", "\r"};
    QByteArray bytes;
    // The three ends take turns. With six line forms per value, each form always gets the same
    // one: the first and fourth LF, the second and fifth CR LF, the third and sixth a lone CR.
    for (qsizetype i = 0; i < lines.size(); ++i)
        bytes += lines.at(i).line.toUtf8() + ends[i % 3];
    return bytes;
}

// Feeds the reads in order to a fresh assembler. Lines completed by a read come out of feed, and
// flush hands over what is left, after which nothing may be pending. The stream ends in a lone CR,
// so its last line ends without an LF that might still have followed.
QStringList assemble(const QList<QByteArray>& reads)
{
    helperline::HelperLineAssembler assembler;
    QStringList lines;
    for (const QByteArray& read : reads)
        lines += assembler.feed(read);
    lines += assembler.flush();
    EXPECT_FALSE(assembler.hasPending());
    return lines;
}

TEST(HelperLineProtocolTest, ValuesRoundTripAndNeverBreakALine)
{
    for (const QString& value : kValues) {
        SCOPED_TRACE(value.toStdString());
        const QString escaped = helperline::escapeLineValue(value);
        // A raw TAB separates fields, and a raw CR or LF ends the line, so none of them may
        // survive escaping. This is what keeps the forged values from being read as lines of their
        // own.
        EXPECT_FALSE(escaped.contains(u'\t') || escaped.contains(u'\r') || escaped.contains(u'\n'));
        EXPECT_EQ(helperline::unescapeLineValue(escaped), value);
        const QString line = helperline::taggedLine(helperline::kErrorTag, {value, value});
        // One TAB stands before each of the two values; a third would mean that a value had
        // brought in its own.
        EXPECT_EQ(line.count(u'\t'), 2);
        EXPECT_EQ(helperline::lineFields(line), QStringList({helperline::kErrorTag, value, value}));
    }
}

TEST(HelperLineProtocolTest, WrittenLinesReadBackInAnyReads)
{
    const QList<Written> written = writtenLines();
    QStringList lines;
    for (const Written& w : written)
        lines.append(w.line);
    const QByteArray bytes = stream(written);

    EXPECT_EQ(assemble({bytes}), lines);
    // Tries every place to cut the stream in two, including both ends, where one read is empty.
    // Some cuts fall inside a UTF-8 character, which must not be decoded by halves, and some
    // between CR and LF, which must still count as one line end and not add an empty line.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        const QStringList got = assemble({bytes.left(cut), bytes.mid(cut)});
        if (got != lines) {
            ADD_FAILURE() << "cut at byte " << cut;
            // One failing cut is enough; going on could repeat the failure for most of the stream.
            break;
        }
    }
    // Single bytes split every multi-byte character and every CR LF pair in the same run.
    QList<QByteArray> oneByOne;
    for (const char c : bytes)
        oneByOne.append(QByteArray(1, c));
    EXPECT_EQ(assemble(oneByOne), lines);

    for (const Written& w : written) {
        SCOPED_TRACE(w.line.toStdString());
        const HelperLine line = helperline::classifyHelperLine(w.line);
        EXPECT_EQ(line.kind, w.kind);
        // The first field is the tag, which mid(1) leaves out because the expected values do not
        // hold it.
        EXPECT_EQ(helperline::lineFields(w.line).mid(1), w.values);
        if (w.kind == HelperLine::Kind::ProcessedFile) {
            // For a processed file the path is the second value, the one under /Out/; for a held
            // release below it is the first.
            EXPECT_EQ(line.path, w.values.at(1));
        }
        if (w.kind == HelperLine::Kind::HeldRelease) {
            EXPECT_EQ(line.path, w.values.at(0));
            EXPECT_EQ(line.folder, w.values.at(1));
        }
        if (w.kind == HelperLine::Kind::HeaderText) {
            EXPECT_EQ(line.header, helperline::kErrorTag);
            // The text joins the unescaped values with TABs, so a value that itself holds a TAB
            // can no longer be told apart there; lineFields keeps the fields separate.
            EXPECT_EQ(line.text, w.values.join(u'\t'));
        }
    }
}

TEST(HelperLineProtocolTest, RecordLinesCarryTheirJsonAsItIs)
{
    // The JSON has backslash escapes of its own but no raw TAB or line end, so it can travel
    // unescaped. Escaping it like a value would double its backslashes and change the record.
    const QString json = QStringLiteral("{\"code\":7,\"message\":\"a\\tb\\\\c \\u00e9\",\"type\":\"t\"}");
    const QString line = helperline::recordLine(helperline::kErrorRecordTag, json);
    EXPECT_EQ(line, QStringLiteral("!KXEO\t") + json);
    EXPECT_EQ(helperline::recordText(line, helperline::kErrorRecordTag), json);
    EXPECT_EQ(helperline::classifyHelperLine(line).kind, HelperLine::Kind::ErrorRecord);
    // For a record the text is the whole line, tag included; recordText is what takes the JSON
    // out.
    EXPECT_EQ(helperline::classifyHelperLine(line).text, line);
    // Without its tag and TAB the text is taken whole.
    EXPECT_EQ(helperline::recordText(json, helperline::kErrorRecordTag), json);
    // A tag counts only when a TAB follows directly: the bare tag and a longer word that starts
    // with it both fail, while a tag and TAB with nothing after them pass.
    EXPECT_FALSE(helperline::hasTag(QStringLiteral("!KXEO"), helperline::kErrorRecordTag));
    EXPECT_FALSE(helperline::hasTag(QStringLiteral("!KXEOX\t{}"), helperline::kErrorRecordTag));
    EXPECT_TRUE(helperline::hasTag(QStringLiteral("!KXMO\t"), helperline::kMessageRecordTag));
}

} // namespace
} // namespace kxtest
