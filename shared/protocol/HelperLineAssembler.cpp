#include "shared/protocol/HelperLineAssembler.h"

namespace helperline {

QStringList HelperLineAssembler::feed(const QByteArray& bytes)
{
    m_tail.append(bytes);
    return take(false);
}

QStringList HelperLineAssembler::flush()
{
    return take(true);
}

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
        m_tail.remove(0, start);
    }
    return lines;
}

} // namespace helperline
