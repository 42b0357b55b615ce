// Writes a QTextDocument (or part of one) as RTF that this reader, word
// processors and the command-line converters read back: a font table, a
// colour table, one \pard per paragraph with its alignment, indents,
// spacing and tab stops, one group per run with its font, size, styles and
// colours, links as HYPERLINK fields and text outside ASCII as \uN with a
// 1252 fallback. System colours and text-style fonts are written as their
// plain values plus their role name in an ignorable destination of ours, so
// other readers see the values and ours restores the roles.
//
// Pictures are \pict PNG or JPEG data in a flat file; for an RTFD package
// they become attachments, each named in the text by \NeXTGraphic and
// returned beside the RTF for the package writer to store.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QTextDocument;

namespace kx::ui::text {

struct RtfAttachment {
    QString fileName;
    QByteArray bytes;
};

struct RtfOutput {
    QByteArray rtf;
    QList<RtfAttachment> attachments; // only when written as attachments
};

enum class RtfPictures { Embedded, Attachments };

class RtfWriter {
public:
    static RtfOutput write(const QTextDocument& document, RtfPictures pictures = RtfPictures::Embedded);
    // The characters [from, to) only, as a selection is copied.
    static RtfOutput write(const QTextDocument& document, int from, int to, RtfPictures pictures = RtfPictures::Embedded);
};

} // namespace kx::ui::text
