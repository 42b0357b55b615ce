/*
 * Turns a document into one RTF byte string in a single walk over its blocks and fragments. The
 * body is written first, because the font and colour tables fill up as runs ask for indices; the
 * header and tables are then put in front of it. Text and names go through one escaping routine
 * that appends to the body buffer, so other output has to borrow that buffer. A selection is first
 * copied into a temporary document, which is walked while pictures are still looked up in the
 * source document.
 */
#include "platform/ui/text/RtfWriter.h"

#include "platform/ui/text/FontFamilies.h"
#include "platform/ui/text/RichTextFormat.h"
#include "platform/ui/text/RtfCodePage.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>

#include <cmath>

namespace kx::ui::text {

namespace {

// RTF lengths are twips, twentieths of a point: 12.5 points gives 250. Negative lengths, such as a
// hanging first line, keep their sign.
int twips(double points) { return static_cast<int>(std::lround(points * 20)); }

// Writes no delimiter after the number. The caller must go on with a backslash, a brace, a space
// or a line break, since a digit right behind it would be read as part of the number.
void appendNumber(QByteArray& out, const char* word, long long value)
{
    out.append(word);
    out.append(QByteArray::number(value));
}

// Good for one run only: the body, tables and attachments build up in the members and are not
// reset. Both documents are held by reference and must outlive the writer.
class Writer {
public:
    Writer(const QTextDocument& walked, const QTextDocument& resources, RtfPictures pictures)
        : m_doc(walked), m_resources(resources), m_pictures(pictures)
    {
    }

    RtfOutput run();

private:
    void block(const QTextBlock& block);
    void run(const QTextCharFormat& format, const QString& text);
    void picture(const QTextImageFormat& format);
    void escaped(const QString& text);
    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);

    const QTextDocument& m_doc;
    const QTextDocument& m_resources;
    RtfPictures m_pictures;
    QByteArray m_body;
    // A font's position here is its \f number; m_fontIndex is the reverse lookup and must grow in
    // step.
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    // A colour's \cf or \cb number is its position here plus one.
    QList<QColor> m_colors;
    QHash<QRgb, int> m_colorIndex;
    QList<RtfAttachment> m_attachments;
    // Names already given out in this output, so that two pictures never share one attachment
    // file.
    QSet<QString> m_attachmentNames;
};

RtfOutput Writer::run()
{
    const QFont base = m_doc.defaultFont();
    const QString baseFamily = familyName(base);
    // Must come before any block is written: the first font asked for gets index 0, which \deff0
    // in the header names as the default. Runs without a family of their own fall back to it
    // through \plain.
    fontIndex(baseFamily.isEmpty() ? QStringLiteral("Helvetica") : baseFamily);
    m_body.reserve(m_doc.characterCount() * 2 + 256);

    bool first = true;
    for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
        // The break goes between blocks, so three blocks give two \par. One after the last block
        // would read back as an extra empty paragraph.
        if (!first)
            m_body.append("\\par\n");
        first = false;
        block(b);
    }

    QByteArray out;
    out.reserve(m_body.size() + 512);
    out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
    for (int i = 0; i < m_fonts.size(); ++i) {
        appendNumber(out, "{\\f", i);
        out.append("\\fnil\\fcharset0 ");
        const QString name = m_fonts.at(i);
        // A semicolon ends a font table entry, so a name cannot contain one.
        const QString safe = QString(name).remove(QLatin1Char(';'));
        QByteArray saved;
        // escaped appends only to m_body. The finished body is swapped out, the name is escaped
        // into the empty buffer, and the second swap restores the body and leaves the name in
        // saved.
        std::swap(saved, m_body);
        escaped(safe);
        std::swap(saved, m_body);
        out.append(saved);
        out.append(";}");
    }
    out.append("}\n{\\colortbl;");
    for (const QColor& color : std::as_const(m_colors)) {
        appendNumber(out, "\\red", color.red());
        appendNumber(out, "\\green", color.green());
        appendNumber(out, "\\blue", color.blue());
        out.append(';');
    }
    out.append("}\n");
    out.append(m_body);
    out.append("}\n");
    return RtfOutput{out, m_attachments};
}

void Writer::block(const QTextBlock& b)
{
    const QTextBlockFormat format = b.blockFormat();
    // \pard resets the paragraph settings, so zero margins and indents below can be left out
    // without inheriting those of the block before.
    m_body.append("\\pard");
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        m_body.append("\\qc");
    else if (align & Qt::AlignRight)
        m_body.append("\\qr");
    else if (align & Qt::AlignJustify)
        m_body.append("\\qj");
    else
        m_body.append("\\ql");
    if (format.leftMargin() != 0)
        appendNumber(m_body, "\\li", twips(format.leftMargin()));
    if (format.rightMargin() != 0)
        appendNumber(m_body, "\\ri", twips(format.rightMargin()));
    if (format.textIndent() != 0)
        appendNumber(m_body, "\\fi", twips(format.textIndent()));
    if (format.topMargin() != 0)
        appendNumber(m_body, "\\sb", twips(format.topMargin()));
    if (format.bottomMargin() != 0)
        appendNumber(m_body, "\\sa", twips(format.bottomMargin()));
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // With \slmult1 the unit is 1/240 of a single line: 150 percent gives 360.
        appendNumber(m_body, "\\sl", std::lround(format.lineHeight() * 240 / 100));
        m_body.append("\\slmult1");
        break;
    case QTextBlockFormat::FixedHeight:
        // The sign carries the meaning: a negative \sl is an exact height, a positive one a
        // minimum. A fixed height of 14 points gives -280.
        appendNumber(m_body, "\\sl", -twips(format.lineHeight()));
        m_body.append("\\slmult0");
        break;
    case QTextBlockFormat::MinimumHeight:
        appendNumber(m_body, "\\sl", twips(format.lineHeight()));
        m_body.append("\\slmult0");
        break;
    default:
        break;
    }
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    for (const QTextOption::Tab& tab : tabs) {
        // The kind of a tab applies to the \tx that follows, so it has to be written first. A left
        // tab has no word of its own.
        if (tab.type == QTextOption::RightTab)
            m_body.append("\\tqr");
        else if (tab.type == QTextOption::CenterTab)
            m_body.append("\\tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            m_body.append("\\tqdec");
        appendNumber(m_body, "\\tx", twips(tab.position));
    }
    m_body.append(' ');

    // Runs that share a link target go into one field, as one link.
    QString openLink;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat chr = fragment.charFormat();
        const QString href = chr.isAnchor() ? chr.anchorHref() : QString();
        // A link with a bold word in it comes as several fragments with the same target. The field
        // stays open across them and closes when the target changes; the two braces end \fldrslt
        // and \field.
        if (href != openLink) {
            if (!openLink.isEmpty())
                m_body.append("}}");
            if (!href.isEmpty()) {
                m_body.append("{\\field{\\*\\fldinst HYPERLINK \"");
                QString target = href;
                // The target stands in quotes inside the field instruction, where a bare quote
                // would end it early.
                target.replace(QLatin1Char('"'), QLatin1String("%22"));
                escaped(target);
                m_body.append("\"}{\\fldrslt ");
            }
            openLink = href;
        }
        if (chr.isImageFormat()) {
            // Neighbouring pictures with equal formats merge into one fragment with one
            // placeholder character each, so the picture is written once per character.
            const QString text = fragment.text();
            for (qsizetype i = 0; i < text.size(); ++i)
                picture(chr.toImageFormat());
        } else {
            run(chr, fragment.text());
        }
    }
    if (!openLink.isEmpty())
        m_body.append("}}");
}

// Each run is a group of its own that starts from \plain, so no style leaks into the next run and
// only what is set needs writing.
void Writer::run(const QTextCharFormat& format, const QString& text)
{
    m_body.append("{\\plain");
    const QString family = familyName(format.fontFamilies().toStringList());
    if (!family.isEmpty())
        appendNumber(m_body, "\\f", fontIndex(family));
    // \fs counts half points: 10.5 points gives 21.
    if (const double size = fontSize(format); size > 0)
        appendNumber(m_body, "\\fs", std::lround(size * 2));
    if (format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::DemiBold)
        m_body.append("\\b");
    if (format.fontItalic())
        m_body.append("\\i");
    if (format.fontUnderline())
        m_body.append("\\ul");
    if (format.fontStrikeOut())
        m_body.append("\\strike");
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        m_body.append("\\super");
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        m_body.append("\\sub");
    if (format.foreground().style() != Qt::NoBrush)
        appendNumber(m_body, "\\cf", colorIndex(format.foreground().color()));
    if (format.background().style() != Qt::NoBrush)
        appendNumber(m_body, "\\cb", colorIndex(format.background().color()));
    // After the colour: a \cf read after a role ends the role.
    if (const QString role = colorRole(format); !role.isEmpty()) {
        m_body.append("{\\*\\kxcolorrole ");
        escaped(role);
        m_body.append('}');
    }
    if (const QString role = fontRole(format); !role.isEmpty()) {
        m_body.append("{\\*\\kxfontrole ");
        escaped(role);
        m_body.append('}');
    }
    // A control word needs its delimiting space; after a group's end a space would be text.
    if (!m_body.endsWith('}'))
        m_body.append(' ');
    escaped(text);
    m_body.append('}');
}

// Writes nothing when the bytes are missing or cannot be decoded, so the text around the picture
// still comes out. JPEG and PNG data is passed on as it is, without recompression.
void Writer::picture(const QTextImageFormat& format)
{
    QByteArray bytes = pictureBytes(m_resources, format.name());
    if (bytes.isEmpty())
        return;
    const bool jpeg = bytes.startsWith("\xFF\xD8");
    if (!jpeg && !bytes.startsWith("\x89PNG")) {
        // A picture in another format is stored as PNG.
        QImage image;
        image.loadFromData(bytes);
        if (image.isNull())
            return;
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize pixels = QImageReader(&buffer).size();
    // Without a size in the format, one pixel counts as one point. The lower bound of 1 covers a
    // size that QImageReader cannot tell, which it gives as -1.
    const double width = format.width() > 0 ? format.width() : std::max(1, pixels.width());
    const double height = format.height() > 0 ? format.height() : std::max(1, pixels.height());

    if (m_pictures == RtfPictures::Attachments) {
        QString name = format.stringProperty(AttachmentNameProperty);
        // The name becomes a file in the package, so it may not be a path, a hidden file or the
        // package's own text file.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("TXT.rtf") || name.startsWith(QLatin1Char('.')))
            name = QStringLiteral("Pasted Graphic.%1").arg(jpeg ? QStringLiteral("jpg") : QStringLiteral("png"));
        if (m_attachmentNames.contains(name)) {
            // The number goes before the extension: a second a.png becomes "a 2.png", a third "a
            // 3.png".
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            const QString stem = dot > 0 ? name.left(dot) : name;
            const QString extension = dot > 0 ? name.mid(dot) : QString();
            int number = 1;
            do {
                name = QStringLiteral("%1 %2%3").arg(stem).arg(++number).arg(extension);
            } while (m_attachmentNames.contains(name));
        }
        m_attachmentNames.insert(name);
        m_attachments.append(RtfAttachment{name, bytes});
        m_body.append("{{\\NeXTGraphic ");
        escaped(name);
        appendNumber(m_body, " \\width", twips(width));
        appendNumber(m_body, " \\height", twips(height));
        m_body.append(" \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\\'ac}");
        return;
    }

    m_body.append(jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip");
    appendNumber(m_body, "\\picw", pixels.width());
    appendNumber(m_body, "\\pich", pixels.height());
    appendNumber(m_body, "\\picwgoal", twips(width));
    appendNumber(m_body, "\\pichgoal", twips(height));
    // Ends the last number. Without it the first hex digits of the picture would be read as part
    // of \pichgoal.
    m_body.append('\n');
    const QByteArray hex = bytes.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        m_body.append(hex.mid(i, 128));
        m_body.append('\n');
    }
    m_body.append('}');
}

void Writer::escaped(const QString& text)
{
    static const char digits[] = "0123456789abcdef";
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code >= 0x20 && code < 0x7F) {
            if (code == '\\' || code == '{' || code == '}')
                m_body.append('\\');
            m_body.append(static_cast<char>(code));
            continue;
        }
        switch (code) {
        case '\t':
            // The space ends the control word and is swallowed by the reader; without it a
            // following letter would change the word.
            m_body.append("\\tab ");
            continue;
        case QChar::LineSeparator:
        case '\n':
            m_body.append("\\line ");
            continue;
        case 0x00A0:
            m_body.append("\\~");
            continue;
        // Only marks the place of an embedded object and has no text of its own.
        case QChar::ObjectReplacementCharacter:
            continue;
        default:
            break;
        }
        if (code < 0x20 || code == 0x7F)
            continue;
        // \uN is a signed 16-bit number; the fallback follows for older readers.
        appendNumber(m_body, "\\u", code > 0x7FFF ? static_cast<int>(code) - 0x10000 : static_cast<int>(code));
        if (const unsigned char byte = encodeWindows1252(c)) {
            m_body.append("\\'");
            m_body.append(digits[byte >> 4]);
            m_body.append(digits[byte & 0xF]);
        } else {
            m_body.append('?');
        }
    }
}

int Writer::fontIndex(const QString& family)
{
    const auto found = m_fontIndex.constFind(family);
    if (found != m_fontIndex.cend())
        return *found;
    const int index = static_cast<int>(m_fonts.size());
    m_fonts.append(family);
    m_fontIndex.insert(family, index);
    return index;
}

int Writer::colorIndex(const QColor& color)
{
    // rgb() drops the alpha, which the table cannot hold, so colours that differ only in alpha
    // share one entry.
    const QRgb rgb = color.rgb();
    const auto found = m_colorIndex.constFind(rgb);
    if (found != m_colorIndex.cend())
        return *found;
    m_colors.append(QColor::fromRgb(rgb));
    // Entry 0 is "auto": the table's first colour is number 1.
    const int index = static_cast<int>(m_colors.size());
    m_colorIndex.insert(rgb, index);
    return index;
}

} // namespace

RtfOutput RtfWriter::write(const QTextDocument& document, RtfPictures pictures)
{
    return Writer(document, document, pictures).run();
}

RtfOutput RtfWriter::write(const QTextDocument& document, int from, int to, RtfPictures pictures)
{
    // QTextCursor takes a non-const document, but this cursor only selects and copies.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // The count includes the final paragraph separator: "abc" counts 4, so 3 is the last valid
    // position and a larger end is cut to it.
    const int last = document.characterCount() - 1;
    cursor.setPosition(std::clamp(from, 0, last));
    cursor.setPosition(std::clamp(to, 0, last), QTextCursor::KeepAnchor);
    QTextDocument part;
    // Keeps font 0 the same as when the whole document is written.
    part.setDefaultFont(document.defaultFont());
    QTextCursor(&part).insertFragment(cursor.selection());
    return Writer(part, document, pictures).run();
}

} // namespace kx::ui::text
