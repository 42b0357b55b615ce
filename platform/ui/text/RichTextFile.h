// Styled text files: flat RTF files and RTFD packages (a folder holding
// "TXT.rtf" and one file per attachment, each named in the text by
// \NeXTGraphic).
//
// Reading takes either form at any path. Writing with `writeRTFD` leaves the
// form to the text: a package when the text has pictures, a flat RTF file at
// the path otherwise; a path ending in ".rtfd" is always a package (that name
// is read as one), and a path ending in ".rtf" is always a flat file with its
// pictures as \pict, because an application that reads "Credits.rtf" can read
// no package under that name. Writing is atomic: the new file or package is
// made beside the old one and then swapped into place.
#pragma once

#include "platform/core/Expected.h"
#include "platform/ui/text/RtfReader.h"

#include <QString>

class QTextCursor;
class QTextDocument;

namespace kx::ui::text {

class RichTextFile {
public:
    // Attachments larger than this are left out when reading a package.
    static constexpr qint64 maxAttachmentSize = 64LL * 1024 * 1024;
    // RTF files larger than this are refused before reading.
    static constexpr qint64 maxFileSize = 512LL * 1024 * 1024;

    // Reads the file or package at `path` at the cursor. A missing or
    // unreadable file, a package without "TXT.rtf" and a file that is not
    // RTF are failures with their reason, and leave the document untouched.
    static Expected<RtfReadReport> read(const QString& path, QTextCursor& cursor);

    // The same in two steps, for a caller that replaces its text only once
    // the file is known to be readable: the bytes (and the package they came
    // from), checked to be RTF, then the reading.
    struct Source {
        QByteArray rtf;
        QString package; // empty for a flat file
    };
    static Expected<Source> load(const QString& path);
    static RtfReadReport read(const Source& source, QTextCursor& cursor);

    // The whole document, in the form described above.
    static Expected<void> writeRTFD(const QString& path, const QTextDocument& document);
    // The whole document as a flat RTF file, pictures as \pict.
    static Expected<void> writeRTF(const QString& path, const QTextDocument& document);
};

} // namespace kx::ui::text
