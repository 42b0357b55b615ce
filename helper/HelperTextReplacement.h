// The helper's build of the document-mode token replacement: the shared
// replacement, plus an error line on the helper's output each time a document
// without a source application is asked to fill its tokens, so that the GUI
// shows why "$(bundleName)" and its kin stayed in the text.
#pragma once

#include <QString>

#include <functional>

namespace kxhelper {

// "!E:", a TAB, "Dynamic Text Replacement error: No bundle!" and a TAB: an
// error line with an empty text part.
QString missingSourceErrorLine();

// Sends that line to `writeLine` (the helper's one output writer) whenever
// the replacement runs without a source application. An empty function
// removes the hook again.
void installTextReplacementHook(std::function<void(const QString& line)> writeLine);

} // namespace kxhelper
