/*
 * Turns release notes into formatted paragraphs at the end of a text view's document. render()
 * splits the notes at line feeds and hands each line to markup(), which strips the mark and
 * returns the text with its size, weight and paragraph kind. No state passes from one line to the
 * next, so a mark counts only at the very start of its own line. Colours, font objects and margins
 * belong to render() alone.
 */
#include "app/tools/update-window/UpdateReleaseNotes.h"

#include "app/core/appkit/AppKitColours.h"

#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/text/RichTextFormat.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>

#include <map>
#include <utility>

namespace UpdateReleaseNotes {

namespace {

// A numbered item's number: the whole run of digits, then the text after
// the blank that follows it ("= 12 Text" keeps both digits).
QString numberedItem(const QString& line)
{
    const QChar first = line.size() > 2 ? line.at(2) : QChar();
    // Without a digit, one character serves as the marker and the one after it is dropped: "= a
    // First" becomes "a", a tab, "First".
    if (!first.isDigit())
        return QString(first) + QLatin1Char('\t') + line.mid(4);
    int end = 2;
    while (end < line.size() && line.at(end).isDigit())
        ++end;
    // The blank is skipped only if it is there, so "= 7.Text" loses nothing and gives "7", a tab,
    // ".Text".
    const int textStart = end < line.size() && line.at(end) == QLatin1Char(' ') ? end + 1 : end;
    return line.mid(2, end - 2) + QLatin1Char('\t') + line.mid(textStart);
}

QColor themeColour(const char* name, const QString& appearance, QColor fallback)
{
    const QString look = appearance.isEmpty() ? QStringLiteral("NSAppearanceNameAqua") : appearance;
    const auto colour = kx::ui::Theme::instance().color(QLatin1String(name), look);
    return colour ? kx::ui::toQColor(*colour) : fallback;
}

} // namespace

Line markup(const QString& line)
{
    Line shown;
    shown.fontSize = kx::ui::appkit::NSFont::kSystemSize;
    // The whole line has to match; "--- " with a trailing blank stays ordinary text.
    if (line == QStringLiteral("---")) {
        shown.kind = Line::Kind::separator;
        shown.text = kSeparator;
        return shown;
    }
    shown.text = line;
    if (line.startsWith(QLatin1Char('#'))) {
        struct Heading {
            const char* mark;
            double size;
            double weight;
        };
        // Each mark includes its blank, so none is a prefix of another and the order of the table
        // does not matter.
        static const Heading headings[] = {
            {"# ", 22, 0}, {"## ", 17, 0}, {"### ", 15, 0}, {"#### ", 13, AppKit::NSFont_weight(QStringLiteral("NSFontWeightMedium"))}};
        for (const Heading& heading : headings) {
            const QString mark = QString::fromLatin1(heading.mark);
            if (line.startsWith(mark)) {
                shown.text = line.mid(mark.size());
                shown.fontSize = heading.size;
                shown.weight = heading.weight;
                break;
            }
        }
        // Lines such as "#tag" or "##### Deep" match no heading and keep their marks at the
        // default size.
        return shown;
    }
    if (line.startsWith(QStringLiteral("^ "))) {
        shown.text = line.mid(2);
        shown.fontSize = kx::ui::appkit::NSFont::kSmallSystemSize;
    } else if (line.startsWith(QStringLiteral("= "))) {
        shown.text = numberedItem(line);
        shown.list = true;
    } else if (line.startsWith(QStringLiteral("* "))) {
        shown.text = QStringLiteral(" \u2022\t") + line.mid(2);
        shown.list = true;
    }
    return shown;
}

void render(kx::ui::StyledText& text, const QString& notes, const QString& appearance)
{
    QTextBlockFormat plain;
    QTextBlockFormat listStyle;
    listStyle.setTabPositions({QTextOption::Tab(kListIndent, QTextOption::LeftTab)});
    listStyle.setLeftMargin(kListIndent);
    // The negative indent cancels the margin for the first line only: the marker starts at 23 - 23
    // = 0, while wrapped lines start at 23. The tab that markup() puts after the marker separates
    // it from the text.
    listStyle.setTextIndent(-kListIndent);
    listStyle.setBottomMargin(plain.bottomMargin() + kListParagraphSpacing);

    const QColor textColour = themeColour("textColor", appearance, Qt::black);
    // The rule is the thick strike-through of the blanks, in the colour of
    // the area under a page; the separator has no font or colour of its own.
    QTextCharFormat separator;
    separator.setProperty(kx::ui::text::StrikethroughStyleProperty, kStrikethroughThick);
    separator.setProperty(kx::ui::text::StrikethroughColorProperty,
                          themeColour("underPageBackgroundColor", appearance, QColor(0x97, 0x97, 0x99)));

    text.beginEditing();
    if (QTextDocument* document = text.document()) {
        // Starting from the present format keeps the root frame's other properties.
        QTextFrameFormat frame = document->rootFrame()->frameFormat();
        frame.setLeftMargin(kInsetWidth);
        frame.setRightMargin(kInsetWidth);
        frame.setTopMargin(kInsetHeight);
        frame.setBottomMargin(kInsetHeight);
        document->rootFrame()->setFrameFormat(frame);
    }
    QTextCharFormat body;
    body.setForeground(textColour);
    body.setProperty(kx::ui::text::ColorRoleProperty, QStringLiteral("textColor"));
    // One cursor for the whole text: every line starts a paragraph of its
    // own, which takes the line's paragraph style.
    if (QTextDocument* document = text.document()) {
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        // The few fonts of the notes are made once each.
        std::map<std::pair<double, double>, QFont> fonts;
        for (const QString& line : notes.split(QLatin1Char('\n'))) {
            const Line shown = markup(line);
            if (shown.kind == Line::Kind::separator) {
                // A paragraph begun by a line feed inherits the format of the one before, so plain
                // has to be set too, or text after a list item would stay indented.
                cursor.setBlockFormat(plain);
                // The separator's text brings its own line feeds, so none is added here.
                cursor.insertText(shown.text, separator);
                continue;
            }
            // Comparing doubles exactly works here, since equal styles come from the same
            // constants in markup().
            const std::pair key{shown.fontSize, shown.weight};
            auto font = fonts.find(key);
            if (font == fonts.end())
                font = fonts.emplace(key, kx::ui::appkit::NSFont::system(shown.fontSize, shown.weight)->font()).first;
            // One format serves all text lines: the font is replaced each time, the colour and its
            // role stay.
            body.setFont(font->second);
            cursor.setBlockFormat(shown.list ? listStyle : plain);
            cursor.insertText(shown.text + QLatin1Char('\n'), body);
        }
        cursor.endEditBlock();
    }
    text.endEditing();
}

} // namespace UpdateReleaseNotes
