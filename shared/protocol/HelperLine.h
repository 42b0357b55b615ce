// One whole line of the helper's output, sorted by its tag with its values
// unescaped: what the GUI's engine runner acts on. Structural TABs are split
// first and each field unescaped after; record lines carry JSON and are taken
// as they are.
#pragma once

#include "shared/protocol/HelperLineFormat.h"

#include <QString>

namespace helperline {

struct HelperLine {
    enum class Kind {
        Blank,          // white space only: skipped
        ErrorRecord,    // "!KXEO" TAB JSON: `text` is the whole line
        TaskStart,      // "!p:s"
        ProcessedFile,  // "!p:p": `path` is its value
        ProgressBegin,  // "!p+f"
        ProgressEnd,    // "!p-f"
        HeldRelease,    // "!r:h": `path` the release's target, `folder` the sub-folder renewed (may be empty)
        HeaderText,     // header TAB text: `header`, `text` (later TABs kept)
        Plain,          // anything else: `text`
    };
    Kind kind = Kind::Blank;
    QString header;
    QString text;
    QString path;
    QString folder;
};

// Tags compare exactly; the progress lines keep their text as written, so a
// log shows them as the helper sent them.
HelperLine classifyHelperLine(const QString& line);

} // namespace helperline
