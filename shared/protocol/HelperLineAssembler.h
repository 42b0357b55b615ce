// The helper's output arrives in pieces of any size; this puts whole lines
// together before anything reads them. A line cut between two reads, even
// inside a UTF-8 sequence or between CR and LF, stays one line.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace helperline {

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

} // namespace helperline
