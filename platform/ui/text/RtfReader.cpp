/*
 * Turns RTF bytes into styled text and pictures at a text cursor, in one pass over the input.
 * `RtfReader::read` checks the opening and hands the bytes to a `Parser`, whose `run` splits them
 * into groups, control words, symbols and plain bytes. A stack of `GroupState` holds the
 * formatting and destination in force; a brace pushes a copy or pops back to the outer one. Body
 * characters gather in a run of one format, which `flush` inserts before a paragraph end, a
 * picture or a change of format, while fonts, colours, fields and roles are collected aside for
 * later words to use.
 */
#include "platform/ui/text/RtfReader.h"

#include "platform/core/HexDigits.h"
#include "platform/ui/text/FontFamilies.h"
#include "platform/ui/text/RichTextFormat.h"
#include "platform/ui/text/RtfCodePage.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImageReader>
#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextImageFormat>

#include <algorithm>
#include <vector>

namespace kx::ui::text {

namespace {

// Sizes in a file are twips (1/20 point); pictures larger than this many
// points on a side are shown at this size, so a hostile goal cannot make a
// layout of absurd size.
constexpr double maxPictureSide = 10000;

// Where the current group's characters and words go. Nested groups inherit it, so a font entry in
// braces of its own still reaches the font table.
enum class Destination {
    Text,        // body text, field results
    Skip,        // anything we do not read
    FontTable,
    ColorTable,
    Picture,
    FieldInstruction,
    ColorRole,   // our own: the role of a system colour
    FontRole,    // our own: the role of a text-style font
    Attachment,  // \NeXTGraphic: an RTFD attachment's file name
};

// `None` stands for metafiles and bitmaps too, which `finishPicture` drops.
enum class PictureKind { None, Png, Jpeg };

// What a brace saves and restores: `openGroup` copies the whole struct, so a change made inside a
// group ends with it. Anything that must outlive a group is kept in `Parser` instead.
struct GroupState {
    QTextCharFormat chr;
    QTextBlockFormat para;
    Destination destination = Destination::Text;
    CodePage page = CodePage::Windows1252;
    int unicodeSkip = 1;
    // An index rather than a pointer, because `m_fields` grows while groups refer to it; -1
    // outside a field.
    int field = -1;           // index of the field this group is inside
    // True just for the group that opened the destination, not for those nested in it, so that
    // `finishDestination` runs once, at the right brace.
    bool ownsDestination = false;
    bool skipPlaceholder = false; // the character after an attachment stands for it
    int lineSpacing = 0;      // \sl, until \slmult tells how to read it
    QTextOption::TabType tabType = QTextOption::LeftTab;
};

// One font table entry. A charset of -1 means the entry gave none, and `applyFont` then uses the
// document's code page.
struct Font {
    QString name;
    int charset = -1;
};

// The text of a field's \fldinst, kept until its \fldrslt needs the link target.
struct Field {
    QString instruction;
};

struct PictureData {
    PictureKind kind = PictureKind::None;
    QByteArray bytes;
    // The first digit of a hex pair still waiting for its second, or -1; it carries across line
    // ends and other bytes in between.
    int hexHigh = -1;
    double goalWidth = 0, goalHeight = 0; // points
    int pixelWidth = 0, pixelHeight = 0;
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The link target in a field instruction, empty for other kinds of field. `HYPERLINK "notes.txt"`
// leaves `"notes.txt"` after the keyword's 9 letters, and the text between the quotes is taken.
// Without a closing quote the target is all the rest, and without quotes it ends at the first
// space.
QString hyperlinkTarget(const QString& instruction)
{
    const QString trimmed = instruction.trimmed();
    if (!trimmed.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QString rest = trimmed.mid(9).trimmed();
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
        return end < 0 ? rest.mid(1) : rest.mid(1, end - 1);
    }
    const qsizetype space = rest.indexOf(QLatin1Char(' '));
    return space < 0 ? rest : rest.left(space);
}

// One parser reads one input. It keeps a view of the bytes and references to the cursor and the
// options, so all three must outlive `run`.
class Parser {
public:
    Parser(QByteArrayView rtf, QTextCursor& cursor, const RtfReadOptions& options)
        : m_in(rtf), m_cursor(cursor), m_options(options)
    {
    }

    RtfReadReport run();

private:
    // tokens
    void controlWord(const QByteArray& word, bool hasParam, int param);
    bool documentWord(const QByteArray& word, int param);
    bool characterWord(const QByteArray& word, int param);
    bool characterFormatWord(const QByteArray& word, bool hasParam, int param);
    void paragraphFormatWord(const QByteArray& word, bool hasParam, int param);
    void controlSymbol(char symbol);
    void openGroup();
    void closeGroup();
    void text(QChar c);
    void byteText(unsigned char byte);

    // destinations
    void startDestination(Destination destination);
    void finishDestination(const GroupState& ended);
    void finishPicture();
    void finishAttachment(const GroupState& ended);

    // output
    void flush();
    void endParagraph();
    void insertPicture(const QByteArray& bytes, double goalWidth, double goalHeight, const QString& attachmentName);
    void applyFont(int index);
    QColor colorAt(int index) const;
    void charFormatChanged() { m_formatDirty = true; }
    // Ends the read at the next turn of `run`'s loop. Text already inserted stays, and the first
    // problem recorded is the one reported.
    void stop(const QString& problem)
    {
        if (m_problem.isEmpty())
            m_problem = problem;
        m_stopped = true;
    }
    // Records a problem that reading can go on past; like `stop`, it does not replace an earlier
    // one.
    void note(const QString& problem)
    {
        if (m_problem.isEmpty())
            m_problem = problem;
    }

    // The innermost open group. The stack must not be empty, which is why `run` checks it before
    // handing on words, symbols and text.
    GroupState& state() { return m_stack.back(); }

    QByteArrayView m_in;
    qsizetype m_pos = 0;
    QTextCursor& m_cursor;
    const RtfReadOptions& m_options;

    std::vector<GroupState> m_stack;
    // Set by \* until the next word, symbol or byte decides whether the group's destination is
    // known.
    bool m_ignorablePending = false;
    int m_skipCount = 0;          // fallback characters still to skip after \uN
    CodePage m_documentPage = CodePage::Windows1252;
    int m_defaultFont = -1;
    QHash<int, Font> m_fonts;
    int m_currentFont = -1;       // font table entry being read
    QList<QColor> m_colors;
    // -1 marks a component the current colour entry has not given; three of them make the entry
    // "auto".
    int m_red = -1, m_green = -1, m_blue = -1;
    std::vector<Field> m_fields;
    PictureData m_picture;
    QString m_destinationText;    // fonts' names, roles, attachment names
    double m_attachmentWidth = 0, m_attachmentHeight = 0;

    // Characters waiting to be inserted together, all in `m_runFormat`.
    QString m_run;
    QTextCharFormat m_runFormat;
    // True when the group's format may differ from `m_runFormat`, so that `text` compares formats
    // only then and not for each character.
    bool m_formatDirty = true;
    // The format of the last paragraph, which may have no \par of its own to set it.
    QTextBlockFormat m_finalPara;
    bool m_wroteAnything = false;

    QString m_problem;
    bool m_stopped = false;
};

// Reads tokens until the outermost group closes, the input ends or `stop` is called. The changes
// form one undo step, and the loop leaves by `break`, never by `return`, so that the edit block is
// closed in each case.
RtfReadReport Parser::run()
{
    m_stack.reserve(32);
    m_cursor.beginEditBlock();
    const qsizetype size = m_in.size();
    bool ended = false;
    while (m_pos < size && !m_stopped) {
        const char c = m_in[m_pos];
        if (ended) {
            // Writers end files with line ends and sometimes NULs; anything else is left unread.
            if (c != '\r' && c != '\n' && c != ' ' && c != '\0' && c != '\t') {
                note(QStringLiteral("text after the end of the document at offset %1 was not read").arg(m_pos));
                break;
            }
            ++m_pos;
            continue;
        }
        if (c == '{') {
            ++m_pos;
            openGroup();
        } else if (c == '}') {
            ++m_pos;
            closeGroup();
            if (m_stack.empty())
                ended = true;
        } else if (c == '\\') {
            ++m_pos;
            if (m_pos >= size) {
                stop(QStringLiteral("the file ends inside a control word"));
                break;
            }
            const char next = m_in[m_pos];
            if (isLetter(next)) {
                const qsizetype start = m_pos;
                while (m_pos < size && isLetter(m_in[m_pos]))
                    ++m_pos;
                // RTF control words are at most 32 letters: a longer one is read as an
                // unknown word, cut short, so a hostile file cannot make it huge.
                const QByteArray word = m_in.sliced(start, std::min<qsizetype>(m_pos - start, 40)).toByteArray();
                bool hasParam = false;
                bool negative = false;
                long long param = 0;
                // A hyphen is a sign only when a digit follows: \li-360 gives -360, while in
                // \tab-x the hyphen is left for the text.
                if (m_pos < size && m_in[m_pos] == '-' && m_pos + 1 < size && isDigit(m_in[m_pos + 1])) {
                    negative = true;
                    ++m_pos;
                }
                while (m_pos < size && isDigit(m_in[m_pos])) {
                    hasParam = true;
                    // Capping at each digit keeps a long number from overflowing: 99999999999
                    // stops at 2147483648 and is then clamped to 2147483647.
                    param = std::min<long long>(param * 10 + (m_in[m_pos] - '0'), 1LL << 31);
                    ++m_pos;
                }
                // One space after a control word ends it and is not text; a second one is.
                if (m_pos < size && m_in[m_pos] == ' ')
                    ++m_pos;
                if (negative)
                    param = -param;
                // Leaving out -2147483648 lets later code negate the value without overflow.
                param = std::clamp<long long>(param, -2147483647LL, 2147483647LL);
                if (m_stack.empty()) {
                    stop(QStringLiteral("a control word outside the document's group at offset %1").arg(start - 1));
                    break;
                }
                controlWord(word, hasParam, static_cast<int>(param));
            } else {
                ++m_pos;
                if (m_stack.empty()) {
                    stop(QStringLiteral("text outside the document's group at offset %1").arg(m_pos - 2));
                    break;
                }
                controlSymbol(next);
            }
        } else {
            ++m_pos;
            if (m_stack.empty()) {
                stop(QStringLiteral("text outside the document's group at offset %1").arg(m_pos - 1));
                break;
            }
            // Raw line ends only wrap the file. They are dropped here, before they could count as
            // a fallback character or use up a pending \*.
            if (c == '\r' || c == '\n')
                continue;
            byteText(static_cast<unsigned char>(c));
        }
    }
    if (!m_stack.empty() && !m_stopped)
        note(QStringLiteral("the file ends inside %1 open group(s)").arg(m_stack.size()));
    // After a full read the stack is empty and `closeGroup` has already set the last paragraph's
    // format; a read cut short takes it from the innermost open group.
    if (!m_stack.empty()) {
        m_finalPara = m_stack.front().para;
        if (m_stack.size() > 1)
            m_finalPara = m_stack.back().para;
    }
    // `flush` sets `m_wroteAnything`, so the last run has to go in before the test below. A read
    // that inserted nothing leaves the cursor's paragraph as it was.
    flush();
    if (m_wroteAnything)
        m_cursor.setBlockFormat(m_finalPara);
    m_cursor.endEditBlock();
    return RtfReadReport{m_problem};
}

void Parser::openGroup()
{
    if (static_cast<int>(m_stack.size()) >= RtfReader::maxDepth) {
        stop(QStringLiteral("groups nested deeper than %1 at offset %2").arg(RtfReader::maxDepth).arg(m_pos - 1));
        return;
    }
    if (m_stack.empty()) {
        m_stack.push_back(GroupState{});
    } else {
        GroupState child = m_stack.back();
        child.ownsDestination = false;
        child.skipPlaceholder = false;
        m_stack.push_back(std::move(child));
    }
    m_ignorablePending = false;
    m_skipCount = 0;
    charFormatChanged();
}

void Parser::closeGroup()
{
    if (m_stack.empty())
        return;
    m_skipCount = 0;
    m_ignorablePending = false;
    // The group is popped before its destination is finished, so that `state()` there is the
    // enclosing group: this is how the role in {\*\kxcolorrole labelColor} lands on the text after
    // the brace.
    GroupState ended = std::move(m_stack.back());
    m_stack.pop_back();
    if (m_stack.empty())
        m_finalPara = ended.para;
    if (ended.ownsDestination)
        finishDestination(ended);
    charFormatChanged();
}

// Turns the current group into the given destination and clears what it collects into. Fonts,
// roles and attachments share `m_destinationText`, so it must start empty here.
void Parser::startDestination(Destination destination)
{
    GroupState& s = state();
    s.destination = destination;
    s.ownsDestination = true;
    m_ignorablePending = false;
    switch (destination) {
    case Destination::Picture:
        m_picture = PictureData{};
        break;
    case Destination::ColorRole:
    case Destination::FontRole:
    case Destination::Attachment:
        m_destinationText.clear();
        m_attachmentWidth = m_attachmentHeight = 0;
        break;
    case Destination::FontTable:
        m_currentFont = -1;
        m_destinationText.clear();
        break;
    default:
        break;
    }
}

void Parser::finishDestination(const GroupState& ended)
{
    switch (ended.destination) {
    case Destination::Picture:
        finishPicture();
        break;
    case Destination::ColorRole:
        // A blank role is ignored and leaves the enclosing group's format as it was.
        if (!m_stack.empty() && !m_destinationText.trimmed().isEmpty()) {
            state().chr.setProperty(ColorRoleProperty, m_destinationText.trimmed());
            charFormatChanged();
        }
        break;
    case Destination::FontRole:
        if (!m_stack.empty() && !m_destinationText.trimmed().isEmpty()) {
            state().chr.setProperty(FontRoleProperty, m_destinationText.trimmed());
            charFormatChanged();
        }
        break;
    case Destination::Attachment:
        finishAttachment(ended);
        break;
    case Destination::FontTable:
        // The default font is known only now; text before any \f uses it.
        if (!m_stack.empty() && m_defaultFont >= 0 && m_fonts.contains(m_defaultFont)) {
            // The open groups copied their state before the table was read, so the default family
            // is set in each of them, not only in the innermost; groups opened later inherit it.
            for (GroupState& s : m_stack) {
                s.chr.setFontFamilies(drawnFamilies(m_fonts.value(m_defaultFont).name));
                if (m_fonts.value(m_defaultFont).charset == 77)
                    s.page = CodePage::MacRoman;
            }
        }
        break;
    default:
        break;
    }
}

// Inserts the picture that a \pict group collected. Nothing is inserted when the kind was not
// named or is not read, when there are no bytes, or when the \pict sits in a group that is not
// body text.
void Parser::finishPicture()
{
    PictureData picture = std::move(m_picture);
    m_picture = PictureData{};
    if (picture.kind == PictureKind::None || picture.bytes.isEmpty())
        return;
    if (m_stack.empty() || state().destination != Destination::Text)
        return;
    insertPicture(picture.bytes, picture.goalWidth, picture.goalHeight, {});
}

void Parser::finishAttachment(const GroupState&)
{
    const QString name = m_destinationText.trimmed();
    if (m_stack.empty())
        return;
    // Set even when the attachment cannot be read, so that its placeholder character does not show
    // up as text.
    state().skipPlaceholder = true;
    if (name.isEmpty())
        return;
    QByteArray bytes;
    if (m_options.attachment)
        bytes = m_options.attachment(name);
    // Without a callback `bytes` stays empty too, so the attachment is noted as unreadable and the
    // text goes on.
    if (bytes.isEmpty()) {
        note(QStringLiteral("the attachment \"%1\" could not be read").arg(name));
        return;
    }
    insertPicture(bytes, m_attachmentWidth, m_attachmentHeight, name);
}

void Parser::insertPicture(const QByteArray& bytes, double goalWidth, double goalHeight, const QString& attachmentName)
{
    // Text read before the picture must reach the document first, or the picture would land ahead
    // of it.
    flush();
    QTextDocument* document = m_cursor.document();
    if (!document)
        return;
    if (goalWidth <= 0 || goalHeight <= 0) {
        // Only the header is read here: the picture is decoded when drawn.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // A missing side is taken from the picture itself, one pixel as one point. An unreadable
        // header gives no positive size, and that side is then left out of the format.
        if (goalWidth <= 0)
            goalWidth = size.width() > 0 ? size.width() : 0;
        if (goalHeight <= 0)
            goalHeight = size.height() > 0 ? size.height() : 0;
    }
    QTextImageFormat image;
    image.setName(addPicture(*document, bytes));
    if (goalWidth > 0)
        image.setWidth(std::min(goalWidth, maxPictureSide));
    if (goalHeight > 0)
        image.setHeight(std::min(goalHeight, maxPictureSide));
    if (!attachmentName.isEmpty())
        image.setProperty(AttachmentNameProperty, attachmentName);
    m_cursor.insertImage(image);
    m_wroteAnything = true;
}

// Sets the family and the code page for \fN. Charset 77 reads bytes as Mac Roman, 0 as Windows
// 1252, and any other, or none, in the document's page. An index missing from the table keeps the
// family and returns to the document's page.
void Parser::applyFont(int index)
{
    GroupState& s = state();
    const auto found = m_fonts.constFind(index);
    if (found == m_fonts.cend()) {
        s.page = m_documentPage;
        return;
    }
    // An entry without a name changes only the code page.
    if (!found->name.isEmpty())
        s.chr.setFontFamilies(drawnFamilies(found->name));
    s.page = found->charset == 77 ? CodePage::MacRoman : (found->charset == 0 ? CodePage::Windows1252 : m_documentPage);
    charFormatChanged();
}

// An index outside the table gives an invalid colour, the same as an "auto" entry, and the callers
// then clear the property.
QColor Parser::colorAt(int index) const
{
    if (index < 0 || index >= m_colors.size())
        return {};
    return m_colors.at(index);
}

// Routes a control word. The order matters: \bin comes first, because its bytes must be passed
// over whatever the state, then fallback skipping, then the word after \*, and only then the
// destination's own words.
void Parser::controlWord(const QByteArray& word, bool hasParam, int param)
{
    GroupState& s = state();

    // \bin's bytes are data in every destination, skipped ones included.
    if (word == "bin") {
        const qsizetype length = hasParam ? std::max(0, param) : 0;
        if (length > m_in.size() - m_pos) {
            stop(QStringLiteral("\\bin of %1 bytes at offset %2 runs past the end of the file").arg(length).arg(m_pos));
            return;
        }
        if (s.destination == Destination::Picture)
            m_picture.bytes.append(m_in.sliced(m_pos, length).toByteArray());
        // The bytes are jumped over in one go, since a brace or backslash among them is data.
        m_pos += length;
        return;
    }

    if (m_skipCount > 0 && s.destination == Destination::Text) {
        --m_skipCount;
        return;
    }

    if (m_ignorablePending) {
        m_ignorablePending = false;
        if (word == "fldinst") {
            startDestination(Destination::FieldInstruction);
        } else if (word == "kxcolorrole") {
            startDestination(Destination::ColorRole);
        } else if (word == "kxfontrole") {
            startDestination(Destination::FontRole);
        } else if (word == "shppict") {
            // A picture container word processors write; its \pict is ours to read.
        } else {
            // An unknown word after \* hides its group. Without the mark, an unknown word is
            // passed over and the text after it is read.
            startDestination(Destination::Skip);
        }
        return;
    }

    // Outside body text the document and format words further down are not reached, so \b in a
    // font table has no effect.
    switch (s.destination) {
    case Destination::Skip:
        return;
    case Destination::FontTable:
        if (word == "f") {
            m_currentFont = param;
            m_destinationText.clear();
            // The entry exists from here on, with an empty name until the `;` that ends it; a
            // number used twice replaces the earlier entry.
            m_fonts.insert(param, Font{});
        } else if (word == "fcharset" && m_currentFont >= 0) {
            m_fonts[m_currentFont].charset = param;
        } else if (word == "falt" || word == "panose" || word == "fname") {
            startDestination(Destination::Skip);
        }
        return;
    case Destination::ColorTable:
        if (word == "red")
            m_red = std::clamp(param, 0, 255);
        else if (word == "green")
            m_green = std::clamp(param, 0, 255);
        else if (word == "blue")
            m_blue = std::clamp(param, 0, 255);
        return;
    case Destination::Picture:
        // Goals are in twips: \picwgoal2880 gives 2880 / 20 = 144 points.
        if (word == "pngblip")
            m_picture.kind = PictureKind::Png;
        else if (word == "jpegblip")
            m_picture.kind = PictureKind::Jpeg;
        else if (word == "picwgoal")
            m_picture.goalWidth = std::max(0, param) / 20.0;
        else if (word == "pichgoal")
            m_picture.goalHeight = std::max(0, param) / 20.0;
        else if (word == "picw")
            m_picture.pixelWidth = param;
        else if (word == "pich")
            m_picture.pixelHeight = param;
        else if (word == "wmetafile" || word == "emfblip" || word == "macpict" || word == "dibitmap" || word == "wbitmap")
            m_picture.kind = PictureKind::None;
        return;
    case Destination::Attachment:
        if (word == "width")
            m_attachmentWidth = std::max(0, param) / 20.0;
        else if (word == "height")
            m_attachmentHeight = std::max(0, param) / 20.0;
        return;
    case Destination::FieldInstruction:
    case Destination::ColorRole:
    case Destination::FontRole:
        if (word == "field")
            return;
        return;
    case Destination::Text:
        break;
    }

    if (documentWord(word, param) || characterWord(word, param))
        return;
    if (characterFormatWord(word, hasParam, param))
        charFormatChanged();
    else
        paragraphFormatWord(word, hasParam, param);
}

// The document's own words and those that open a destination; whether
// `word` was one.
bool Parser::documentWord(const QByteArray& word, int param)
{
    GroupState& s = state();
    if (word == "rtf" || word == "ansi") {
        if (word == "ansi")
            m_documentPage = CodePage::Windows1252;
        return true;
    }
    if (word == "mac") {
        m_documentPage = CodePage::MacRoman;
        s.page = CodePage::MacRoman;
        return true;
    }
    if (word == "ansicpg") {
        m_documentPage = param == 10000 ? CodePage::MacRoman : CodePage::Windows1252;
        s.page = m_documentPage;
        return true;
    }
    // The table may not have been read yet, so only the number is kept; `finishDestination` looks
    // it up when the table ends.
    if (word == "deff") {
        m_defaultFont = param;
        return true;
    }
    if (word == "fonttbl") {
        startDestination(Destination::FontTable);
        return true;
    }
    if (word == "colortbl") {
        startDestination(Destination::ColorTable);
        m_colors.clear();
        m_red = m_green = m_blue = -1;
        return true;
    }
    if (word == "pict") {
        startDestination(Destination::Picture);
        return true;
    }
    if (word == "NeXTGraphic") {
        startDestination(Destination::Attachment);
        return true;
    }
    // The groups inside the field inherit the index set here, so \fldinst writes to the same entry
    // that \fldrslt reads.
    if (word == "field") {
        m_fields.push_back(Field{});
        s.field = static_cast<int>(m_fields.size()) - 1;
        return true;
    }
    if (word == "fldinst") {
        startDestination(Destination::FieldInstruction);
        return true;
    }
    if (word == "fldrslt") {
        // The instruction has to be read by now, as the target is worked out once, here. The
        // anchor goes on this group's format and so ends at its closing brace.
        if (s.field >= 0) {
            const QString target = hyperlinkTarget(m_fields[static_cast<std::size_t>(s.field)].instruction);
            if (!target.isEmpty()) {
                s.chr.setAnchor(true);
                s.chr.setAnchorHref(target);
                charFormatChanged();
            }
        }
        return true;
    }
    // Groups whose text is not body text. "nonshppict" is among them because it repeats, for older
    // readers, the picture that \shppict holds.
    static const QList<QByteArray> skipped = {
        "info", "stylesheet", "header", "footer", "headerl", "headerr", "headerf", "footerl", "footerr",
        "footerf", "footnote", "listtable", "listoverridetable", "rsidtbl", "xmlnstbl", "nonshppict",
        "object", "themedata", "colorschememapping", "latentstyles", "datastore", "revtbl", "filetbl",
        "private", "pgdsctbl", "annotation", "comment", "author", "operator", "title", "subject",
        "keywords", "doccomm", "company", "generator",
    };
    if (skipped.contains(word)) {
        startDestination(Destination::Skip);
        return true;
    }
    return false;
}

// A character given by its code or by name, and the breaks; whether `word`
// was one.
bool Parser::characterWord(const QByteArray& word, int param)
{
    GroupState& s = state();
    // ---- Unicode ----
    if (word == "uc") {
        s.unicodeSkip = std::clamp(param, 0, 16);
        return true;
    }
    if (word == "u") {
        int code = param;
        if (code < 0)
            code += 65536;
        if (code >= 0 && code <= 0xFFFF)
            text(QChar(static_cast<char16_t>(code)));
        m_skipCount = s.unicodeSkip;
        return true;
    }

    // ---- special characters ----
    if (word == "par" || word == "page" || word == "sect" || word == "row") {
        endParagraph();
        return true;
    }
    if (word == "line") {
        text(QChar::LineSeparator);
        return true;
    }
    if (word == "tab" || word == "cell") {
        text(QLatin1Char('\t'));
        return true;
    }
    static const QHash<QByteArray, char16_t> characters = {
        {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019},
        {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002},
    };
    if (const auto found = characters.constFind(word); found != characters.cend()) {
        text(QChar(*found));
        return true;
    }
    return false;
}

// A character format, set in the group's state; whether `word` was one.
bool Parser::characterFormatWord(const QByteArray& word, bool hasParam, int param)
{
    GroupState& s = state();
    // \b alone turns the format on and \b0 turns it off.
    const bool on = !hasParam || param != 0;
    if (word == "plain") {
        // \plain resets the character format but must not cut a link short, so the anchor is saved
        // and put back.
        const QString href = s.chr.anchorHref();
        const bool anchor = s.chr.isAnchor();
        s.chr = QTextCharFormat();
        if (m_defaultFont >= 0 && m_fonts.contains(m_defaultFont))
            s.chr.setFontFamilies(drawnFamilies(m_fonts.value(m_defaultFont).name));
        if (anchor) {
            s.chr.setAnchor(true);
            s.chr.setAnchorHref(href);
        }
        return true;
    }
    if (word == "b") {
        s.chr.setFontWeight(on ? QFont::Bold : QFont::Normal);
    } else if (word == "i") {
        s.chr.setFontItalic(on);
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "uldash" || word == "ulth") {
        s.chr.setFontUnderline(on);
    } else if (word == "ulnone") {
        s.chr.setFontUnderline(false);
    } else if (word == "strike" || word == "striked") {
        s.chr.setFontStrikeOut(on);
    } else if (word == "f") {
        applyFont(param);
    } else if (word == "fs") {
        // \fs counts half points: \fs24 is 12 points. The cap of 3200 is 1600 points; zero and
        // negative sizes are ignored.
        if (param > 0)
            setFontSize(s.chr, std::min(param, 3200) / 2.0);
    } else if (word == "cf") {
        const QColor color = colorAt(param);
        if (color.isValid())
            s.chr.setForeground(color);
        else
            s.chr.clearForeground();
        // A new colour ends the old one's role, so a role group has to follow its \cf, not come
        // before it.
        s.chr.clearProperty(ColorRoleProperty);
    } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
        const QColor color = colorAt(param);
        if (color.isValid())
            s.chr.setBackground(color);
        else
            s.chr.clearBackground();
    } else if (word == "super") {
        s.chr.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    } else if (word == "sub") {
        s.chr.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    } else if (word == "nosupersub") {
        s.chr.setVerticalAlignment(QTextCharFormat::AlignNormal);
    } else {
        return false;
    }
    return true;
}

// A paragraph format, set in the group's state; any other word is one
// this reader does not read.
void Parser::paragraphFormatWord(const QByteArray& word, bool hasParam, int param)
{
    GroupState& s = state();
    if (word == "pard") {
        s.para = QTextBlockFormat();
        s.lineSpacing = 0;
        s.tabType = QTextOption::LeftTab;
        return;
    } else if (word == "ql") {
        s.para.setAlignment(Qt::AlignLeft);
        return;
    } else if (word == "qc") {
        s.para.setAlignment(Qt::AlignHCenter);
        return;
    } else if (word == "qr") {
        s.para.setAlignment(Qt::AlignRight);
        return;
    } else if (word == "qj") {
        s.para.setAlignment(Qt::AlignJustify);
        return;
    } else if (word == "li") {
        // Margins and indents are twips and may be negative: \fi-360 gives -18 points, a hanging
        // first line. The space above and below a paragraph is held at zero or more.
        s.para.setLeftMargin(param / 20.0);
        return;
    } else if (word == "ri") {
        s.para.setRightMargin(param / 20.0);
        return;
    } else if (word == "fi") {
        s.para.setTextIndent(param / 20.0);
        return;
    } else if (word == "sb") {
        s.para.setTopMargin(std::max(0, param) / 20.0);
        return;
    } else if (word == "sa") {
        s.para.setBottomMargin(std::max(0, param) / 20.0);
        return;
    } else if (word == "sl") {
        // A positive \sl is a least height, a negative one an exact height, and zero means single
        // spacing: \sl-240 fixes lines at 12 points.
        s.lineSpacing = hasParam ? param : 0;
        if (s.lineSpacing > 0)
            s.para.setLineHeight(s.lineSpacing / 20.0, QTextBlockFormat::MinimumHeight);
        else if (s.lineSpacing < 0)
            s.para.setLineHeight(-s.lineSpacing / 20.0, QTextBlockFormat::FixedHeight);
        else
            s.para.setLineHeight(0, QTextBlockFormat::SingleHeight);
        return;
    } else if (word == "slmult") {
        // \slmult1 reads the same number as a multiple of 240 per line: \sl360 becomes 360 * 100 /
        // 240 = 150 percent. It has to follow \sl, whose value is kept for it.
        if (param == 1 && s.lineSpacing > 0)
            s.para.setLineHeight(s.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        return;
    } else if (word == "tqr") {
        // The kind of tab comes before its position: \tqr\tx2880 is a right tab at 144 points. The
        // kind is used once, then falls back to a left tab.
        s.tabType = QTextOption::RightTab;
        return;
    } else if (word == "tqc") {
        s.tabType = QTextOption::CenterTab;
        return;
    } else if (word == "tqdec") {
        s.tabType = QTextOption::DelimiterTab;
        return;
    } else if (word == "tx" || word == "tb") {
        QList<QTextOption::Tab> tabs = s.para.tabPositions();
        // A tab list grows only with the file, but one paragraph needs few.
        if (tabs.size() < 256) {
            QTextOption::Tab tab(std::max(0, param) / 20.0, s.tabType,
                                 s.tabType == QTextOption::DelimiterTab ? QLatin1Char('.') : QChar());
            tabs.append(tab);
            s.para.setTabPositions(tabs);
        }
        s.tabType = QTextOption::LeftTab;
        return;
    }
    // Any other is a word we do not read.
}


void Parser::controlSymbol(char symbol)
{
    GroupState& s = state();
    if (symbol == '*') {
        m_ignorablePending = true;
        return;
    }
    // \'hh is handled before the checks for \* and for fallback because `byteText` makes both
    // itself.
    if (symbol == '\'') {
        if (m_pos + 2 > m_in.size()) {
            stop(QStringLiteral("the file ends inside a \\' escape"));
            return;
        }
        const int high = kx::hexDigitValue(m_in[m_pos]);
        const int low = kx::hexDigitValue(m_in[m_pos + 1]);
        m_pos += 2;
        // A pair that is not hex is dropped whole, and reading goes on after it.
        if (high < 0 || low < 0)
            return;
        // \'e9 is 14 * 16 + 9 = 233, which the group's code page then turns into a character.
        byteText(static_cast<unsigned char>(high * 16 + low));
        return;
    }
    if (m_ignorablePending) {
        // "\*" followed by anything but a word: nothing we know.
        m_ignorablePending = false;
        startDestination(Destination::Skip);
    }
    if (m_skipCount > 0 && s.destination == Destination::Text) {
        --m_skipCount;
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        text(QLatin1Char(symbol));
        break;
    case '~':
        text(QChar(0x00A0));
        break;
    case '_':
        text(QChar(0x2011));
        break;
    // In body text, a backslash before a raw line end means the same as \par.
    case '\n':
    case '\r':
        if (s.destination == Destination::Text)
            endParagraph();
        break;
    case '\t':
        text(QLatin1Char('\t'));
        break;
    default:
        break; // \- (optional hyphen), \| and others: nothing to show
    }
}

// Takes one 8-bit character, written raw or as \'hh, and gives it the meaning it has in the
// current destination: a hex digit in a picture, the `;` that ends a table entry, or a character
// in the group's code page.
void Parser::byteText(unsigned char byte)
{
    GroupState& s = state();
    if (m_ignorablePending) {
        m_ignorablePending = false;
        startDestination(Destination::Skip);
        return;
    }
    switch (s.destination) {
    case Destination::Skip:
        return;
    case Destination::Picture:
        // Two digits make a byte: `8` then `9` append 8 * 16 + 9 = 137. Other bytes, such as
        // blanks, are passed over.
        if (const int value = kx::hexDigitValue(static_cast<char>(byte)); value >= 0) {
            if (m_picture.hexHigh < 0) {
                m_picture.hexHigh = value;
            } else {
                m_picture.bytes.append(static_cast<char>(m_picture.hexHigh * 16 + value));
                m_picture.hexHigh = -1;
            }
        }
        return;
    case Destination::ColorTable:
        if (byte == ';') {
            // \colortbl;\red255; gives an invalid colour at index 0 and pure red at index 1, since
            // components left out of a started entry count as 0.
            if (m_red < 0 && m_green < 0 && m_blue < 0)
                m_colors.append(QColor()); // "auto"
            else
                m_colors.append(QColor(std::max(0, m_red), std::max(0, m_green), std::max(0, m_blue)));
            m_red = m_green = m_blue = -1;
        }
        return;
    case Destination::FontTable:
        // Only the `;` gives the entry its name; what goes beyond 256 characters is dropped.
        if (byte == ';') {
            if (m_currentFont >= 0)
                m_fonts[m_currentFont].name = m_destinationText.trimmed();
            m_destinationText.clear();
        } else if (m_destinationText.size() < 256) {
            m_destinationText.append(decodeByte(s.page, byte));
        }
        return;
    default:
        break;
    }
    // An escape \'hh arrives here as a single byte, so it counts as one fallback character, just
    // as a raw byte does.
    if (m_skipCount > 0 && s.destination == Destination::Text) {
        --m_skipCount;
        return;
    }
    if (byte == '\t') {
        text(QLatin1Char('\t'));
        return;
    }
    // Other control bytes, a \'0d among them, have no place in a paragraph.
    if (byte < 0x20)
        return;
    text(decodeByte(s.page, byte));
}

// Adds one decoded character to the destination's buffer or, in body text, to the waiting run. The
// size limits on the buffers drop the excess without ending the read.
void Parser::text(QChar c)
{
    GroupState& s = state();
    switch (s.destination) {
    case Destination::Text:
        break;
    case Destination::FieldInstruction:
        // A group without a field index of its own writes to the last field opened.
        if (s.field >= 0 || !m_fields.empty()) {
            Field& field = s.field >= 0 ? m_fields[static_cast<std::size_t>(s.field)] : m_fields.back();
            if (field.instruction.size() < 4096)
                field.instruction.append(c);
        }
        return;
    case Destination::ColorRole:
    case Destination::FontRole:
    case Destination::Attachment:
        if (m_destinationText.size() < 1024)
            m_destinationText.append(c);
        return;
    case Destination::FontTable:
        if (c == QLatin1Char(';')) {
            if (m_currentFont >= 0)
                m_fonts[m_currentFont].name = m_destinationText.trimmed();
            m_destinationText.clear();
        } else if (m_destinationText.size() < 256) {
            m_destinationText.append(c);
        }
        return;
    default:
        return;
    }
    // Only the first character after the attachment is tested: U+00AC or U+FFFC is dropped as the
    // placeholder, and anything else goes on to be read as text.
    if (s.skipPlaceholder) {
        s.skipPlaceholder = false;
        if (c == QChar(0x00AC) || c == QChar(0xFFFC))
            return;
    }
    // Characters Qt gives a meaning of its own (frame marks, objects, block
    // ends) or that show nothing never reach the document as text.
    const char16_t code = c.unicode();
    if ((code < 0x20 && code != '\t') || code == 0xFFFC || code == 0xFDD0 || code == 0xFDD1 || code == 0xFFFE
        || code == 0xFFFF || code == QChar::ParagraphSeparator || code == 0x7F)
        return;
    // `flush` writes with `m_runFormat`, so it has to come before the new format is stored. After
    // a group that held no text, such as {\b}, the formats are equal again and the run goes on.
    if (m_formatDirty) {
        if (!(s.chr == m_runFormat)) {
            flush();
            m_runFormat = s.chr;
        }
        m_formatDirty = false;
    }
    m_run.append(c);
}

// An empty run inserts nothing and does not count as written, so callers need not check first.
void Parser::flush()
{
    if (m_run.isEmpty())
        return;
    m_cursor.insertText(m_run, m_runFormat);
    m_run.clear();
    m_wroteAnything = true;
}

// A paragraph's format is settled only at its end, so it is set on the finished block before the
// next one is opened. The next block starts with the same format, which its own end then replaces.
void Parser::endParagraph()
{
    flush();
    m_cursor.setBlockFormat(state().para);
    m_cursor.insertBlock(state().para, state().chr);
    m_wroteAnything = true;
}

} // namespace

namespace {

// The index of the first byte that is not a blank, or the size when there is none, which `sliced`
// still accepts and answers with an empty view.
qsizetype firstNonBlank(QByteArrayView bytes)
{
    qsizetype start = 0;
    while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\r' || bytes[start] == '\n' || bytes[start] == '\t'))
        ++start;
    return start;
}

} // namespace

// The reason the bytes are not RTF, or an empty string when they begin as RTF does. Blanks before
// the brace are allowed.
QString RtfReader::notRtf(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("the file is empty");
    if (!bytes.sliced(firstNonBlank(bytes)).startsWith(QByteArrayView("{\\rtf")))
        return QStringLiteral("not an RTF file: it does not begin with {\\rtf");
    return {};
}

Expected<RtfReadReport> RtfReader::read(QByteArrayView rtf, QTextCursor& cursor, const RtfReadOptions& options)
{
    // Checked before a parser exists, so a refused input leaves the document untouched.
    if (const QString problem = notRtf(rtf); !problem.isEmpty())
        return unexpected(problem);
    // The parser starts at the brace, so the offsets in its reports count from there and not from
    // any blanks before it.
    Parser parser(rtf.sliced(firstNonBlank(rtf)), cursor, options);
    return parser.run();
}

} // namespace kx::ui::text
