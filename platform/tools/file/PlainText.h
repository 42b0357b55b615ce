// Plain text told apart without the magic database. Most files of a bundle are
// small text resources, and the machine's file tool spends milliseconds on each
// in its text-language tests; whatever those tests say about plain text only
// becomes a display type, so such files get the tool's own wording for text no
// language test claims ("ASCII text", "Unicode text, UTF-8 text" and the
// line-ending and long-line notes, in the tool's order).
//
// Anything a magic test could name differently in a way the bundle scan acts on
// is left to the magic database: a "#!" line, markup, JSON, Perl module or
// "eval exec" lines, text-looking magic numbers (code fragments, zip variants,
// DOS headers, armoured certificates and keys), byte-order marks, control characters, unusual line endings,
// files of one byte and files larger than the part the tool examines as text.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kx::tools::filekind {

// The most of a file that the text tests look at; larger files are left to the
// magic database.
inline constexpr qsizetype kPlainTextLimit = 64 * 1024;

// `bytes` is the whole file. No value when the file is not plain text by the
// rules above.
std::optional<QString> plainTextDescription(const QByteArray& bytes);

} // namespace kx::tools::filekind
