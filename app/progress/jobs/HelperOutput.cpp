/*
 * Turns raw bytes into whole lines and sorts each line by its leading tag. feed can be called with
 * pieces cut at any byte and returns the lines completed so far, while the rest waits in m_tail;
 * flush, called once the output has ended, also hands out an unfinished last line. Each line then
 * goes to classifyHelperLine, which splits it at tabs before it unescapes values.
 */
#include "app/progress/jobs/HelperOutput.h"

namespace workplace {

QStringList HelperLineAssembler::feed(const QByteArray& bytes)
{
    m_tail.append(bytes);
    return take(false);
}

QStringList HelperLineAssembler::flush()
{
    return take(true);
}

// Only whole lines are decoded, so a UTF-8 character split between two reads stays intact. If "ab"
// CR arrives first, nothing is returned; when LF "cd" LF follows, the result is "ab" and "cd",
// with no empty line between them.
QStringList HelperLineAssembler::take(bool atEnd)
{
    QStringList lines;
    const char* data = m_tail.constData();
    const qsizetype size = m_tail.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        const char c = data[i];
        if (c == '\n') {
            lines.append(QString::fromUtf8(data + start, i - start));
            start = ++i;
        } else if (c == '\r') {
            // A CR at the end of a read may be the first half of CR LF: wait.
            if (i + 1 == size && !atEnd)
                break;
            lines.append(QString::fromUtf8(data + start, i - start));
            i += (i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (atEnd) {
        if (start < size)
            lines.append(QString::fromUtf8(data + start, size - start));
        m_tail.clear();
    } else {
        // Drops what has been returned. After a wait for LF, start still stands at the beginning
        // of that line, so its text and the CR stay for the next read.
        m_tail.remove(0, start);
    }
    return lines;
}

QString unescapeHelperValue(const QString& value)
{
    if (!value.contains(u'\\'))
        return value;
    QString out;
    out.reserve(value.size());
    const qsizetype size = value.size();
    // One pass from left to right, so an escaped backslash is used up before the letter after it
    // is looked at: two backslashes and an n give a backslash and an n, not a line end.
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == size) {
            out += c;
            continue;
        }
        const QChar next = value.at(i + 1);
        if (next == u'\\')
            out += u'\\';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else {
            // An unknown escape keeps its backslash, and the next character is handled by the next
            // round. A lone backslash at the end is kept as well.
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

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
    // Checked first, as a line of nothing but tabs would otherwise count as a header with an empty
    // name.
    if (isBlank(line))
        return result;
    if (line.startsWith(QLatin1String("!KXEO\t"))) {
        result.kind = HelperLine::Kind::ErrorRecord;
        result.text = line;
        return result;
    }
    const qsizetype tab = line.indexOf(u'\t');
    const QString tag = tab < 0 ? line : line.left(tab);
    if (tag == QLatin1String("!p:s")) {
        result.kind = HelperLine::Kind::TaskStart;
        result.text = line;
    } else if (tag == QLatin1String("!p:p")) {
        result.kind = HelperLine::Kind::ProcessedFile;
        result.text = line;
        const QStringList fields = line.split(u'\t');
        // The path is the third field; with fewer fields path is left unset while the kind stays
        // ProcessedFile.
        if (fields.size() > 2)
            result.path = unescapeHelperValue(fields.at(2));
    } else if (tag == QLatin1String("!p+f")) {
        result.kind = HelperLine::Kind::ProgressBegin;
        result.text = line;
    } else if (tag == QLatin1String("!p-f")) {
        result.kind = HelperLine::Kind::ProgressEnd;
        result.text = line;
    } else if (tab >= 0) {
        result.kind = HelperLine::Kind::HeaderText;
        result.header = unescapeHelperValue(tag);
        // Split first, unescape afterwards: an escaped tab inside a value must not act as a
        // separator.
        QStringList fields = line.mid(tab + 1).split(u'\t');
        for (QString& field : fields)
            field = unescapeHelperValue(field);
        result.text = fields.join(u'\t');
    } else {
        result.kind = HelperLine::Kind::Plain;
        result.text = unescapeHelperValue(line);
    }
    return result;
}

} // namespace workplace
