/*
 * Sends each finished line to standard output or, when one is set, to the sink instead; error
 * lines bypass the sink.
 */
#include "helper/HelperOutput.h"

#include <cstdio>

namespace kxhelper {

namespace {

LineSink& sinkSlot()
{
    static LineSink sink;
    return sink;
}

} // namespace

void writeLine(const QString& line)
{
    if (const LineSink& sink = sinkSlot()) {
        sink(line);
        return;
    }
    // Text and line feed share one buffer, so one fwrite carries both.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeErrorLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void setLineSink(LineSink sink)
{
    sinkSlot() = std::move(sink);
}

} // namespace kxhelper
