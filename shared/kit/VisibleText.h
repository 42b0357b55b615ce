// Text that came from outside the program (another program's URL, a bundle's
// own names) shown as it is: control characters and the characters that
// change the direction of text would otherwise act in the window instead of
// showing ("txt.exe" turned into "exe.txt", a line feed starting a sentence of
// the sender's). Such characters are shown as "\uXXXX" escapes.
#pragma once

#include <QString>

namespace Tarnkit {

// Whether `text` holds a control character (C0, DEL, C1), a line or paragraph
// separator or a character that sets the direction of text.
bool holdsControlOrDirection(const QString& text);

// `text` with each such character written as "\u" and four hexadecimal
// digits. With `keepLines` line feeds and tabs stay (a carriage return before
// a line feed goes), so a multi-line text keeps its lines.
QString visibleControls(const QString& text, bool keepLines = false);

} // namespace Tarnkit
