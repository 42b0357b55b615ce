// The helper's standard output as the GUI's engine runner reads it: lines put
// together from reads of any size, sorted by tag, their values unescaped, and
// the record lines read as error and message records. The helper's output
// carries file names and Info.plist values of the user's application. Besides
// not crashing:
// - the lines do not depend on how the output was cut into reads;
// - escaping any value and unescaping it gives it back, and a progress line
//   written with any name and path is read back with that path;
// - a record that reads prints back to a line that reads as the same record.
// Input: one byte that sizes the reads (1 to 256 bytes), then the output.

#include "shared/document/kxErrorObject.h"
#include "shared/document/kxMessageObject.h"
#include "shared/protocol/HelperLine.h"
#include "shared/protocol/HelperLineAssembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using helperline::HelperLine;

void checkValues(const QString& line)
{
    if (helperline::unescapeLineValue(helperline::escapeLineValue(line)) != line)
        std::abort();
    const qsizetype half = line.size() / 2;
    const QString name = line.left(half);
    const QString path = line.mid(half);
    const QString written = helperline::processedFileLine(name, path);
    if (written.contains(u'\n') || written.contains(u'\r'))
        std::abort();
    const HelperLine read = helperline::classifyHelperLine(written);
    if (read.kind != HelperLine::Kind::ProcessedFile || read.path != path)
        std::abort();
    if (helperline::lineFields(written) != QStringList({helperline::kProcessedFileTag, name, path}))
        std::abort();
}

void checkRecords(const QString& line)
{
    QString error;
    if (const auto record = kxErrorObject::fromString(line, error)) {
        const auto again = kxErrorObject::fromString(record->lineValue(), error);
        if (!again || again->code != record->code || again->type != record->type || again->message != record->message
            || again->resolution.trimmed() != record->resolution.trimmed()
            || again->filePath.trimmed() != record->filePath.trimmed())
            std::abort();
    }
    if (const auto record = kxMessageObject::fromString(line, error)) {
        const QString printed = record->lineValue();
        if (printed.contains(u'\n') || printed.contains(u'\r'))
            std::abort();
        const auto again = kxMessageObject::fromString(printed, error);
        if (!again || again->type != record->type || again->message != record->message
            || again->filePath.trimmed() != record->filePath.trimmed())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype step = qsizetype(data[0]) + 1;
    const QByteArray output(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    helperline::HelperLineAssembler whole;
    QStringList expected = whole.feed(output);
    expected += whole.flush();
    helperline::HelperLineAssembler pieces;
    QStringList lines;
    for (qsizetype at = 0; at < output.size(); at += step)
        lines += pieces.feed(output.mid(at, step));
    lines += pieces.flush();
    if (lines != expected || pieces.hasPending())
        std::abort();

    for (const QString& line : lines) {
        if (line.contains(u'\n') || line.contains(u'\r'))
            std::abort();
        const HelperLine parsed = helperline::classifyHelperLine(line);
        if (parsed.kind == HelperLine::Kind::ErrorRecord)
            checkRecords(parsed.text);
        else if (helperline::hasTag(line, helperline::kMessageRecordTag))
            checkRecords(line);
        checkValues(line);
    }
    return 0;
}
