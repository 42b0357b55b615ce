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

QString escapeLineValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default: out += c;
        }
    }
    return out;
}

QString taggedLine(const QString& tag, const QStringList& values)
{
    QString line = tag;
    for (const QString& value : values)
        line += QLatin1Char('\t') + escapeLineValue(value);
    return line;
}

void writeLine(const QString& line)
{
    if (const LineSink& sink = sinkSlot()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void setLineSink(LineSink sink)
{
    sinkSlot() = std::move(sink);
}

} // namespace kxhelper
