// Reads RTF into a QTextDocument at a cursor: what notes, credits and About
// boxes carry — paragraphs and line breaks, the font and colour tables, font
// sizes, bold, italic, underline, strikethrough, text and background colour,
// alignment, indents, spacing, tab stops, HYPERLINK fields, \uN with \ucN,
// \'hh in the code pages 1252 and Mac Roman, PNG and JPEG pictures (\pict, or
// an RTFD package's attachments named by \NeXTGraphic), and our own role
// destinations (RichTextFormat.h). Destinations it does not know are skipped.
//
// Files come from outside, so the reader never trusts them: it parses
// without recursion, bounds group nesting, checks each \bin length against
// the bytes that are left, and allocates nothing from a count in the file. A
// file that is RTF but broken gives the text read up to the fault plus the
// reason; a file that is not RTF at all is a failure.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

class QTextCursor;

namespace kx::ui::text {

struct RtfReadReport {
    // Empty when the whole file was read; otherwise why reading stopped
    // early or what was left out (a missing attachment), with the text read
    // so far in the document.
    QString problem;
};

struct RtfReadOptions {
    // An RTFD package's attachment by the file name \NeXTGraphic gives;
    // empty bytes when there is none. Without a loader such pictures are
    // left out.
    std::function<QByteArray(const QString& fileName)> attachment;
};

class RtfReader {
public:
    // Groups may nest this deep; Cocoa and word processors stay far below.
    static constexpr int maxDepth = 256;

    // Fails, leaving the document untouched, when the bytes are not RTF.
    static Expected<RtfReadReport> read(QByteArrayView rtf, QTextCursor& cursor, const RtfReadOptions& options = {});
    // Why the bytes are not RTF at all; empty when they begin as RTF does.
    static QString notRtf(QByteArrayView bytes);
};

} // namespace kx::ui::text
