#include "shared/protocol/HelperLine.h"

namespace helperline {

namespace {

bool isBlank(const QString& line)
{
    for (const QChar c : line)
        if (!c.isSpace())
            return false;
    return true;
}

} // namespace

HelperLine classifyHelperLine(const QString& line)
{
    HelperLine result;
    if (isBlank(line))
        return result;
    if (hasTag(line, kErrorRecordTag)) {
        result.kind = HelperLine::Kind::ErrorRecord;
        result.text = line;
        return result;
    }
    const qsizetype tab = line.indexOf(u'\t');
    const QString tag = tab < 0 ? line : line.left(tab);
    if (tag == kTaskStartTag) {
        result.kind = HelperLine::Kind::TaskStart;
        result.text = line;
    } else if (tag == kProcessedFileTag) {
        result.kind = HelperLine::Kind::ProcessedFile;
        result.text = line;
        result.path = lineFields(line).value(kProgressValueField);
    } else if (tag == kHeldReleaseTag) {
        result.kind = HelperLine::Kind::HeldRelease;
        result.text = line;
        const QStringList fields = lineFields(line);
        result.path = fields.value(1);
        result.folder = fields.value(2);
    } else if (tag == kProgressBeginTag) {
        result.kind = HelperLine::Kind::ProgressBegin;
        result.text = line;
    } else if (tag == kProgressEndTag) {
        result.kind = HelperLine::Kind::ProgressEnd;
        result.text = line;
    } else if (tab >= 0) {
        result.kind = HelperLine::Kind::HeaderText;
        QStringList fields = lineFields(line);
        result.header = fields.takeFirst();
        result.text = fields.join(u'\t');
    } else {
        result.kind = HelperLine::Kind::Plain;
        result.text = unescapeLineValue(line);
    }
    return result;
}

} // namespace helperline
