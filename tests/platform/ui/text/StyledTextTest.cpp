// The styled mode of the text area: formats and roles on ranges, edit
// batches, links, pictures, paragraph formats, the inspector and find bars,
// the contextual menu, files, and a screenshot of it all.

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/controls/FindBar.h"
#include "platform/ui/controls/InspectorBar.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/text/RichTextFormat.h"
#include "tests/platform/ui/ControlsATestSupport.h"
#include "tests/support/GuiFixture.h"
#include "tests/platform/ui/text/TextTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QToolButton>
#include <QUrl>

namespace {

using kxtest::png;

using namespace kx::ui;
using kxtest::EventLog;

// Drives a styled TextArea in a shown window and checks the QTextDocument behind it, its bars and
// its change events. Tests start with styledArea, which fills m_window and m_area and returns the
// StyledText that the rest of the test works on. Ranges are a start and a length in characters,
// and formatAt reads back the format of one character, so the positions in the checks depend on
// the exact sample text. Edits arrive through direct calls, key presses, the bars' widgets or
// native selectors, and the checks then look at the same document.
class StyledTextTest : public kxtest::GuiTest {
protected:
    // Builds a new window and area and stores them in the fixture, so a second call in one test
    // would replace the first pair. With the default empty text, setText is not called at all.
    StyledText* styledArea(const QString& text = {}, QRect frame = {10, 10, 380, 260})
    {
        m_window = kxtest::shownWindow();
        m_area = kxtest::place<TextArea>(*m_window, QStringLiteral("notes"), frame);
        m_area->setStyled(true);
        if (!text.isEmpty())
            m_area->setText(text);
        return m_area->styledText();
    }

    // Holds the window for the length of the test; m_area and the StyledText belong to what is
    // shown in it.
    std::shared_ptr<Window> m_window;
    // A plain pointer that owns nothing; null until styledArea has run.
    TextArea* m_area = nullptr;
};

// Gives the format of the character at position. charFormat looks at the character before the
// cursor, hence the + 1: formatAt(text, 8) sets the cursor to 9 and reads character 8. The
// position must lie inside the text, because setPosition ignores one out of range and the cursor
// would stay at the start.
QTextCharFormat formatAt(StyledText* text, int position)
{
    QTextCursor cursor(text->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// Counts picture characters by walking the fragments of each block. It adds fragment lengths and
// not 1 per fragment, since neighbouring pictures with the same format can share a fragment.
int pictureCount(QTextDocument* document)
{
    int count = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            count += it.fragment().charFormat().isImageFormat() ? it.fragment().length() : 0;
    }
    return count;
}

TEST_F(StyledTextTest, FontsAndColoursOnARangeKeepTheirRolesThroughAThemeChangeAndAFile)
{
    StyledText* text = styledArea(QStringLiteral("Credits for everyone"));
    ASSERT_NE(text, nullptr);
    // Native code knows the text view by a handle, and that handle is the viewport widget, not the
    // scrolling view around it.
    EXPECT_EQ(text->view()->viewport(), reinterpret_cast<QWidget*>(m_area->textViewHandle()));

    // "Credits " takes positions 0 to 7, so this selects "for"; "everyone" starts at 12.
    text->setSelectedRange({8, 3});
    EXPECT_EQ(text->selectedRange(), (TextRange{8, 3}));
    EXPECT_EQ(m_area->selectedText(), QStringLiteral("for"));

    QFont headline(QStringLiteral("Liberation Sans"));
    headline.setPixelSize(17);
    headline.setBold(true);
    text->setFont({0, 7}, headline, QStringLiteral("NSFontTextStyleHeadline"));
    text->setTextColor(text->selectedRange(), QColor(10, 20, 30), QStringLiteral("secondaryLabelColor"));
    // No role is given here, so this run has a fixed colour. It is the control for the theme
    // checks below, which must leave it at 200, 0, 0.
    text->setTextColor({12, 8}, QColor(200, 0, 0));

    EXPECT_EQ(text::fontRole(formatAt(text, 0)), QStringLiteral("NSFontTextStyleHeadline"));
    EXPECT_EQ(text::fontSize(formatAt(text, 0)), 17);
    EXPECT_EQ(formatAt(text, 0).fontWeight(), QFont::Bold);
    EXPECT_EQ(text::colorRole(formatAt(text, 8)), QStringLiteral("secondaryLabelColor"));
    EXPECT_EQ(text::colorRole(formatAt(text, 12)), QString());

    // A theme change recolours the runs that follow a role, and only those.
    text->refreshRoles([](const QString& role) {
        // Answers for the one role this text uses in its colours; another role would get an
        // invalid QColor.
        return role == QLatin1String("secondaryLabelColor") ? QColor(230, 230, 230) : QColor();
    });
    EXPECT_EQ(formatAt(text, 8).foreground().color(), QColor(230, 230, 230));
    EXPECT_EQ(formatAt(text, 12).foreground().color(), QColor(200, 0, 0));

    // A window of its own dark appearance recolours them from the theme.
    Theme::instance().setAppearance(m_window->widget(), QStringLiteral("NSAppearanceNameDarkAqua"));
    // repaint paints at once and processEvents delivers what was posted, so the new appearance has
    // had its chance to recolour the runs before the check.
    m_window->widget()->repaint();
    QApplication::processEvents();
    // The expected value comes from the theme itself, so the test holds when the theme's palette
    // changes.
    const QColor dark = kx::ui::toQColor(*Theme::instance().color(QStringLiteral("secondaryLabelColor"), QStringLiteral("NSAppearanceNameDarkAqua")));
    EXPECT_EQ(formatAt(text, 8).foreground().color(), dark);
    EXPECT_EQ(formatAt(text, 12).foreground().color(), QColor(200, 0, 0));
    // Puts the role's run at a known colour again, so the value read back from the file can be
    // compared with 230 and not with a theme colour.
    text->refreshRoles([](const QString&) { return QColor(230, 230, 230); });

    // Saved and read back, the roles and values are still there.
    const QString path = QDir(qEnvironmentVariable("HOME")).filePath("Credits.rtf");
    ASSERT_TRUE(text->writeRTFDToFile(path));
    // Other text goes in first, so the checks below cannot pass on what was there before the file
    // was read.
    m_area->setText(QStringLiteral("replaced"));
    auto report = text->readRTFDFromFile(path);
    ASSERT_TRUE(report) << report.error().toStdString();
    EXPECT_EQ(m_area->text(), QStringLiteral("Credits for everyone"));
    EXPECT_EQ(text::fontRole(formatAt(text, 0)), QStringLiteral("NSFontTextStyleHeadline"));
    EXPECT_EQ(text::colorRole(formatAt(text, 8)), QStringLiteral("secondaryLabelColor"));
    EXPECT_EQ(formatAt(text, 8).foreground().color(), QColor(230, 230, 230));
    // In RTF, \* marks a group that a reader may skip when it does not know the word after it, so
    // other programs ignore the role.
    EXPECT_TRUE(text->RTFFromRange({0, 7}).contains("{\\*\\kxfontrole NSFontTextStyleHeadline}"));
}

// The system's own families the program names draw in their stand-ins, and
// the file keeps the program's names for them, not the stand-ins'; read
// back, the runs draw in the stand-ins again.
TEST_F(StyledTextTest, TheSystemsFamiliesKeepTheirNamesInTheFileAndDrawInTheirStandIns)
{
    StyledText* text = styledArea(QStringLiteral("code and notes"));
    ASSERT_NE(text, nullptr);
    TextStyle style;
    style.fontName = QStringLiteral("Menlo");
    style.fontSize = 11;
    // Menlo becomes the base font of the whole area, while the next line gives only "notes", at 9
    // to 13, a font of its own.
    m_area->setTextStyle(style);
    text->setFont({9, 5}, frameworkFont(QStringLiteral("Helvetica"), 12));
    EXPECT_EQ(QFontInfo(text->view()->font()).family(), QStringLiteral("DejaVu Sans Mono"));
    // Qt adds the foundry to a family that two foundries make ("Nimbus Sans [urw]").
    EXPECT_EQ(QFontInfo(formatAt(text, 9).font()).family().section(QStringLiteral(" ["), 0, 0), QStringLiteral("Nimbus Sans"));

    // Covers all 14 characters, so the font table must name both the area's base family and the
    // one set on the range.
    const QByteArray rtf = text->RTFFromRange({0, 14});
    EXPECT_TRUE(rtf.contains(" Menlo;}")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(" Helvetica;}")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("DejaVu") || rtf.contains("Nimbus")) << rtf.toStdString();

    const QString path = QDir(qEnvironmentVariable("HOME")).filePath("code.rtf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written by hand, so reading is tested apart from our writer. The blank after a control word
    // such as \f1 only ends that word, so the text is "code notes" with one space and "notes"
    // starts at 5.
    file.write("{\\rtf1\\ansi{\\fonttbl\\f0 Menlo;\\f1 Lucida Grande;}\\f0 code {\\f1 notes}}");
    file.close();
    // Takes Menlo off the area, so the fixed-pitch font found below must come from the file.
    m_area->setTextStyle(TextStyle{});
    auto report = text->readRTFDFromFile(path);
    ASSERT_TRUE(report) << report.error().toStdString();
    EXPECT_EQ(m_area->text(), QStringLiteral("code notes"));
    const QFontInfo code(formatAt(text, 0).font());
    EXPECT_EQ(code.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(code.fixedPitch());
    EXPECT_EQ(QFontInfo(formatAt(text, 5).font()).family(), QStringLiteral("DejaVu Sans"));
    const QByteArray again = text->RTFFromRange({0, 10});
    // The names survive reading as well: writing the loaded text again gives the file's families,
    // not those it was drawn in.
    EXPECT_TRUE(again.contains(" Menlo;}") && again.contains(" Lucida Grande;}")) << again.toStdString();
}

TEST_F(StyledTextTest, AnEditBatchIsOneChangeAndOneUndoStep)
{
    StyledText* text = styledArea(QStringLiteral("start"));
    EventLog log;
    log.watch(m_area->TextChange);

    // Batches nest. Two begins need two ends, so the inner endEditing below leaves the batch open
    // and the second append still belongs to it.
    text->beginEditing();
    text->beginEditing();
    text->append(QStringLiteral(" one"), QTextCharFormat());
    text->endEditing();
    text->append(QStringLiteral(" two"), QTextCharFormat());
    // A format change joins the batch too and must cause no event of its own.
    text->setTextColor({0, 5}, Qt::red);
    EXPECT_TRUE(text->isEditing());
    EXPECT_EQ(log.take(), QStringList()) << "nothing before the batch ends";
    text->endEditing();
    EXPECT_FALSE(text->isEditing());
    EXPECT_EQ(log.take(), QStringList{"notes.TextChange"});
    EXPECT_EQ(m_area->text(), QStringLiteral("start one two"));

    // One undo takes back both appends and the colour, and what remains is the text from before
    // the batch.
    text->document()->undo();
    EXPECT_EQ(text->document()->toPlainText(), QStringLiteral("start"));
    text->endEditing(); // an unmatched end does nothing

    // Loading a file in a batch replaces the text as one change; a file that
    // cannot be read leaves it alone.
    const QString path = QDir(qEnvironmentVariable("HOME")).filePath("notes.rtf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 {\\b loaded} text}");
    file.close();
    // Discards events left from the undo above, so the next take shows just what loading the file
    // caused.
    log.take();
    text->beginEditing();
    ASSERT_TRUE(text->readRTFDFromFile(path));
    text->endEditing();
    EXPECT_EQ(log.take(), QStringList{"notes.TextChange"});
    EXPECT_EQ(m_area->text(), QStringLiteral("loaded text"));
    // Outside a batch this time: the failed read has to report its reason and leave the loaded
    // text as it was.
    auto missing = text->readRTFDFromFile(path + ".missing");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains("does not exist"));
    EXPECT_EQ(m_area->text(), QStringLiteral("loaded text"));
}

TEST_F(StyledTextTest, LinksAreFoundOnDemandAndWhileTyping)
{
    StyledText* text = styledArea(QStringLiteral(
        "see http://a.com/x, www.b.org. and mailto:me@c.net (https://f.g/h?i=1) ftp://d.e/f plain.text"));
    EXPECT_EQ(text->updateLinks(), 5);
    EXPECT_EQ(text->updateLinks(), 0) << "links already made are left alone";
    QStringList hrefs;
    // Walks blocks and fragments in document order, so the list also proves which address belongs
    // to which place.
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                hrefs << it.fragment().charFormat().anchorHref();
        }
    }
    EXPECT_EQ(hrefs, (QStringList{"http://a.com/x", "http://www.b.org", "mailto:me@c.net", "https://f.g/h?i=1", "ftp://d.e/f"}));

    // While typing, an address becomes a link once it is finished, and what
    // is typed after it is plain text.
    m_area->setText(QString());
    // Switched on once the area is empty, so the links found below come from typing alone.
    text->setAutomaticLinkDetection(true);
    m_area->SetFocus();
    QTest::keyClicks(text->view(), QStringLiteral("visit www.example.com"));
    QApplication::processEvents();
    // "visit " is six characters, so the address covers 6 to 20 and position 8 lies inside it.
    EXPECT_FALSE(formatAt(text, 8).isAnchor()) << "still being typed";
    QTest::keyClicks(text->view(), QStringLiteral(" now"));
    QApplication::processEvents();
    EXPECT_TRUE(formatAt(text, 8).isAnchor());
    EXPECT_EQ(formatAt(text, 8).anchorHref(), QStringLiteral("http://www.example.com"));
    // Position 21 is the space and 23 the o of "now"; the link must not spread into text typed
    // behind it.
    EXPECT_FALSE(formatAt(text, 23).isAnchor());
    EXPECT_EQ(m_area->text(), QStringLiteral("visit www.example.com now"));
}

TEST_F(StyledTextTest, PicturesArePastedDroppedAndResizedWhenAllowed)
{
    StyledText* text = styledArea(QStringLiteral("ab"));
    QMimeData picture;
    picture.setImageData(QImage::fromData(png(QSize(8, 6), Qt::green)));
    // Asking and inserting must agree: with graphics off the offer is turned down and the
    // insertion fails as well.
    EXPECT_FALSE(text->canInsertMimeData(&picture)) << "graphics are not imported by default";
    EXPECT_FALSE(text->insertMimeData(&picture));

    text->setImportsGraphics(true);
    // An empty range is a caret, here between a and b. The picture takes position 1, which the
    // resize calls below rely on.
    text->setSelectedRange({1, 0});
    ASSERT_TRUE(text->insertMimeData(&picture));
    EXPECT_EQ(pictureCount(text->document()), 1);

    // A dropped picture file is read into the text.
    const QString file = QDir(qEnvironmentVariable("HOME")).filePath("dropped.png");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(png(QSize(3, 3), Qt::blue));
    // Closing writes the bytes out; the insertion below reads the file by its path.
    out.close();
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(file)});
    ASSERT_TRUE(text->canInsertMimeData(&drop));
    ASSERT_TRUE(text->insertMimeData(&drop));
    EXPECT_EQ(pictureCount(text->document()), 2);

    EXPECT_FALSE(text->resizePicture(1, QSizeF(40, 30))) << "image editing is off";
    text->setAllowsImageEditing(true);
    // Position 0 holds the letter a, so even with editing allowed there is nothing to resize.
    EXPECT_FALSE(text->resizePicture(0, QSizeF(40, 30))) << "no picture there";
    ASSERT_TRUE(text->resizePicture(1, QSizeF(40, 30)));
    // Width and height in the format are the size shown; the picture's own 8 by 6 pixels are a
    // separate matter.
    const QTextImageFormat resized = formatAt(text, 1).toImageFormat();
    EXPECT_EQ(resized.width(), 40);
    EXPECT_EQ(resized.height(), 30);
    // Bytes that do not decode as an image are refused by the result, even though graphics are
    // allowed.
    EXPECT_FALSE(text->insertPicture("not a picture"));
}

TEST_F(StyledTextTest, ParagraphFormatsWithTabStopsApplyToTheParagraphsAppended)
{
    StyledText* text = styledArea(QStringLiteral("Release notes"));
    QTextBlockFormat list;
    list.setTabPositions({QTextOption::Tab(23, QTextOption::LeftTab)});
    list.setLeftMargin(23);
    // The first line starts at 23 - 23 = 0 and the tab stop sits at 23, so the words after the
    // bullet line up with the wrapped lines below them.
    list.setTextIndent(-23);
    list.setBottomMargin(5);
    QTextCharFormat body;
    text::setFontSize(body, 12);
    // The first newline ends the title's paragraph, and the last one opens an empty paragraph that
    // the next append fills. The list format must reach the new paragraphs and not run back into
    // the title.
    text->append(QStringLiteral("\n \u2022\tfirst item\n"), body, &list);
    text->append(QStringLiteral("after"), body);

    const QTextBlock title = text->document()->begin();
    const QTextBlock item = title.next();
    EXPECT_EQ(item.text(), QString::fromUtf8(" \u2022\tfirst item"));
    EXPECT_EQ(item.blockFormat().tabPositions().size(), 1);
    EXPECT_EQ(item.blockFormat().leftMargin(), 23);
    EXPECT_TRUE(title.blockFormat().tabPositions().isEmpty()) << "the paragraph before is left alone";
    EXPECT_EQ(item.next().text(), QStringLiteral("after"));

    // The laid-out size follows the text.
    const QSizeF before = text->contentSize();
    // Two more paragraphs and a changed one must make the content taller, while its width stays
    // within the viewport because lines wrap.
    text->append(QStringLiteral("\nmore\nlines\nstill"), body);
    EXPECT_GT(text->contentSize().height(), before.height());
    EXPECT_LE(text->contentSize().width(), text->view()->viewport()->width());
}

TEST_F(StyledTextTest, TheFindBarFindsStepsWrapsAndAnswersTheTextFinderActions)
{
    StyledText* text = styledArea(QStringLiteral("the cat and the hat and the bat"));
    // The actions are numbers, as native menus send them. In this test 1 opens the bar, 2 and 3
    // step forwards and backwards, 7 searches for the selection and 11 closes the bar. The result
    // tells whether the action did anything.
    EXPECT_FALSE(text->performTextFinderAction(1)) << "no find bar in use";
    text->setUsesFindBar(true);
    EXPECT_FALSE(text->performTextFinderAction(2)) << "nothing to find yet";
    ASSERT_TRUE(text->performTextFinderAction(1));
    ASSERT_NE(text->findBar(), nullptr);
    EXPECT_TRUE(text->findBar()->isVisible());
    EXPECT_GT(text->view()->viewport()->y(), text->findBar()->y()) << "the text starts below the bar";

    text->findBar()->setSearchText(QStringLiteral("the"));
    EXPECT_EQ(text->findBar()->status(), QStringLiteral("3 matches"));
    // Stepping starts from the selection, so it goes back to the top to make the first match the
    // one at 0.
    text->setSelectedRange({0, 0});
    ASSERT_TRUE(text->performTextFinderAction(2));
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 3}));
    // The search goes on behind the match just selected, from 3, and finds the next "the" at 12.
    ASSERT_TRUE(text->performTextFinderAction(2));
    EXPECT_EQ(text->selectedRange(), (TextRange{12, 3}));
    // Two steps in a row: the first goes to the match at 24, the second finds no more and starts
    // over at 0.
    ASSERT_TRUE(text->performTextFinderAction(2));
    ASSERT_TRUE(text->performTextFinderAction(2));
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 3})) << "wraps to the start";
    ASSERT_TRUE(text->performTextFinderAction(3));
    EXPECT_EQ(text->selectedRange(), (TextRange{24, 3})) << "wraps back to the end";

    text->setSelectedRange({4, 3});
    // Takes the selected "cat" as the search text, so the status follows without anything typed
    // into the bar.
    ASSERT_TRUE(text->performTextFinderAction(7));
    EXPECT_EQ(text->findBar()->searchText(), QStringLiteral("cat"));
    EXPECT_EQ(text->findBar()->status(), QStringLiteral("1 match"));
    text->findBar()->setSearchText(QStringLiteral("dog"));
    EXPECT_EQ(text->findBar()->status(), QStringLiteral("Not found"));
    EXPECT_FALSE(text->performTextFinderAction(2));

    // The menu's action reaches the text view by selector.
    ASSERT_TRUE(kx::ns::sendMessage(m_area->textViewHandle(), "performTextFinderAction:", {11}).toBool());
    EXPECT_FALSE(text->findBar()->isVisible());
    // With the bar closed the viewport is back at the frame's edge, so no empty strip is left
    // where the bar was.
    EXPECT_EQ(text->view()->viewport()->y(), text->view()->frameWidth());
    EXPECT_FALSE(text->performTextFinderAction(99));
}

TEST_F(StyledTextTest, TheInspectorBarShowsAndAppliesFormats)
{
    StyledText* text = styledArea(QStringLiteral("plain words here"));
    text->setUsesInspectorBar(true);
    InspectorBar* bar = text->inspectorBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());

    // "plain " takes 0 to 5, so this is "words", at 6 to 10. The bar's controls below act on this
    // selection.
    text->setSelectedRange({6, 5});
    bar->boldButton()->click();
    bar->italicButton()->click();
    // Button 1 centres. Alignment belongs to the paragraph, so it also reaches the words outside
    // the selection, unlike bold and italic.
    bar->alignmentButton(1)->click();
    bar->applyColor(QColor(30, 90, 220));
    bar->sizeBox()->setCurrentText(QStringLiteral("24"));
    EXPECT_EQ(formatAt(text, 6).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(text, 6).fontItalic());
    EXPECT_EQ(formatAt(text, 6).foreground().color(), QColor(30, 90, 220));
    EXPECT_EQ(text::fontSize(formatAt(text, 6)), 24);
    // A size is read whole; what is none leaves the size and says why.
    for (const char* typed : {"nan", "inf", "1,5", "12pt", "0", "2000"}) {
        // Names the typed value in a failure message, as the checks below are the same on every
        // turn of the loop.
        SCOPED_TRACE(typed);
        bar->sizeBox()->setCurrentText(QString::fromLatin1(typed));
        // "0" and "2000" are proper numbers and still refused, so a size must be in range as well
        // as readable.
        EXPECT_EQ(text::fontSize(formatAt(text, 6)), 24);
        EXPECT_TRUE(bar->sizeBox()->toolTip().startsWith(QStringLiteral("\"") + QLatin1String(typed) + u'"'))
            << bar->sizeBox()->toolTip().toStdString();
    }
    // A good value clears the explanation, even when it equals the size already in place.
    bar->sizeBox()->setCurrentText(QStringLiteral("24"));
    EXPECT_TRUE(bar->sizeBox()->toolTip().isEmpty());
    EXPECT_EQ(formatAt(text, 0).fontWeight(), QFont::Normal) << "outside the selection";
    EXPECT_EQ(text->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Entry 2 stands for one and a half lines, stored as 150.
    bar->spacingBox()->setCurrentIndex(2);
    EXPECT_EQ(text->document()->begin().blockFormat().lineHeight(), 150);

    // Moving the caret shows the format there.
    text->setSelectedRange({1, 0});
    EXPECT_FALSE(bar->boldButton()->isChecked());
    // Position 8 is inside "words", so the buttons must come on; position 1 before it was in plain
    // text.
    text->setSelectedRange({8, 0});
    EXPECT_TRUE(bar->boldButton()->isChecked());
    EXPECT_TRUE(bar->italicButton()->isChecked());
    EXPECT_TRUE(bar->alignmentButton(1)->isChecked());

    text->setUsesInspectorBar(false);
    // Switching the bar off drops it, so the pointer held in bar is not used from here on.
    EXPECT_EQ(text->inspectorBar(), nullptr);
}

TEST_F(StyledTextTest, TheContextualMenuIsTheTextViewsOwnUnlessTheOwnerBuildsOne)
{
    StyledText* text = styledArea(QStringLiteral("menu text"));
    int asked = 0;
    // Returning false says that the owner built no menu, and the view then shows its own; the
    // counter proves that the owner was asked first.
    m_area->ConstructContextualMenu.attach([&](Control&, MenuItem&, int, int) {
        ++asked;
        return false;
    });
    // The test owns this menu and uses it only to read an item's title; the one that opens later
    // is another.
    std::unique_ptr<QMenu> standard(text->standardContextMenu({}));
    QString selectAll;
    for (QAction* action : standard->actions()) {
        if (action->text().startsWith(QLatin1String("Select All")))
            selectAll = action->text().section(QLatin1Char('\t'), 0, 0); // the title, without its key equivalent
    }
    ASSERT_FALSE(selectAll.isEmpty());
    // The choice is set up before the event is sent, because the menu opens and is answered while
    // sendEvent runs.
    interaction().pick(selectAll);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), text->view()->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(text->view()->viewport(), &event);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 9})) << "the view's own item did its work";
}

TEST_F(StyledTextTest, ScreenshotOfAStyledAreaWithItsBars)
{
    StyledText* text = styledArea({}, {0, 0, 400, 300});
    text->setUsesInspectorBar(true);
    text->setUsesFindBar(true);
    text->setImportsGraphics(true);
    QTextCharFormat title;
    title.setFontWeight(QFont::Bold);
    text::setFontSize(title, 22);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    text->append(QStringLiteral("Credits"), title, &centred);
    QTextCharFormat body;
    text::setFontSize(body, 13);
    text->append(QStringLiteral("\nDesign: "), body, nullptr);
    QTextCharFormat colored = body;
    colored.setForeground(QColor(200, 40, 40));
    colored.setFontItalic(true);
    text->append(QString::fromUtf8("Zoë Ångström"), colored);
    text->append(QStringLiteral("\nTesting: the whole team, see www.example.com for more."), body);
    text->updateLinks();
    // characterCount includes the closing paragraph separator, so one less is the last place a
    // caret can stand. The picture goes in there, at the end of the text.
    text->setSelectedRange({int(text->document()->characterCount()) - 1, 0});
    text->insertPicture(png(QSize(48, 32), QColor(60, 140, 220)));
    text->performTextFinderAction(1);
    text->findBar()->setSearchText(QStringLiteral("the"));
    text->performTextFinderAction(2);
    // Lets pending layout and painting finish before the picture is taken.
    QApplication::processEvents();

    const QImage shot = screenshot(m_window->widget(), QStringLiteral("styled-text-area"));
    // The image is in device pixels; dividing by the ratio gives the logical size, which is the
    // same on a high-density screen.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(400, 300));
    EXPECT_TRUE(hasContent(shot));
    // The inspector bar's background differs from the text's white below it.
    EXPECT_NE(shot.pixelColor(shot.width() - 3, 3), shot.pixelColor(shot.width() / 2, shot.height() - 5));
}

} // namespace

namespace {

// The text view as native code reaches it: through its scroll view's
// document view, with the typing-aid switches and the find indicator.
TEST_F(StyledTextTest, NativeTextViewTakesTypingAidSwitchesAndShowsAFindIndicator)
{
    kx::ManualClock clock;
    // Installed for the whole process, so the indicator's time passes only when the test moves it
    // and no real waiting is needed.
    kx::Clock::install(&clock);
    StyledText* text = styledArea(QStringLiteral("one two three"));
    // Goes the way native code does, from the area's handle to its document view, which must be
    // the handle the area itself reports.
    const kx::ns::Handle view = kx::ns::handleFromValue(kx::ns::sendMessage(m_area->handle(), "documentView"));
    EXPECT_EQ(view, m_area->textViewHandle());

    // Both values are sent, on and then off, so a setter that ignores its argument fails on one of
    // them.
    for (bool on : {true, false}) {
        kx::ns::sendMessage(view, "setImportsGraphics:", {on});
        kx::ns::sendMessage(view, "setAutomaticLinkDetectionEnabled:", {on});
        EXPECT_EQ(text->importsGraphics(), on);
        EXPECT_EQ(text->automaticLinkDetection(), on);
    }
    // These selectors only have to be answered; unlike the two switches above, their effect is not
    // looked at in this loop.
    for (const char* selector : {"setAutomaticQuoteSubstitutionEnabled:", "setSmartInsertDeleteEnabled:",
                                 "setAutomaticDashSubstitutionEnabled:", "setAutomaticTextReplacementEnabled:",
                                 "showFindIndicatorForRange:"})
        EXPECT_TRUE(kx::ns::respondsToSelector(view, selector)) << selector;

    text->setSelectedRange({0, 3});
    // The range is passed as a list of start and length: {4, 3} is "two".
    kx::ns::sendMessage(view, "showFindIndicatorForRange:", {QVariant(QVariantList{4, 3})});
    ASSERT_TRUE(text->findIndicator().has_value());
    EXPECT_EQ(*text->findIndicator(), (TextRange{4, 3}));
    EXPECT_EQ(text->selectedRange(), (TextRange{0, 3})) << "the selection stays";
    // A range past the end is cut to the text; an empty one shows nothing new.
    kx::ns::sendMessage(view, "showFindIndicatorForRange:", {QVariant(QVariantList{8, 40})});
    // The text has 13 characters, so from 8 only 13 - 8 = 5 are left of the 40 asked for.
    EXPECT_EQ(*text->findIndicator(), (TextRange{8, 5}));
    // Just over one second later the indicator must have gone by itself, without a further call.
    clock.advanceMilliseconds(1001);
    EXPECT_FALSE(text->findIndicator().has_value());
    // Takes the test's clock out before that local object is destroyed, or later code would read
    // time from a dead one.
    kx::Clock::install(nullptr);
}

} // namespace
