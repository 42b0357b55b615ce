// Text comparisons that ignore letter case. Every rule of the program that
// compares, searches or replaces text "ignoring letter case" goes through here,
// so they all agree: full Unicode case folding ("STRASSE" matches "straße" only
// where folding makes them equal), counted in characters, never bytes.
#pragma once

#include <QString>

namespace Tarnkit {

QString foldCase(const QString& text);

bool sameText(const QString& a, const QString& b);
// <0, 0 or >0, like QString::compare, on folded texts.
int compareText(const QString& a, const QString& b);

bool startsWithText(const QString& text, const QString& prefix);
bool endsWithText(const QString& text, const QString& suffix);
bool containsText(const QString& text, const QString& part);
// Position of `part` in `text` at or after `from`, or -1.
qsizetype indexOfText(const QString& text, const QString& part, qsizetype from = 0);

// Every occurrence of `find` replaced, scanning left to right and never
// searching inside an inserted replacement; an empty `find` changes nothing.
// `text` without the first occurrence of `part`; unchanged when it holds
// none or `part` is empty.
QString removeFirstText(const QString& text, const QString& part);
QString replaceAllText(const QString& text, const QString& find, const QString& replacement);

// Each word's first letter in capitals; the rest stays as it was written
// ("XPC Service").
QString titleCaseWords(const QString& text);

} // namespace Tarnkit
