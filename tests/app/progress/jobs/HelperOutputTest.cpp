// The helper's output as the runner assembles and sorts it: one sample output
// cut at every byte offset must give the same lines as when it arrives whole.

#include "app/progress/jobs/HelperOutput.h"

#include <gtest/gtest.h>

namespace kxtest {
namespace {

using workplace::HelperLine;

const QByteArray kSample = QByteArray("!p+f\tModify\tSign\tVerify\n")
                           + "!p:s\t1\r\n"
                           + "Scan\tFound 3 items\n"
                           + "!KXEO\t{\"code\":7,\"message\":\"bad\\ttab\",\"type\":\"t\"}\n"
                           + "   \n"
                           + "!p:p\tSample\t/tmp/Out/My\\tApp\\nName \xC3\xA9\\\\.app\r"
                           + "plain \xE2\x9C\x93 line\\twith tab\n"
                           + "Sign\tone\ttwo\n"
                           + "!p-f\tdone";

QStringList assemble(const QList<QByteArray>& pieces)
{
    workplace::HelperLineAssembler assembler;
    QStringList lines;
    for (const QByteArray& piece : pieces)
        lines += assembler.feed(piece);
    lines += assembler.flush();
    return lines;
}

TEST(HelperOutputReadingTest, CutAtEveryOffsetGivesTheSameLines)
{
    const QStringList whole = assemble({kSample});
    ASSERT_EQ(whole.size(), 9);
    EXPECT_EQ(whole.at(5), QString::fromUtf8("!p:p\tSample\t/tmp/Out/My\\tApp\\nName \xC3\xA9\\\\.app"));
    for (qsizetype cut = 0; cut <= kSample.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(assemble({kSample.left(cut), kSample.mid(cut)}), whole);
    }
    // Byte by byte, too: every UTF-8 sequence and every CR LF split.
    QList<QByteArray> bytes;
    for (const char c : kSample)
        bytes.append(QByteArray(1, c));
    EXPECT_EQ(assemble(bytes), whole);
}

TEST(HelperOutputReadingTest, LinesSortByTagAndValuesUnescape)
{
    const QStringList lines = assemble({kSample});
    struct Expect {
        HelperLine::Kind kind;
        QString header;
        QString text;
        QString path;
    };
    const QList<Expect> expected = {
        {HelperLine::Kind::ProgressBegin, {}, "!p+f\tModify\tSign\tVerify", {}},
        {HelperLine::Kind::TaskStart, {}, "!p:s\t1", {}},
        {HelperLine::Kind::HeaderText, "Scan", "Found 3 items", {}},
        {HelperLine::Kind::ErrorRecord, {}, "!KXEO\t{\"code\":7,\"message\":\"bad\\ttab\",\"type\":\"t\"}", {}},
        {HelperLine::Kind::Blank, {}, {}, {}},
        {HelperLine::Kind::ProcessedFile, {}, lines.value(5), QString::fromUtf8("/tmp/Out/My\tApp\nName \xC3\xA9\\.app")},
        {HelperLine::Kind::Plain, {}, QString::fromUtf8("plain \xE2\x9C\x93 line\twith tab"), {}},
        {HelperLine::Kind::HeaderText, "Sign", "one\ttwo", {}},
        {HelperLine::Kind::ProgressEnd, {}, "!p-f\tdone", {}},
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines.at(i).toStdString());
        const HelperLine line = workplace::classifyHelperLine(lines.at(i));
        EXPECT_EQ(line.kind, expected.at(i).kind);
        EXPECT_EQ(line.header, expected.at(i).header);
        EXPECT_EQ(line.text, expected.at(i).text);
        EXPECT_EQ(line.path, expected.at(i).path);
    }
}

TEST(HelperOutputReadingTest, EdgeCases)
{
    // A "!p:p" of two fields names no file; tags compare exactly.
    EXPECT_EQ(workplace::classifyHelperLine("!p:p\tSample").kind, HelperLine::Kind::ProcessedFile);
    EXPECT_EQ(workplace::classifyHelperLine("!p:p\tSample").path, QString());
    EXPECT_EQ(workplace::classifyHelperLine("!P:S\t1").kind, HelperLine::Kind::HeaderText);
    EXPECT_EQ(workplace::classifyHelperLine("!KXEO {}").kind, HelperLine::Kind::Plain);
    // Unknown escapes and a trailing backslash stay as they are.
    EXPECT_EQ(helperline::unescapeLineValue("a\\qb\\"), "a\\qb\\");
    // A lone CR at the very end is a line end once the output is over.
    workplace::HelperLineAssembler assembler;
    EXPECT_EQ(assembler.feed("x\r"), QStringList());
    EXPECT_EQ(assembler.flush(), QStringList{"x"});
}

} // namespace
} // namespace kxtest
