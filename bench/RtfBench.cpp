// Reading and writing RTF of 256 KB, 512 KB and 1 MB: each under 200 ms at
// 1 MB, and time growing in step with size. The text is a credits file
// repeated: paragraphs with runs of bold, italic and coloured text, links,
// characters outside ASCII and tab stops, as the editor writes it.

#include "platform/ui/text/RtfReader.h"
#include "platform/ui/text/RtfWriter.h"

#include "Smallest.h"

#include <benchmark/benchmark.h>

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using namespace kx::ui::text;

// A document whose RTF is about `bytes` long.
void fill(QTextDocument& document, qsizetype bytes)
{
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    QTextCharFormat colored;
    colored.setForeground(QColor(200, 30, 30));
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref("https://example.com/people");
    QTextBlockFormat block;
    block.setTabPositions({QTextOption::Tab(72, QTextOption::LeftTab)});
    for (int i = 0; RtfWriter::write(document).rtf.size() < bytes; ++i) {
        for (int j = 0; j < 200; ++j) {
            cursor.insertBlock(block);
            cursor.insertText(QStringLiteral("Design\t"), bold);
            cursor.insertText(QString::fromUtf8("Zoë Ångström and the team of café “Le Nord” "), plain);
            cursor.insertText(QStringLiteral("with thanks "), italic);
            cursor.insertText(QStringLiteral("to everyone who tested %1 builds, "), colored);
            cursor.insertText(QStringLiteral("see the people page"), link);
            cursor.insertText(QStringLiteral(" for more."), plain);
        }
    }
}

QByteArray rtfOfSize(qsizetype bytes)
{
    QTextDocument document;
    fill(document, bytes);
    return RtfWriter::write(document).rtf;
}

void ReadRtf(benchmark::State& state)
{
    const QByteArray rtf = rtfOfSize(state.range(0) * 1024);
    for (auto _ : state) {
        QTextDocument document;
        QTextCursor cursor(&document);
        auto report = RtfReader::read(rtf, cursor);
        benchmark::DoNotOptimize(report);
    }
    state.counters["bytes"] = double(rtf.size());
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void WriteRtf(benchmark::State& state)
{
    const QByteArray rtf = rtfOfSize(state.range(0) * 1024);
    QTextDocument document;
    QTextCursor cursor(&document);
    (void)RtfReader::read(rtf, cursor);
    for (auto _ : state) {
        RtfOutput output = RtfWriter::write(document);
        benchmark::DoNotOptimize(output);
    }
    state.counters["bytes"] = double(rtf.size());
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

} // namespace

BENCHMARK(ReadRtf)->Arg(kxbench::sized(256, 25))->Arg(kxbench::sized(512, 51))->Arg(kxbench::sized(1024, 102))->Unit(benchmark::kMillisecond);
BENCHMARK(WriteRtf)->Arg(kxbench::sized(256, 25))->Arg(kxbench::sized(512, 51))->Arg(kxbench::sized(1024, 102))->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
