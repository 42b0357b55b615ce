// The release notes of an offered update: plain text with a small line
// mark-up ("# " … "#### " headings, "^ " small print, "= " numbered and "* "
// bulleted list items, "---" a separator) rendered into the notes' text view
// in one edit batch, so the text is laid out once however long it is.
#pragma once

#include <QString>

namespace kx::ui {
class StyledText;
}

namespace UpdateReleaseNotes {

// How one line shows.
struct Line {
    enum class Kind { text, separator };
    Kind kind = Kind::text;
    QString text;          // without the line feed that follows every line
    double fontSize = 13;  // points
    double weight = 0;     // the system font's weight (0 regular, 0.23 medium)
    bool list = false;     // the list paragraph style
};

Line markup(const QString& line);

// The separator's text and the list style's numbers.
inline const QString kSeparator = QStringLiteral("\n\u00A0 \t \u00A0\n\n");
constexpr int kStrikethroughThick = 2;
constexpr double kListIndent = 23;
constexpr double kListParagraphSpacing = 5;
// The text view's container inset, horizontal and vertical.
constexpr double kInsetWidth = 20;
constexpr double kInsetHeight = 6;

// Appends the notes, split at line feeds, to the text (which the caller has
// emptied) in the colours of the appearance (empty: the light one).
void render(kx::ui::StyledText& text, const QString& notes, const QString& appearance);

} // namespace UpdateReleaseNotes
