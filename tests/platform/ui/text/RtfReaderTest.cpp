// The RTF reader on files word processors wrote, on the header form the
// macOS text system writes, and on broken input.

#include "platform/ui/text/RichTextFormat.h"
#include "platform/ui/text/RtfReader.h"
#include "tests/platform/ui/text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

using namespace kx::ui::text;

namespace {

using kxtest::formatOf;

// Feeds RTF to the reader and checks the document it builds: text, character and paragraph
// formats, links, pictures and the reason given when the input is broken. Inputs are either short
// strings in the tests or fixture files. Both go through one helper that reads into an empty
// document and returns the text with any problem or failure, after which formats are looked up by
// searching the document for a word.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(KX_RTF_FIXTURES "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Separates two bad outcomes. A problem means that the reader stopped or complained but the text
// up to there counts; a failure means that the input was refused.
struct Read {
    QString text;
    QString problem;
    QString failure;
};

// The document is the caller's, so its formats can be examined after the call. Paragraph
// separators become newlines to keep expected strings readable, while a line break inside a
// paragraph stays U+2028 and can be told apart.
Read readInto(QTextDocument& document, QByteArrayView rtf)
{
    QTextCursor cursor(&document);
    auto report = RtfReader::read(rtf, cursor);
    // Raw text keeps line separators and no-break spaces as they are.
    const QString text = document.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (!report)
        return {text, {}, report.error()};
    return {text, report->problem, {}};
}

// Paragraph formats belong to the whole block, so any word in the paragraph will do. The first
// match in the document counts, so the word shouldn't appear in an earlier paragraph.
QTextBlockFormat blockOf(const QTextDocument& document, const QString& word)
{
    return document.find(word).block().blockFormat();
}

} // namespace

TEST(RtfReader, ReadsCharacterAndParagraphFormatsOfSmallInputs)
{
    struct Case {
        const char* rtf;
        QString text;
    };
    const Case cases[] = {
        // \uN with its fallback skipped, \ucN changing the count, negative \uN
        {R"({\rtf1\ansi\uc1 caf\u233e \uc2\u8364xx 5 \uc1\u-4064?!})", QString::fromUtf8("café € 5 \uF020!")},
        // \'hh in 1252 and in Mac Roman (document and font charset 77)
        {R"({\rtf1\ansi caf\'e9 \'80})", QString::fromUtf8("café €")},
        {R"({\rtf1\mac caf\'8e \'db})", QString::fromUtf8("café €")},
        {R"({\rtf1\ansi{\fonttbl{\f0 A;}{\f1\fcharset77 B;}}\f1 \'8e\f0 \'e9})", QString::fromUtf8("éé")},
        // paragraphs, line breaks, tabs, escaped braces, specials
        {R"({\rtf1 one\par two\line three\tab four \{\}\\ \emdash\~x})", QString::fromUtf8("one\ntwo\u2028three\tfour {}\\ \u2014\u00A0x")},
        // ignorable and known-but-skipped destinations show nothing
        {R"({\rtf1{\*\unknown hidden}{\info{\title T}}{\stylesheet{\s0 Normal;}}{\*\generator G;}shown})", QStringLiteral("shown")},
        // a picture format we do not read leaves nothing behind
        {R"({\rtf1 a{\pict\wmetafile8 0102}b})", QStringLiteral("ab")},
        // Qt's own marks never enter as text
        {R"({\rtf1 a\u65532 ?\u64976 ?b})", QStringLiteral("ab")},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        const Read read = readInto(document, c.rtf);
        EXPECT_EQ(read.failure, QString()) << c.rtf;
        // What is skipped on purpose, such as unknown destinations or an unsupported picture
        // format, must not be reported as a problem.
        EXPECT_EQ(read.problem, QString()) << c.rtf;
        EXPECT_EQ(read.text, c.text) << c.rtf;
    }

    QTextDocument document;
    // Distances in RTF are twentieths of a point, so \li720 is 36 and \tx1440 is 72. \fs36 counts
    // half points and means size 18. \sl360 with \slmult1 is in 240ths of a line, hence 150
    // percent. \tqr applies to the tab stop that follows it. The colour table opens with an empty
    // entry 0, which makes \cf1 red and \cb2 blue.
    readInto(document, R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil Helvetica;}{\f1\froman Times;}})"
                       R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
                       R"(\pard\qc\li720\ri360\fi-360\sb240\sa120\sl360\slmult1\tx1440\tqr\tx4320 )"
                       R"(plain {\b bold} {\i italic} {\ul under} {\strike struck} {\f1\fs36 big})"
                       R"( {\cf1 red} {\cb2 back} {\super up}\par\pard second})");
    EXPECT_EQ(document.toPlainText(), QStringLiteral("plain bold italic under struck big red back up\nsecond"));
    // A family of the system's own draws in its stand-in and keeps its name.
    EXPECT_EQ(formatOf(document, "plain").fontFamilies().toStringList(), (QStringList{"Nimbus Sans", "Helvetica"}));
    // Bold was set inside a group and must end with its closing brace; the text outside stays
    // normal.
    EXPECT_EQ(formatOf(document, "plain").fontWeight(), QFont::Normal);
    EXPECT_EQ(formatOf(document, "bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(document, "italic").fontItalic());
    EXPECT_TRUE(formatOf(document, "under").fontUnderline());
    EXPECT_TRUE(formatOf(document, "struck").fontStrikeOut());
    EXPECT_EQ(formatOf(document, "big").fontFamilies().toStringList(), QStringList{"Times"});
    EXPECT_EQ(fontSize(formatOf(document, "big")), 18);
    EXPECT_EQ(formatOf(document, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatOf(document, "back").background().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatOf(document, "up").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    // Any word of the first paragraph would serve, as the settings after \pard hold for all of it.
    const QTextBlockFormat first = blockOf(document, "plain");
    // The mask drops vertical alignment bits, leaving the horizontal part to compare.
    EXPECT_EQ(first.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(first.leftMargin(), 36);
    EXPECT_EQ(first.rightMargin(), 18);
    EXPECT_EQ(first.textIndent(), -18);
    EXPECT_EQ(first.topMargin(), 12);
    EXPECT_EQ(first.bottomMargin(), 6);
    EXPECT_EQ(first.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_EQ(first.lineHeight(), 150);
    // Stops here if the count is wrong, since at() on a missing index would abort the whole run.
    ASSERT_EQ(first.tabPositions().size(), 2);
    EXPECT_EQ(first.tabPositions().at(0).position, 72);
    EXPECT_EQ(first.tabPositions().at(0).type, QTextOption::LeftTab);
    EXPECT_EQ(first.tabPositions().at(1).position, 216);
    EXPECT_EQ(first.tabPositions().at(1).type, QTextOption::RightTab);
    // The second \pard puts the paragraph settings back to their defaults, so neither margins nor
    // tab stops carry over from the first.
    const QTextBlockFormat second = blockOf(document, "second");
    EXPECT_EQ(second.leftMargin(), 0);
    EXPECT_TRUE(second.tabPositions().isEmpty());
}

TEST(RtfReader, RestoresLinksAndRoles)
{
    QTextDocument document;
    // Each role sits in a small group of its own that closes before the word it applies to. It
    // therefore has to act on the enclosing group, and end when that one closes.
    readInto(document, R"({\rtf1 see {\field{\*\fldinst{HYPERLINK "https://example.com/a b"}}{\fldrslt{\ul site}}} )"
                       R"({\cf0{\*\kxcolorrole labelColor}{\*\kxfontrole NSFontTextStyleBody}role} after})");
    EXPECT_EQ(document.toPlainText(), QStringLiteral("see site role after"));
    const QTextCharFormat link = formatOf(document, "site");
    EXPECT_TRUE(link.isAnchor());
    // The address contains a space, so the quotes have to mark its end, not the first blank.
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://example.com/a b"));
    // The link covers the field's result text alone and doesn't run on into what follows.
    EXPECT_FALSE(formatOf(document, "after").isAnchor());
    EXPECT_EQ(colorRole(formatOf(document, "role")), QStringLiteral("labelColor"));
    EXPECT_EQ(fontRole(formatOf(document, "role")), QStringLiteral("NSFontTextStyleBody"));
    EXPECT_EQ(colorRole(formatOf(document, "after")), QString());
}

TEST(RtfReader, ReadsWhatLibreOfficeWrote)
{
    {
        QTextDocument document;
        const Read read = readInto(document, fixture("styled.rtf"));
        EXPECT_EQ(read.problem, QString());
        // The trailing newline stands for an empty last paragraph after the final paragraph mark.
        EXPECT_EQ(read.text, QString::fromUtf8("Plain bold italic underline struck red café €5\nCentred large\nSee the credits page.\n"));
        EXPECT_EQ(formatOf(document, "bold").fontWeight(), QFont::Bold);
        EXPECT_TRUE(formatOf(document, "italic").fontItalic());
        EXPECT_TRUE(formatOf(document, "underline").fontUnderline());
        EXPECT_TRUE(formatOf(document, "struck").fontStrikeOut());
        EXPECT_EQ(formatOf(document, "red").foreground().color(), QColor(255, 0, 0));
        EXPECT_EQ(formatOf(document, "Plain").fontFamilies().toStringList(), QStringList{"Liberation Serif"});
        EXPECT_EQ(fontSize(formatOf(document, "Centred")), 18);
        EXPECT_EQ(blockOf(document, "Centred").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        EXPECT_EQ(formatOf(document, "credits").anchorHref(), QStringLiteral("https://example.com/credits"));
    }
    {
        QTextDocument document;
        const Read read = readInto(document, fixture("layout.rtf"));
        EXPECT_EQ(read.problem, QString());
        // The last paragraph holds a line break, which stays U+2028 and doesn't start a new block.
        EXPECT_EQ(read.text, QString::fromUtf8("Indented paragraph with a hanging first line.\nRight aligned\n"
                                               "highlighted and blue\nLine one\u2028line two\n"));
        const QTextBlockFormat indented = blockOf(document, "Indented");
        EXPECT_EQ(indented.leftMargin(), 72);
        // A hanging first line: the text is indented by 72 and the first line starts 36 to the
        // left of that.
        EXPECT_EQ(indented.textIndent(), -36);
        EXPECT_EQ(indented.topMargin(), 12);
        EXPECT_EQ(blockOf(document, "Right").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        EXPECT_EQ(formatOf(document, "highlighted").background().color(), QColor(255, 255, 0));
        EXPECT_EQ(formatOf(document, "blue").foreground().color(), QColor(0, 0, 255));
    }
    {
        QTextDocument document;
        const Read read = readInto(document, fixture("tabs.rtf"));
        EXPECT_EQ(read.problem, QString());
        EXPECT_EQ(read.text, QStringLiteral("Name\tValue\tRight\n"));
        const QList<QTextOption::Tab> tabs = blockOf(document, "Name").tabPositions();
        ASSERT_EQ(tabs.size(), 2);
        EXPECT_EQ(tabs.at(0).position, 72);
        EXPECT_EQ(tabs.at(1).position, 216);
        EXPECT_EQ(tabs.at(1).type, QTextOption::RightTab);
        EXPECT_EQ(blockOf(document, "Name").lineHeightType(), QTextBlockFormat::ProportionalHeight);
    }
    {
        // The PNG of the shape picture is read; the metafile copy for old readers is not.
        QTextDocument document;
        const Read read = readInto(document, fixture("picture.rtf"));
        EXPECT_EQ(read.problem, QString());
        // A picture takes up exactly one character, U+FFFC, in the text. A second one would mean
        // that the metafile copy had been read as well.
        EXPECT_EQ(read.text, QString::fromUtf8("Before \uFFFC after\n"));
        QTextCursor at(&document);
        // "Before " fills positions 0 to 6 and the picture is the character at 7. A cursor reports
        // the format of the character before it, so it has to stand at 8.
        at.setPosition(8);
        ASSERT_TRUE(at.charFormat().isImageFormat());
        const QTextImageFormat image = at.charFormat().toImageFormat();
        QImage decoded;
        // The format holds just a name; the bytes are fetched from the document by that name and
        // must decode as an image.
        ASSERT_TRUE(decoded.loadFromData(pictureBytes(document, image.name())));
        EXPECT_EQ(decoded.size(), QSize(4, 2));
        EXPECT_EQ(decoded.pixelColor(0, 0), QColor(255, 0, 0));
        EXPECT_GT(image.width(), 0);
    }
}

TEST(RtfReader, ReadsTheCocoaHeaderForm)
{
    QTextDocument document;
    const Read read = readInto(document, fixture("cocoa.rtf"));
    EXPECT_EQ(read.problem, QString());
    // No newline at the end, unlike the LibreOffice files: the last paragraph here isn't closed by
    // a mark of its own.
    EXPECT_EQ(read.text, QString::fromUtf8("Credits\nCafé €12\nExample\nThanks to all."));
    EXPECT_EQ(blockOf(document, "Credits").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(blockOf(document, "Thanks").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(blockOf(document, "Thanks").tabPositions().size(), 3);
    EXPECT_EQ(formatOf(document, "Credits").fontWeight(), QFont::Bold);
    // The file names the bold face directly, and that name is kept as the family; the weight is
    // checked separately above.
    EXPECT_EQ(formatOf(document, "Credits").fontFamilies().toStringList(), QStringList{"Helvetica-Bold"});
    EXPECT_EQ(fontSize(formatOf(document, "Credits")), 18);
    // The search word stops before the accented letter, which keeps the source text of the search
    // plain ASCII.
    EXPECT_EQ(formatOf(document, "Caf").foreground().color(), QColor(251, 0, 7));
    EXPECT_EQ(fontSize(formatOf(document, "Caf")), 12);
    EXPECT_EQ(formatOf(document, "Example").anchorHref(), QStringLiteral("https://example.com/"));
    EXPECT_TRUE(formatOf(document, "Example").fontUnderline());
    EXPECT_TRUE(formatOf(document, "Thanks").fontItalic());
    // Italic covers the start of the last paragraph and has to end before its last word.
    EXPECT_FALSE(formatOf(document, "all").fontItalic());
}

// Broken input: the text read up to the fault plus the reason, or a failure
// when the bytes are no RTF at all; never a crash.
TEST(RtfReader, BrokenInputGivesTheTextReadSoFarAndAReason)
{
    // For inputs that are refused, the text isn't compared. An empty problem in the other cases
    // means that the reader must report none.
    struct Case {
        QByteArray rtf;
        QString text;
        QString problem; // a part of the reason
        bool fails = false;
    };
    // With its opening brace this makes 301 nested groups, beyond the limit of 256. The reader
    // stops on the way in, so the a is kept and the b is never reached.
    const QByteArray deep = "{\\rtf1 a" + QByteArray(300, '{') + "b";
    // The group count in the message is the number of braces still open: three for the second
    // unclosed input, from the document, the bold and the italic group. The accepted inputs at the
    // end include font and colour numbers that no table defines, a number too large for 32 bits
    // and an overlong control word; the text after them must still arrive.
    const Case cases[] = {
        {"", {}, "the file is empty", true},
        {"plain text", {}, "not an RTF file", true},
        {"{\\rtf1 abc", "abc", "the file ends inside 1 open group(s)"},
        {"{\\rtf1 a{\\b b{\\i c", "abc", "the file ends inside 3 open group(s)"},
        {deep, "a", "groups nested deeper than 256"},
        {"{\\rtf1 ab{\\pict\\pngblip\\bin100 xy}}", "ab", "\\bin of 100 bytes at offset"},
        {"{\\rtf1 ab{\\*\\skipped\\bin5000 x}}", "ab", "\\bin of 5000 bytes"},
        {"{\\rtf1 x\\'4", "x", "the file ends inside a \\' escape"},
        {"{\\rtf1 x\\", "x", "the file ends inside a control word"},
        {"{\\rtf1 x}trailing", "x", "text after the end of the document"},
        {"{\\rtf1 x}}}", "x", "text after the end of the document"},
        // accepted as they are
        {"{\\rtf1 x}\r\n\0", "x", {}},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK}{\\fldrslt t}}}", "t", {}},
        {"{\\rtf1 \\fs-5\\f999\\cf77\\cb-1\\li-99999999999999 ok}", "ok", {}},
        {"{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz ok}", "ok", {}},
        {"{\\rtf1 {\\pict\\pngblip zz}ok}", "ok", {}},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        const Read read = readInto(document, c.rtf);
        // The deeply nested input is over 300 bytes long, so the trace shows just its start.
        SCOPED_TRACE(c.rtf.left(80).toStdString());
        if (c.fails) {
            EXPECT_TRUE(read.failure.contains(c.problem)) << read.failure.toStdString();
            // With a refused input there is no report to look at, so the remaining checks are left
            // out.
            continue;
        }
        EXPECT_EQ(read.failure, QString());
        EXPECT_EQ(read.text, c.text);
        // Needs a branch of its own, because any string contains the empty string and the search
        // below would then accept every problem.
        if (c.problem.isEmpty())
            EXPECT_EQ(read.problem, QString());
        else
            EXPECT_TRUE(read.problem.contains(c.problem)) << read.problem.toStdString();
    }
}
