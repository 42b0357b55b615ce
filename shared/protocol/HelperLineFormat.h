// The line protocol of kxhelper's standard output, which the GUI reads line by
// line while the helper runs. The helper writes it and the GUI's engine runner
// reads it; both take every tag, field position and escape from here.
//
// A tagged line is a tag and its values, each after a TAB ("!p:p" TAB name TAB
// path). Inside the values backslash, CR, LF and TAB are written "\\", "\r",
// "\n", "\t", so a file name holding a line break or a TAB can neither start a
// line of its own, split one, nor forge a tagged line. Lines of any other form
// (header TAB text, plain log text) escape their values the same way.
// Record lines ("!KXEO", "!KXMO") carry one compact JSON object after the tag
// and a TAB; JSON already escapes control characters, so nothing more is
// escaped in them.
#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace helperline {

// A progress is announced with its task names joined by ":" ("!p+f" name
// tasks), moves to its next task ("!p:s" name index), names the item being
// processed ("!p:p" name path) and ends ("!p-f" name, then an empty value).
inline constexpr QLatin1String kProgressBeginTag("!p+f");
inline constexpr QLatin1String kTaskStartTag("!p:s");
inline constexpr QLatin1String kProcessedFileTag("!p:p");
inline constexpr QLatin1String kProgressEndTag("!p-f");
// A release held back for the rest of the run ("!r:h" target folder): the
// finished application stays where the processed-file line names it, and
// takes `target`'s place only once the run that goes on in the GUI has
// passed every step; `folder`, when not empty, is the destination sub-folder
// whose earlier result goes then.
inline constexpr QLatin1String kHeldReleaseTag("!r:h");
// An error for the user: "!E:" key text.
inline constexpr QLatin1String kErrorTag("!E:");
// Record lines: an error record and a message record, each one JSON object.
inline constexpr QLatin1String kErrorRecordTag("!KXEO");
inline constexpr QLatin1String kMessageRecordTag("!KXMO");

// Where a progress line's fields stand, the tag being field 0.
inline constexpr qsizetype kProgressNameField = 1;
inline constexpr qsizetype kProgressValueField = 2;

// Backslash, CR, LF and TAB as "\\", "\r", "\n", "\t"; nothing else changes.
QString escapeLineValue(const QString& value);
// "\\", "\r", "\n", "\t" back to their characters; a backslash before any
// other character, or at the end, stays as it is.
QString unescapeLineValue(const QString& value);

// The tag and the escaped values, each after a TAB.
QString taggedLine(const QString& tag, const QStringList& values);
// A line split at its structural TABs, each field unescaped: the values
// taggedLine was given, after the tag.
QStringList lineFields(const QString& line);

QString progressBeginLine(const QString& name, const QString& tasks);
QString taskStartLine(const QString& name, qint64 index);
QString processedFileLine(const QString& name, const QString& path);
QString progressEndLine(const QString& name);
QString heldReleaseLine(const QString& target, const QString& folder);
QString errorLine(const QString& key, const QString& text);

// Whether `line` starts with `tag` and a TAB.
bool hasTag(const QString& line, const QString& tag);
// The tag, a TAB and the JSON text as it is.
QString recordLine(const QString& tag, const QString& json);
// The text after `tag` and a TAB, or the whole line when it has no such prefix.
QString recordText(const QString& line, const QString& tag);

} // namespace helperline
