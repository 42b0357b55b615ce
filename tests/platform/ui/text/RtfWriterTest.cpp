// The RTF writer read back by our reader and by unrtf, and RTF and RTFD
// files written and read at their paths.

#include "platform/ui/text/RichTextFile.h"
#include "platform/ui/text/RichTextFormat.h"
#include "platform/ui/text/RtfReader.h"
#include "platform/ui/text/RtfWriter.h"
#include "tests/platform/ui/text/TextTestSupport.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

using namespace kx::ui::text;

namespace {

using kxtest::formatOf;
using kxtest::png;

// Sends one sample document through a writer and compares what a reader makes of the result with
// the document it began as. fill builds the sample, and expectFormatsKept and pictureIn then look
// at the copy by the words and the picture fill inserted, so a changed word or value in one must
// be changed in the other. The comparison covers text, formats and picture apart, because a file
// can keep one and lose another. Tests that touch the disk work inside a Sandbox and finish
// writing before they read.
QString rawText(const QTextDocument& document)
{
    // toRawText keeps U+2028 and no-break spaces, which toPlainText would turn into newlines and
    // ordinary spaces. Only paragraph ends become a newline here, so a line break inside a
    // paragraph cannot pass for a new paragraph.
    return document.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// A document with every kind of format the writer stores.
void fill(QTextDocument& document, bool withPicture)
{
    // A new document already has one empty block. setBlockFormat below formats that block, so the
    // centred paragraph is the document's first and expectFormatsKept can find it with begin().
    QTextCursor cursor(&document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // With the negative indent on the next line this makes a hanging paragraph: its first line
    // starts at 36 - 18 = 18 and wrapped lines start at 36.
    centred.setLeftMargin(36);
    centred.setTextIndent(-18);
    centred.setTopMargin(6);
    centred.setBottomMargin(3);
    centred.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    // The two stops differ in kind as well as place, so a tab type lost on the way shows up at the
    // second one.
    centred.setTabPositions({QTextOption::Tab(72, QTextOption::LeftTab), QTextOption::Tab(216, QTextOption::RightTab)});
    cursor.setBlockFormat(centred);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies(QStringList{"Liberation Sans"});
    setFontSize(bold, 18);
    cursor.insertText("Bold", bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setFontUnderline(true);
    italic.setFontStrikeOut(true);
    cursor.insertText(" italic\t", italic);
    QTextCharFormat colored;
    colored.setForeground(QColor(200, 10, 20));
    colored.setBackground(QColor(250, 240, 0));
    // Braces and the backslash are RTF syntax and need escaping, é and € lie outside ASCII, and
    // U+2028 breaks the line without ending the block. The word after it therefore still belongs
    // to the centred paragraph.
    cursor.insertText(QString::fromUtf8("café € {x}\\ \u2028next"), colored);
    // The explicit default format ends the centring; insertBlock without an argument would carry
    // the current block's format into the new paragraph.
    cursor.insertBlock(QTextBlockFormat());
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref("https://example.com/credits?a=\"b\"");
    link.setFontUnderline(true);
    cursor.insertText("link text", link);
    // An explicit empty format ends the link. Without it insertText would go on in the cursor's
    // current format and "then" would be part of the anchor.
    cursor.insertText(" then ", QTextCharFormat());
    QTextCharFormat role;
    role.setForeground(QColor(0, 0, 0, 216));
    role.setProperty(ColorRoleProperty, QStringLiteral("labelColor"));
    role.setProperty(FontRoleProperty, QStringLiteral("NSFontTextStyleHeadline"));
    cursor.insertText("role", role);
    if (withPicture) {
        QTextImageFormat image;
        // The picture has 6 by 4 pixels but is shown at 30 by 20, so code that mixes up the two
        // sizes is caught.
        image.setName(addPicture(document, png(QSize(6, 4), Qt::blue)));
        image.setWidth(30);
        image.setHeight(20);
        cursor.insertText(" pic ", QTextCharFormat());
        cursor.insertImage(image);
    }
}

// Finds each run by a piece of its text. The ASSERT near the end leaves only this helper, and the
// calling test carries on after it.
void expectFormatsKept(const QTextDocument& read)
{
    EXPECT_EQ(formatOf(read, "Bold").fontWeight(), QFont::Bold);
    EXPECT_EQ(formatOf(read, "Bold").fontFamilies().toStringList(), QStringList{"Liberation Sans"});
    EXPECT_EQ(fontSize(formatOf(read, "Bold")), 18);
    EXPECT_TRUE(formatOf(read, "italic").fontItalic());
    EXPECT_TRUE(formatOf(read, "italic").fontUnderline());
    EXPECT_TRUE(formatOf(read, "italic").fontStrikeOut());
    EXPECT_EQ(formatOf(read, "caf").foreground().color(), QColor(200, 10, 20));
    EXPECT_EQ(formatOf(read, "caf").background().color(), QColor(250, 240, 0));
    // The address went in with plain double quotes and comes back with each one percent-encoded as
    // %22.
    EXPECT_EQ(formatOf(read, "link").anchorHref(), QStringLiteral("https://example.com/credits?a=%22b%22"));
    EXPECT_FALSE(formatOf(read, "then").isAnchor());
    EXPECT_EQ(colorRole(formatOf(read, "role")), QStringLiteral("labelColor"));
    EXPECT_EQ(fontRole(formatOf(read, "role")), QStringLiteral("NSFontTextStyleHeadline"));
    const QTextBlockFormat block = read.begin().blockFormat();
    // The mask drops vertical alignment bits, so just the horizontal part is compared.
    EXPECT_EQ(block.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(block.leftMargin(), 36);
    EXPECT_EQ(block.textIndent(), -18);
    EXPECT_EQ(block.topMargin(), 6);
    EXPECT_EQ(block.bottomMargin(), 3);
    EXPECT_EQ(block.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_EQ(block.lineHeight(), 150);
    // Has to stop here on a wrong count, since at(1) below needs two tab stops.
    ASSERT_EQ(block.tabPositions().size(), 2);
    EXPECT_EQ(block.tabPositions().at(1).position, 216);
    EXPECT_EQ(block.tabPositions().at(1).type, QTextOption::RightTab);
}

// The picture at the first object character, decoded.
QImage pictureIn(const QTextDocument& document, QSizeF* shown = nullptr)
{
    const QString text = document.toRawText();
    // Without a picture this is -1, and the caller gets a null image whose size matches no
    // expected one; shown is then left untouched.
    const qsizetype at = text.indexOf(QChar::ObjectReplacementCharacter);
    if (at < 0)
        return {};
    // QTextCursor takes a non-const document. The cast is used for reading only; nothing is
    // changed through this cursor.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // charFormat describes the character before the cursor, so the cursor goes one past the object
    // character.
    cursor.setPosition(int(at) + 1);
    const QTextImageFormat format = cursor.charFormat().toImageFormat();
    if (shown)
        *shown = QSizeF(format.width(), format.height());
    QImage image;
    image.loadFromData(pictureBytes(document, format.name()));
    return image;
}

// A file that cannot be opened gives an empty array, so a check that some text is absent means
// something only beside one that finds text.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Takes the memory path: the writer's bytes go straight to the reader, with no file between. The
// attachment list must be empty because the picture travels inside the RTF itself.
TEST(RtfWriter, WhatItWritesReadsBackWithEveryFormat)
{
    QTextDocument document;
    fill(document, true);
    const RtfOutput output = RtfWriter::write(document);
    EXPECT_TRUE(output.attachments.isEmpty());
    EXPECT_TRUE(output.rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));

    QTextDocument read;
    QTextCursor cursor(&read);
    auto report = RtfReader::read(output.rtf, cursor);
    ASSERT_TRUE(report) << report.error().toStdString();
    // A read can succeed and still name a problem, so success alone does not show that everything
    // arrived.
    EXPECT_EQ(report->problem, QString());
    EXPECT_EQ(rawText(read), rawText(document));
    expectFormatsKept(read);
    QSizeF shown;
    const QImage picture = pictureIn(read, &shown);
    EXPECT_EQ(picture.size(), QSize(6, 4));
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(shown, QSizeF(30, 20));

    // A selection is written alone.
    const int from = int(rawText(document).indexOf("link"));
    // rawText swaps one character for one, so an index in it is also a document position. The end
    // is exclusive: from + 4 takes "link" and leaves " text" out.
    const RtfOutput part = RtfWriter::write(document, from, from + 4);
    QTextDocument partRead;
    QTextCursor partCursor(&partRead);
    ASSERT_TRUE(RtfReader::read(part.rtf, partCursor));
    EXPECT_EQ(rawText(partRead), QStringLiteral("link"));
    EXPECT_TRUE(formatOf(partRead, "link").isAnchor());
}

// Another reader of what we write: unrtf's HTML keeps the styles, the
// characters outside ASCII and the link text, and shows none of our roles.
TEST(RtfWriter, UnrtfReadsWhatItWrites)
{
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    // A missing tool fails the test instead of skipping it.
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is installed by scripts/setup";
    QTextDocument document;
    fill(document, false);
    kxtest::Sandbox sandbox;
    const QString path = sandbox.path("out.rtf");
    ASSERT_TRUE(RichTextFile::writeRTF(path, document));

    QProcess process;
    process.start(unrtf, {"--html", path});
    // Also false when the process never started, so the exit code below belongs to a run that
    // ended.
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(html.contains("<b>Bold")) << html.toStdString();
    EXPECT_TRUE(html.contains("<i>")) << html.toStdString();
    // The foreground 200, 10, 20 in hexadecimal is c8, 0a, 14.
    EXPECT_TRUE(html.contains("#c80a14")) << html.toStdString();      // the text colour
    // HTML can state a size or a character in several ways, so this check and the next two accept
    // any of the listed spellings.
    EXPECT_TRUE(html.contains("font-size:18pt") || html.contains("size=\"5\"") || html.contains("18pt")) << html.toStdString();
    EXPECT_TRUE(html.contains("caf&eacute;") || html.contains(QString::fromUtf8("café")) || html.contains("caf&#233;")) << html.toStdString();
    EXPECT_TRUE(html.contains("&euro;") || html.contains(QString::fromUtf8("€")) || html.contains("&#8364;")) << html.toStdString();
    EXPECT_TRUE(html.contains("link text")) << html.toStdString();
    EXPECT_FALSE(html.contains("labelColor")) << html.toStdString();
}

TEST(RichTextFile, PackageWithAPictureRoundTrips)
{
    kxtest::Sandbox sandbox;
    QTextDocument document;
    fill(document, true);
    const QString package = sandbox.path("Notes.rtfd");
    ASSERT_TRUE(RichTextFile::writeRTFD(package, document));
    ASSERT_TRUE(QFileInfo(package).isDir());
    // Sorted by name, so the picture comes before TXT.rtf, and an extra file in the package would
    // fail the comparison.
    EXPECT_EQ(QDir(package).entryList(QDir::Files, QDir::Name), (QStringList{"Pasted Graphic.png", "TXT.rtf"}));
    const QByteArray rtf = readFile(package + "/TXT.rtf");
    // RTF measures in twentieths of a point: 30 * 20 = 600 and 20 * 20 = 400. The shown size is
    // stored, not the 6 by 4 pixels.
    EXPECT_TRUE(rtf.contains("{\\NeXTGraphic Pasted Graphic.png \\width600 \\height400")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("\\pict"));

    QTextDocument read;
    QTextCursor cursor(&read);
    auto report = RichTextFile::read(package, cursor);
    ASSERT_TRUE(report) << report.error().toStdString();
    EXPECT_EQ(report->problem, QString());
    EXPECT_EQ(rawText(read), rawText(document));
    expectFormatsKept(read);
    QSizeF shown;
    EXPECT_EQ(pictureIn(read, &shown).size(), QSize(6, 4));
    EXPECT_EQ(shown, QSizeF(30, 20));

    // Written again from what was read, the attachment keeps its name.
    ASSERT_TRUE(RichTextFile::writeRTFD(package, read));
    EXPECT_EQ(QDir(package).entryList(QDir::Files, QDir::Name), (QStringList{"Pasted Graphic.png", "TXT.rtf"}));

    // Text without pictures at a ".rtfd" name is still the package the name
    // says, its text alone inside; without that name it is a flat file.
    QTextDocument plain;
    plain.setPlainText("only text");
    ASSERT_TRUE(RichTextFile::writeRTFD(package, plain));
    ASSERT_TRUE(QFileInfo(package).isDir());
    // The picture of the earlier save must be gone: saving replaces the package's contents and
    // does not add to them.
    EXPECT_EQ(QDir(package).entryList(QDir::Files, QDir::Name), (QStringList{"TXT.rtf"}));
    EXPECT_TRUE(readFile(package + "/TXT.rtf").startsWith("{\\rtf1"));
    const QString bare = sandbox.path("Notes");
    ASSERT_TRUE(RichTextFile::writeRTFD(bare, plain));
    EXPECT_TRUE(QFileInfo(bare).isFile());
    EXPECT_TRUE(readFile(bare).startsWith("{\\rtf1"));
}

// An application reads "Credits.rtf" as a flat file: writing over it keeps a
// flat file there, its pictures inside as \pict.
TEST(RichTextFile, AnRtfPathStaysAFlatFile)
{
    kxtest::Sandbox sandbox;
    const QString credits = sandbox.path("Credits.rtf");
    {
        QFile file(credits);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The inner scope closes the file, so this text is on disk before writeRTFD replaces it.
        file.write("{\\rtf1 old}");
    }
    QTextDocument document;
    fill(document, true);
    ASSERT_TRUE(RichTextFile::writeRTFD(credits, document));
    ASSERT_TRUE(QFileInfo(credits).isFile());
    const QByteArray rtf = readFile(credits);
    EXPECT_TRUE(rtf.contains("{\\pict\\pngblip"));
    EXPECT_FALSE(rtf.contains("NeXTGraphic"));
    // Hidden entries are listed too, so a leftover working file with "Credits" in its name would
    // show up beside the result.
    EXPECT_EQ(QDir(sandbox.path(".")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).filter("Credits"),
              QStringList{"Credits.rtf"});

    QTextDocument read;
    QTextCursor cursor(&read);
    ASSERT_TRUE(RichTextFile::read(credits, cursor));
    EXPECT_EQ(pictureIn(read).size(), QSize(6, 4));
    EXPECT_EQ(rawText(read), rawText(document));
}

TEST(RichTextFile, FilesThatCannotBeReadAreFailuresWithTheirReason)
{
    kxtest::Sandbox sandbox;
    QDir().mkpath(sandbox.path("Empty.rtfd"));
    QDir().mkpath(sandbox.path("Escape.rtfd"));
    {
        QFile text(sandbox.path("Escape.rtfd/TXT.rtf"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        // Attachments named outside the package, or through a link, are not read.
        text.write("{\\rtf1 a{{\\NeXTGraphic ../secret.png \\width20 \\height20}\\'ac}b"
                   "{{\\NeXTGraphic link.png \\width20 \\height20}\\'ac}c}");
    }
    {
        // Both attachment names lead to this real PNG, so its absence from the text comes from the
        // refusal and not from a missing or broken file.
        QFile secret(sandbox.path("secret.png"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write(png(QSize(2, 2), Qt::red));
    }
    ASSERT_TRUE(QFile::link(sandbox.path("secret.png"), sandbox.path("Escape.rtfd/link.png")));
    {
        QFile notRtf(sandbox.path("notes.rtf"));
        ASSERT_TRUE(notRtf.open(QIODevice::WriteOnly));
        notRtf.write("<html>not rtf</html>");
    }

    struct Case {
        QString path;
        // A fragment of the expected message, matched with contains, so the rest of the wording is
        // free to change.
        QString reason;
    };
    const Case failures[] = {
        {sandbox.path("missing.rtf"), "does not exist"},
        {sandbox.path("Empty.rtfd"), "holds no TXT.rtf"},
        {sandbox.path("notes.rtf"), "not an RTF file"},
    };
    for (const Case& c : failures) {
        QTextDocument document;
        QTextCursor cursor(&document);
        auto report = RichTextFile::read(c.path, cursor);
        ASSERT_FALSE(report) << c.path.toStdString();
        EXPECT_TRUE(report.error().contains(c.reason)) << report.error().toStdString();
    }

    QTextDocument document;
    QTextCursor cursor(&document);
    auto report = RichTextFile::read(sandbox.path("Escape.rtfd"), cursor);
    // Attachments that were not read do not fail the whole read; the text arrives and the problem
    // string names what was left out.
    ASSERT_TRUE(report);
    // Neither the attachment groups nor their \'ac placeholders leave a character behind, so a, b
    // and c end up side by side.
    EXPECT_EQ(rawText(document), QStringLiteral("abc"));
    EXPECT_TRUE(report->problem.contains("\"../secret.png\" could not be read")) << report->problem.toStdString();

    // A save into a folder that is not there fails and says so.
    EXPECT_FALSE(RichTextFile::writeRTFD(sandbox.path("no/such/folder/Credits.rtfd"), document));
}
