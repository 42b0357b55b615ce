// Text that came from outside the program (another program's URL, a bundle's
// own names) shown as it is: control characters and the characters that
// change the direction of text would otherwise act in the window instead of
// showing ("txt.exe" turned into "exe.txt", a line feed starting a sentence of
// the sender's), and format characters (zero-width spaces and joiners, the
// byte-order mark, the soft hyphen) would not show at all. Such characters
// are shown as "\uXXXX" escapes ("\UXXXXXXXX" beyond the first plane).
#pragma once

#include <QString>

namespace Tarnkit {

// Whether `text` holds a control character (C0, DEL, C1), a line or paragraph
// separator or a character that sets the direction of text.
bool holdsControlOrDirection(const QString& text);

// `text` with each such character, and each format character (Unicode's
// category Cf, but for a joiner between two characters of scripts beyond
// ASCII, which shapes them), written as its escape. With `keepLines` line
// feeds and tabs stay (a carriage return before a line feed goes), so a
// multi-line text keeps its lines.
QString visibleControls(const QString& text, bool keepLines = false);

// A run of more spaces than this in a value shown in a sentence is counted
// instead: a wrapped run of them draws lines that seem to be the program's.
inline constexpr int kLongestShownSpaceRun = 3;

// One value from outside, for a line of its own in an alert: as
// visibleControls shows it, a longer run of spaces as "[N spaces]", and every
// other white space as its escape.
QString visibleValue(const QString& text);

} // namespace Tarnkit
