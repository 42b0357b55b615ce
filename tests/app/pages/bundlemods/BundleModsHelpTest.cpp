// The Translations tab over the window's real inventory of a sample
// application with extra language folders, and the Build Help tab: its
// defaults, markers and widths, folder drops, a real build into the package,
// the book's name, the preview and the failure alert.
#include "tests/app/pages/bundlemods/BundleModsFixture.h"
#include "tests/support/Plistlib.h"

#include "app/pages/helpbook/kxdAppleHelpManifest.h"
#include "app/pages/rows/helpFolderRow.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/small/pathField.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPushButton.h"

#include "shared/document/kxdCleaning.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/listbox/ListBoxView.h"

#include <QImage>

#include <cerrno>
#include <cmath>
#include <QLineEdit>
#include <QTest>

namespace {

using kxtest::BundleModsTest;

// These tests run on tab 4. translationsOf sets everything up, and removal() reads through `doc`,
// which openPage fills, so translationsOf has to run first. The stored setting is one string in
// which each code has a space on both sides, so de and fr together read " de  fr " with two spaces
// between them.
class TranslationsTest : public BundleModsTest {
protected:
    // Rows as "code|type|box" ("box": "x" ticked, "o" clear, "-" none).
    static QStringList rows(TWListboxAquaContentList& list)
    {
        // Column 0 holds the check box, 1 the code and 3 the type; column 2, the language's name,
        // is left out. A row whose column 0 is no check box cell gives "-" without its tick being
        // read, so the development language reads "en|Primary|-".
        QStringList out;
        for (int row = 0; row < list.rowCount(); ++row) {
            const bool box = list.cellType(row, 0) == kx::ui::ListBoxCellType::CheckBox;
            out << list.cell(row, 1) + QLatin1Char('|') + list.cell(row, 3) + QLatin1Char('|') +
                       (box ? (list.cellCheck(row, 0) ? QStringLiteral("x") : QStringLiteral("o")) : QStringLiteral("-"));
        }
        return out;
    }
    // The removal codes are stored before the save, so the page opens with them in place, while
    // the application is bound only once the page is up. The rows therefore come from the
    // inventory's completion, not from the opening. A failed ASSERT in useApplication leaves only
    // that function, so the page is still returned and the test goes on.
    cGroupBundleMods2& translationsOf(const QString& removal, const QStringList& extra)
    {
        cGroupBundleMods2& page = openPage(packaged([&](kestrixDocument& d) {
            d.cleaning()->setLanguagePacksRemoveByCode(removal);
        }), 4);
        useApplication(extra);
        return page;
    }
    QString removal() { return doc->cleaning()->languagePacksRemoveByCode(); }
    // Acts as a click on the row's box. The handler gets only a row and a column, so the new state
    // has to be in the cell before it is called. An unknown code records a failure but does not
    // stop the test.
    void tick(cGroupBundleMods2& page, const QString& code, bool on)
    {
        TWListboxAquaContentList& list = *page.translationsList();
        for (int row = 0; row < list.rowCount(); ++row) {
            if (list.cell(row, 1) == code) {
                list.setCellCheck(row, 0, on);
                page.translationsList_CellAction(row, 0);
                return;
            }
        }
        ADD_FAILURE() << "no row " << code.toStdString();
    }
};

// Empty folders laid over the sample's own en, de and fr. Base joins the en row, the two spellings
// of zh-Hans share the row zh_Hans, fr gains a second location, pt exists only in the framework
// and so is Partial, and xx sits directly in Contents, too high up to be listed.
const QStringList kFolders = {
    QStringLiteral("Contents/Resources/Base.lproj"),
    QStringLiteral("Contents/Resources/zh-Hans.lproj"),
    QStringLiteral("Contents/Resources/zh_Hans.lproj"),
    QStringLiteral("Contents/Frameworks/Demo.framework/Versions/A/Resources/fr.lproj"),
    QStringLiteral("Contents/Frameworks/Demo.framework/Versions/A/Resources/pt.lproj"),
    QStringLiteral("Contents/xx.lproj"),
};

TEST_F(TranslationsTest, OneRowPerCodeFromTheInventoryWithItsLocations)
{
    // "FR" is stored in capitals on purpose: it does not tick the row fr, while "de" ticks its
    // row.
    cGroupBundleMods2& page = translationsOf(QStringLiteral(" de  FR "), kFolders);
    TWListboxAquaContentList& list = *page.translationsList();
    EXPECT_FALSE(page.translationsListNotice()->visible());
    EXPECT_EQ(rows(list), (QStringList{"en|Primary|-", "de|Primary|x", "fr|Primary|o", "zh_Hans|Primary|o",
                                       "pt|Partial|o"}))
        << "depth 2 is never listed; ticks are found by exact case";
    // The help tag has one bullet per location, which is why counting bullets further down counts
    // folders. Only the development row opens with an extra bullet that is no path.
    const QString en = list.cellHelpTag(0, 2);
    EXPECT_TRUE(en.startsWith(QStringLiteral("• Development Language\n"))) << en.toStdString();
    EXPECT_TRUE(en.contains(QStringLiteral("• Sample.app/Contents/Resources/Base.lproj")));
    EXPECT_TRUE(en.contains(QStringLiteral("• Sample.app/Contents/Resources/en.lproj")));
    EXPECT_EQ(list.cellHelpTag(2, 2).count(QStringLiteral("• ")), 2) << "fr in Resources and in the framework";
    EXPECT_EQ(list.cellHelpTag(3, 2).count(QStringLiteral("• ")), 2) << "zh-Hans and zh_Hans";
    EXPECT_EQ(list.rowTag(1).toString(), QStringLiteral("de"));
    EXPECT_EQ(doc->needsSaving(), 0) << "the fill writes nothing";

    // Auto-remove lists no partial rows and drops the framework's location.
    page.translationsAutoRemovePartials()->setValue(true);
    // The event loop does not run between the tick and these checks, so both the setting and the
    // refilled list must be in place when setValue returns. The pt row goes, 5 rows to 4, and fr
    // falls from two locations to one; clearing the box brings the fifth row back.
    EXPECT_TRUE(doc->cleaning()->languagePacksRemovePartials());
    EXPECT_EQ(rows(list), (QStringList{"en|Primary|-", "de|Primary|x", "fr|Primary|o", "zh_Hans|Primary|o"}));
    EXPECT_EQ(list.cellHelpTag(2, 2).count(QStringLiteral("• ")), 1);
    page.translationsAutoRemovePartials()->setValue(false);
    EXPECT_EQ(list.rowCount(), 5);
    page.translationsProtectAppleHelpBooks()->setValue(false);
    EXPECT_FALSE(doc->cleaning()->languagePacksProtectAppleHelpBooks());
}

TEST_F(TranslationsTest, TicksAppendKeysAndClearingRemovesEveryCase)
{
    cGroupBundleMods2& page = translationsOf(QStringLiteral(" FR "), {});
    tick(page, QStringLiteral("fr"), true);
    // The stored " FR " does not count as fr being ticked already, so " fr " is appended behind
    // it, and the two padded entries meet in a double space.
    EXPECT_EQ(removal(), QStringLiteral(" FR  fr "));
    tick(page, QStringLiteral("fr"), false);
    EXPECT_EQ(removal(), QString()) << "every occurrence, letter case ignored";
    // Once the last code is gone the key itself is removed, not kept with an empty value.
    EXPECT_FALSE(doc->cleaning()->hasKey(QStringLiteral("languagePacksRemoveByCode")));
    // The page sets this flag while it fills its controls. With it on, the handler must leave the
    // document alone even though the cell is now ticked. It is put back at once, or later clicks
    // would be ignored as well.
    page.updating = true;
    tick(page, QStringLiteral("de"), true);
    page.updating = false;
    EXPECT_EQ(removal(), QString()) << "nothing is written while the page fills";
}

TEST_F(TranslationsTest, ToggleAllTicksAllThenClearsAll)
{
    // One box of two is ticked, and a mixed state counts as "not all", so the first press ticks.
    cGroupBundleMods2& page = translationsOf(QStringLiteral(" de "), {});
    ASSERT_EQ(rows(*page.translationsList()), (QStringList{"en|Primary|-", "de|Primary|x", "fr|Primary|o"}));
    page.translationsSelectAllButton_Action();
    // The press appends every code with a box to what is stored, including de, which was there
    // already: " de " + " de " + " fr ". The doubled entry does not survive the next press,
    // because clearing removes every occurrence. en has no box and never enters the string.
    EXPECT_EQ(removal(), QStringLiteral(" de  de  fr "));
    EXPECT_EQ(rows(*page.translationsList()), (QStringList{"en|Primary|-", "de|Primary|x", "fr|Primary|x"}));
    page.translationsSelectAllButton_Action();
    EXPECT_EQ(removal(), QString());
    EXPECT_EQ(rows(*page.translationsList()), (QStringList{"en|Primary|-", "de|Primary|o", "fr|Primary|o"}));
    // Only the development row: nothing to toggle, nothing stored.
    page.translationsList()->DeleteAllRows();
    // This row is added by hand without a check box, so the list holds nothing that could be
    // ticked. The counter is zeroed next, so that a later change can come only from the press.
    page.translationsList()->AddRow(QStringList{" ", "en", "English", "Primary"});
    doc->setNeedsSaving(0);
    page.translationsSelectAllButton_Action();
    EXPECT_EQ(doc->needsSaving(), 0);
}

TEST_F(TranslationsTest, TheDeleteIconOfAScrolledRowIsTintedInTheTextColour)
{
    // These 27 codes and the sample's own three make a list long enough to scroll, which the
    // position check below depends on.
    QStringList many;
    for (const char* code : {"ar", "ca", "cs", "da", "el", "es", "fi", "he", "hi", "hr", "hu", "id", "it", "ja",
                             "ko", "ms", "nl", "no", "pl", "ro", "ru", "sk", "sv", "th", "tr", "uk", "vi"})
        many << QStringLiteral("Contents/Resources/") + QString::fromLatin1(code) + QStringLiteral(".lproj");
    cGroupBundleMods2& page = translationsOf({}, many);
    TWListboxAquaContentList& list = *page.translationsList();
    ASSERT_GT(list.rowCount(), 20);
    list.setScrollPosition(3);
    QImage cell(60, 24, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        // The hook paints into a picture of a single cell, with the drawing colour standing in for
        // the list's text colour. The Graphics is ended before any pixel is read, so that all its
        // drawing has reached the image.
        kx::ui::Graphics g(&cell);
        g.setDrawingColor(kx::Color{200, 0, 0, 0});
        EXPECT_FALSE(page.translationsList_celltextPaint(g, 5, 0, 0, 0)) << "the cell's own text is still drawn";
        g.end();
    }
    // The rectangle is kept in the list's coordinates, not the cell's. Row 5 scrolled by 3 is the
    // third visible row, so its top is at 2 * 24 = 48; the icon sits 4 below that, and the
    // header's height comes on top. Without the scroll position the result would be 5 * 24 + 4.
    EXPECT_DOUBLE_EQ(cGroupBundleMods2::deleteIconDestRect.y(), 2 * 24 + 4 + list.headerHeight());
    EXPECT_EQ(cGroupBundleMods2::deleteIconDestRect.x(), 25);
    // Inside the cell the icon's square runs from x 25 to 40 and y 4 to 19. Only nearly opaque
    // pixels have their colour checked, as the soft edges are blends; the count proves that there
    // were such pixels at all.
    int tinted = 0;
    for (int y = 4; y < 20; ++y)
        for (int x = 25; x < 41; ++x)
            if (qAlpha(cell.pixel(x, y)) > 200) {
                ++tinted;
                EXPECT_GT(qRed(cell.pixel(x, y)), 150);
                EXPECT_LT(qGreen(cell.pixel(x, y)), 40);
            }
    EXPECT_GT(tinted, 10);
    EXPECT_EQ(qAlpha(cell.pixel(10, 2)), 0) << "around the icon the cell stays transparent";
    EXPECT_EQ(qAlpha(cell.pixel(50, 12)), 0);
    // The development row has no box and no icon.
    QImage plain(60, 24, QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::transparent);
    {
        kx::ui::Graphics g(&plain);
        page.translationsList_celltextPaint(g, 0, 0, 0, 0);
        g.end();
    }
    // The point (30, 12) lies in the square where the other rows have their icon.
    EXPECT_EQ(qAlpha(plain.pixel(30, 12)), 0);
}

// The tint fills every opaque pixel of the icon, so the icon must be a drawn
// outline: a full-colour picture of a can comes out as one block of ink.
TEST_F(TranslationsTest, TheTintedDeleteIconKeepsTheShapeOfAGlyph)
{
    // Row 0 is the development language and draws no icon, so row 1 is the first one that can be
    // measured.
    cGroupBundleMods2& page = translationsOf({}, {});
    TWListboxAquaContentList& list = *page.translationsList();
    ASSERT_GE(list.rowCount(), 2);
    QImage cell(60, 24, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        kx::ui::Graphics g(&cell);
        g.setDrawingColor(kx::Color{0, 0, 0, 0});
        page.translationsList_celltextPaint(g, 1, 0, 0, 0);
        g.end();
    }
    // The inked pixels' bounds, and how much of them is left clear.
    QRect inked;
    // The bounds start as a null rectangle, and uniting a null rectangle with another gives the
    // other, so the first inked pixel sets them and each later one widens them. If nothing is
    // drawn they stay empty, which the ASSERT below catches before the size is used.
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            if (qAlpha(cell.pixel(x, y)) > 128)
                inked |= QRect(x, y, 1, 1);
    ASSERT_FALSE(inked.isEmpty()) << "the icon is drawn";
    EXPECT_GE(inked.width(), 10);
    EXPECT_GE(inked.height(), 10);
    // Ink is alpha above 128 and clear is below 64; the soft pixels between count as neither. For
    // bounds of 16 by 16 the area is 256 and 256 * 3 / 10 is 76, so at least 77 pixels must be
    // clear.
    int clear = 0;
    for (int y = inked.top(); y <= inked.bottom(); ++y)
        for (int x = inked.left(); x <= inked.right(); ++x)
            if (qAlpha(cell.pixel(x, y)) < 64)
                ++clear;
    const int area = inked.width() * inked.height();
    EXPECT_GT(clear, area * 3 / 10) << "of " << area << " pixels only " << clear << " are clear: a block, not a glyph";
    // Clear inside, not only around the edges: the can's middle column shows through between its ribs.
    const QPoint middle = inked.center();
    // Rounded corners alone could meet the share above, so this looks only at five lines around
    // the centre and leaves out three columns on each side. In a glyph 16 wide that is 10 by 5, or
    // 50 pixels, of which at least 6 must be clear.
    int clearInside = 0;
    for (int y = middle.y() - 2; y <= middle.y() + 2; ++y)
        for (int x = inked.left() + 3; x <= inked.right() - 3; ++x)
            if (qAlpha(cell.pixel(x, y)) < 64)
                ++clearInside;
    EXPECT_GT(clearInside, 5);
}

// The list as it shows: each language row's check box looks as the list
// draws every check box, with the tinted delete icon beside it, not as a
// square filled in the text colour.
TEST_F(TranslationsTest, TheCheckBoxBesideTheDeleteIconKeepsItsOwnLook)
{
    // The viewport is grabbed twice, with and without the icon, and the two pictures are compared.
    // Whatever differs was caused by the icon, so the test needs no knowledge of how the style
    // draws a check box.
    cGroupBundleMods2& page = translationsOf(QStringLiteral(" de "), {});
    TWListboxAquaContentList& list = *page.translationsList();
    ASSERT_EQ(rows(list), (QStringList{"en|Primary|-", "de|Primary|x", "fr|Primary|o"}));
    kx::ns::Object* icon = cGroupBundleMods2::deleteIcon();
    ASSERT_NE(icon, nullptr);
    QWidget* viewport = list.view()->viewport();
    // The loops below read up to x 40 and down to the end of the third row, so a smaller viewport
    // would put them outside the picture.
    ASSERT_GE(viewport->width(), 60);
    ASSERT_GE(viewport->height(), 3 * 24);
    const auto shot = [viewport] { return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage shown = shot();
    // The same list with no icon to draw: the hook leaves the cells alone.
    icon->retain();
    cGroupBundleMods2::setDeleteIcon(nullptr);
    const QImage plain = shot();
    cGroupBundleMods2::setDeleteIcon(icon);
    icon->release();
    ASSERT_EQ(shown.size(), plain.size());

    // A grab on a high resolution screen has more pixels than the widget has points, so every
    // coordinate is multiplied. At ratio 2, row 1 starts at pixel 48 and its icon covers x 50 to
    // 81.
    const int ratio = int(std::lround(shown.devicePixelRatio()));
    const QColor text = list.view()->palette().color(QPalette::Text);
    // Row 1 is ticked and row 2 is clear, so both looks of the box are covered.
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        const int top = row * 24 * ratio;
        // Left of the icon (x 25): the check box, pixel for pixel as without the icon.
        int differing = 0;
        int textColoured = 0;
        for (int y = top; y < top + 24 * ratio; ++y)
            for (int x = 0; x < 24 * ratio; ++x) {
                if (shown.pixel(x, y) != plain.pixel(x, y))
                    ++differing;
                if (QColor(shown.pixel(x, y)) == text)
                    ++textColoured;
            }
        EXPECT_EQ(differing, 0) << "the icon's tint reached the check box";
        // The limit is half of a box of 14 by 14: 98 pixels at ratio 1 and 392 at ratio 2. A tick
        // or a frame in the text colour stays below it, a filled square does not.
        EXPECT_LT(textColoured, 14 * 14 * ratio * ratio / 2) << "the box is no square of the text colour";
        // A clear box's middle is as light as its face, not the dark text colour.
        if (row == 2) {
            // Only the clear row is sampled here, because in the ticked row the mark may cover the
            // middle of the box.
            const QColor middle = shown.pixelColor(9 * ratio, top + 12 * ratio);
            EXPECT_GT(middle.lightness(), 128) << middle.name().toStdString();
        }
        // The icon stands beside it, tinted in the text colour.
        int tinted = 0;
        for (int y = top + 4 * ratio; y < top + 20 * ratio; ++y)
            for (int x = 25 * ratio; x < 41 * ratio; ++x)
                if (shown.pixel(x, y) != plain.pixel(x, y))
                    ++tinted;
        EXPECT_GT(tinted, 10) << "the delete icon is drawn";
    }
}

// These tests run on tab 3. pages() makes the files on disk and fillManifest() only stores paths
// to them, so a test that builds needs both.
class BuildHelpTest : public BundleModsTest {
protected:
    // Looked up anew on each call, so it follows whatever the document holds now. It is null once
    // the document's manifest has been reset.
    std::shared_ptr<kxdAppleHelpManifest> manifest() { return std::dynamic_pointer_cast<kxdAppleHelpManifest>(doc->helpManifest); }
    static void type(kx::ui::TextField* field, const QString& text)
    {
        // Real key events go to the inner line edit, so the page reacts as it does to a user. The
        // old text is selected first and the typing replaces it. Empty text would send no key at
        // all, hence the Backspace, which deletes the selection.
        auto* edit = qobject_cast<QLineEdit*>(field->widget());
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
    // English and German pages, a plain folder and an icon, in the home folder.
    void pages()
    {
        touch(QDir::home().filePath(QStringLiteral("pages/en/index.html")));
        touch(QDir::home().filePath(QStringLiteral("pages/de/index.html")));
        touch(QDir::home().filePath(QStringLiteral("pages/pictures/logo.txt")));
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(QColor(20, 120, 200));
        icon.save(QDir::home().filePath(QStringLiteral("icon.png")));
    }
    // The values go straight into the manifest, past the page's fields. The version starts at 385,
    // so one build shows as 386 and a second as 387.
    void fillManifest(const QString& bookFileName = {})
    {
        auto m = manifest();
        m->setTitle(QStringLiteral("My Help Book"));
        m->setIdentifier(QStringLiteral("com.example.help"));
        m->setTitlePagePath(QStringLiteral("index.html"));
        m->setIconPath(QDir::home().filePath(QStringLiteral("icon.png")));
        m->setVersion(QStringLiteral("385"));
        m->setBookFileName(bookFileName);
        // The empty code stands for the folder without a language: its first character is the
        // terminating zero, so the path falls back to "pictures" and the language code stays
        // empty.
        for (const char* language : {"en", "de", ""}) {
            auto folder = std::make_shared<kxdAppleHelpManifestFolder>();
            folder->setPath(QDir::home().filePath(QStringLiteral("pages/") +
                                                  (*language ? QString::fromLatin1(language) : QStringLiteral("pictures"))));
            folder->setLanguageCode(QString::fromLatin1(language));
            m->addFolder(folder);
        }
    }
};

TEST_F(BuildHelpTest, ANewManifestFillsTheDefaultsAndTheMarkersGiveTheWidths)
{
    cGroupBundleMods2& page = openPage(packaged(), 3);
    ASSERT_TRUE(manifest());
    EXPECT_EQ(page.manifestVersion()->text(), QStringLiteral("1.0"));
    EXPECT_EQ(page.manifestBuildNumber()->text(), QStringLiteral("1"));
    for (int marker = 0; marker < 4; ++marker)
        EXPECT_TRUE(page.reqIcon(marker)->visible()) << marker;
    EXPECT_TRUE(page.manifestFoldersNotice()->visible());
    EXPECT_EQ(page.manifestInformation()->text(), QStringLiteral("When ready click on \"Build Help\" to make the Help Book."));
    EXPECT_FALSE(page.manifestBuiltBookShowInFinder()->visible());
    EXPECT_EQ(doc->needsSaving(), 0) << "the fill writes nothing";
    run(1000);
    // A visible marker takes 32 points from its field. The title is 362 wide with it and 394
    // without, and the right edge of the icon path moves from 514 to 546 in the same way. The
    // widths are read only after a second of event loop, when they have settled.
    EXPECT_EQ(page.manifestTitle()->width(), 362);
    EXPECT_EQ(page.manifestIconPath()->left() + page.manifestIconPath()->width(), 514);

    type(page.manifestTitle(), QStringLiteral("Guide"));
    run(1000);
    EXPECT_FALSE(page.reqIcon(0)->visible());
    EXPECT_EQ(page.manifestTitle()->width(), 394);
    EXPECT_EQ(manifest()->Title(), QStringLiteral("Guide"));
    EXPECT_TRUE(manifest()->changed());
    EXPECT_NE(doc->needsSaving(), 0);
    // Spaces alone count as no title, so the marker returns although the field is not empty.
    type(page.manifestTitle(), QStringLiteral("  "));
    EXPECT_TRUE(page.reqIcon(0)->visible());
    EXPECT_FALSE(manifest()->hasKey(QStringLiteral("HPDBookTitle"))) << "a blank title removes its key";
    type(page.manifestBuildNumber(), QStringLiteral("385"));
    // The manifest's version() is the Build Number field, not the field called Version, which
    // starts at "1.0".
    EXPECT_EQ(manifest()->version(), QStringLiteral("385"));
    page.manifestIconPath()->nativePath(QStringLiteral("/pictures/icon.png"));
    run(1000);
    EXPECT_EQ(manifest()->iconPath(), QStringLiteral("/pictures/icon.png"));
    EXPECT_EQ(page.manifestIconPath()->left() + page.manifestIconPath()->width(), 546);
    page.searchIndex(1)->setValue(true);
    EXPECT_TRUE(manifest()->indexMakeTWHelpViewer());
    EXPECT_FALSE(page.searchIndex(0)->enabled());
}

TEST_F(BuildHelpTest, DroppedFoldersBecomeManifestFoldersAndABookGoesToTheAddedFiles)
{
    cGroupBundleMods2& page = openPage(packaged(), 3);
    pages();
    const QString en = QDir::home().filePath(QStringLiteral("pages/en"));
    const QString de = QDir::home().filePath(QStringLiteral("pages/de"));
    const QString file = QDir::home().filePath(QStringLiteral("pages/en/index.html"));
    kx::ui::DragItem plainFirst = drag({file, en});
    // True from dragEnter means refused. Only the first item decides: this drag is turned away
    // although a folder follows the file, while the next one starts with a folder, is let in, and
    // has its file skipped on the drop.
    EXPECT_TRUE(page.manifestFolders_dragEnter(plainFirst, 0)) << "a drag whose first item is a file is refused";
    kx::ui::DragItem folders = drag({en, file, de, QDir::home().filePath(QStringLiteral("pages/EN"))});
    EXPECT_FALSE(page.manifestFolders_dragEnter(folders, 0));
    page.manifestFolders_dropObject(folders, 0);
    EXPECT_EQ(manifest()->foldercount(), 2) << "folders only, each once (letter case ignored)";
    EXPECT_EQ(page.manifestFolders()->count, 2);
    EXPECT_FALSE(page.manifestFoldersNotice()->visible());
    EXPECT_TRUE(manifest()->changed());

    const QString book = touch(QDir::home().filePath(QStringLiteral("books/Old.help/")));
    kx::ui::DragItem books = drag({book});
    // A dropped .help folder is taken as a finished book and not as a folder of pages, so it goes
    // to the bundle contents and the manifest keeps its two folders. Lying outside the package, it
    // is stored with its full path.
    page.manifestFolders_dropObject(books, 0);
    EXPECT_EQ(page.thePanel()->value(), 1) << "an added book shows the Add Files tab";
    EXPECT_TRUE(page.addToBundle()->visible());
    EXPECT_EQ(storedPaths(*doc), QStringList{book});
    EXPECT_EQ(manifest()->foldercount(), 2);

    // A row's confirmed delete takes its folder out of the manifest.
    page.thePanel()->setValue(3);
    ASSERT_EQ(page.manifestFolders()->count, 2);
    auto* row = dynamic_cast<helpFolderRow*>(page.manifestFolders()->item(0));
    // The popover has to be open first, because the confirmation is handed the popover and its
    // button. The row leaves the list as a result, so `row` must not be used after the event loop
    // has run.
    row->confirmDelete();
    row->deleteConfirmed(*row->popover(), *row->popover()->deleteButton());
    run(50);
    EXPECT_EQ(manifest()->foldercount(), 1);
    EXPECT_EQ(page.manifestFolders()->count, 1);
}

TEST_F(BuildHelpTest, FolderRowsOfferTheApplicationsLanguagesAndWriteTheChosenCode)
{
    cGroupBundleMods2& page = openPage(packaged(), 3);
    pages();
    kx::ui::DragItem folders = drag({QDir::home().filePath(QStringLiteral("pages/en"))});
    page.manifestFolders_dropObject(folders, 0);
    auto* row = dynamic_cast<helpFolderRow*>(page.manifestFolders()->item(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->languageCode()->RowCount(), 0) << "no inventory yet";
    // The inventory's completion refills the rows' choices.
    useApplication({QStringLiteral("Contents/Resources/Base.lproj")});
    // The same row object is read before and after the inventory, so its choices are refilled in
    // place. They are the names of the language folders, sorted, and Base is offered on its own
    // here, unlike on the Translations tab, where it belongs to en.
    QStringList codes;
    for (int index = 0; index < row->languageCode()->RowCount(); ++index)
        codes << row->languageCode()->List(index);
    EXPECT_EQ(codes, (QStringList{"Base", "de", "en", "fr"}));
    // The drop has already marked the manifest as changed, so the mark is cleared to show that
    // choosing a code sets it again.
    manifest()->setChanged(false);
    row->languageCode()->setText(QStringLiteral("en"));
    EXPECT_EQ(manifest()->folder(0)->languageCode(), QStringLiteral("en"));
    EXPECT_TRUE(manifest()->changed());
}

TEST_F(BuildHelpTest, BookNamesStayPlainHelpNamesInsideThePackage)
{
    struct Case {
        const char* stored;
        const char* title;
        const char* name;
    };
    const Case cases[] = {
        {"", "My Help Book", "myHelpBook.help"},
        {"Old Name.help", "New Title", "Old Name.help"},
        {"   ", "My Help Book", "myHelpBook.help"},
        {"../x", "My Help Book", "myHelpBook.help"},
        {"profiles", "My Help Book", "myHelpBook.help"},
        {"a/b.help", "", "helpBook.help"},
        {"", "???", "helpBook.help"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cGroupBundleMods2::bookFileNameFor(QString::fromUtf8(c.stored), QString::fromUtf8(c.title)),
                  QString::fromUtf8(c.name))
            << c.stored;
}

TEST_F(BuildHelpTest, ABuildMakesTheBookInThePackageLogsAndAddsIt)
{
    cGroupBundleMods2& page = openPage(packaged(), 3);
    pages();
    // The manifest is given the name of a folder that already exists in the package. Were that
    // name used for the book, the build would replace the folder and keep.txt would be lost.
    QDir().mkpath(packagePath() + QStringLiteral("/profiles"));
    touch(packagePath() + QStringLiteral("/profiles/keep.txt"));
    fillManifest(QStringLiteral("profiles"));
    page.thePanel()->setValue(0);
    page.thePanel()->setValue(3);
    page.manifestBuildHelpBook_Action();
    const QString book = packagePath() + QStringLiteral("/myHelpBook.help");
    ASSERT_TRUE(QFileInfo(book).isDir()) << "no alert expected";
    EXPECT_TRUE(QFile::exists(packagePath() + QStringLiteral("/profiles/keep.txt"))) << "nothing else is replaced";
    const QJsonObject info = kxtest::plistlib::read(book + QStringLiteral("/Contents/Info.plist")).toObject();
    EXPECT_EQ(info.value(QStringLiteral("CFBundleIdentifier")).toString(), QStringLiteral("com.example.help"));
    EXPECT_TRUE(QFileInfo(book + QStringLiteral("/Contents/Resources/en.lproj")).isDir());
    EXPECT_TRUE(QFileInfo(book + QStringLiteral("/Contents/Resources/de.lproj")).isDir());
    EXPECT_EQ(page.manifestBuildNumber()->text(), QStringLiteral("386"));
    EXPECT_TRUE(page.manifestInformation()->text().startsWith(QStringLiteral("Last built ")));
    EXPECT_TRUE(page.manifestBuiltBookShowInFinder()->visible());
    // The name really used is written back, so the next build finds "myHelpBook.help" stored and
    // makes the same book again. The item's path is relative because the book lies inside the
    // package.
    EXPECT_EQ(manifest()->bookFileName(), QStringLiteral("myHelpBook.help"));
    EXPECT_EQ(storedPaths(*doc), QStringList{QStringLiteral("myHelpBook.help")});
    EXPECT_EQ(doc->bundleContents()->item(0)->options(), 68u);
    EXPECT_TRUE(editor->progressPane().log()->allData().contains(QStringLiteral("cGroupBundleMods2.manifestBuildHelpBook.Action")));

    // Built again: the same item, no question.
    page.manifestBuildHelpBook_Action();
    EXPECT_EQ(storedPaths(*doc), QStringList{QStringLiteral("myHelpBook.help")});
    EXPECT_EQ(manifest()->version(), QStringLiteral("387"));
    EXPECT_TRUE(interaction().dialogs().isEmpty());

    // Option held: the preview opens the picked language's title page.
    const QString record = QDir::home().filePath(QStringLiteral("workspace.jsonl"));
    // While this variable is set, requests to open something are written to the named file, where
    // the test can read them. It covers this one action and is removed before the ASSERT below, so
    // a failure there cannot leave it set for later tests.
    qputenv("KX_WORKSPACE_RECORD", record.toUtf8());
    kx::ui::InputState::scriptModifiers(Qt::AltModifier);
    // The answer is queued before the action, because the menu is asked for and answered while the
    // action runs.
    interaction().pick(QStringLiteral("de.lproj"));
    page.manifestBuildHelpBook_Action();
    qunsetenv("KX_WORKSPACE_RECORD");
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(recorded.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("help:///")) && text.contains(QStringLiteral("de.lproj/index.html")))
        << text.toStdString();
    EXPECT_EQ(manifest()->version(), QStringLiteral("387")) << "the preview builds nothing";
}

TEST_F(BuildHelpTest, AManifestThatCannotBeSavedAfterABuildIsMarkedForTheNextSave)
{
    cGroupBundleMods2& page = openPage(packaged(), 3);
    pages();
    fillManifest();
    // Both marks are cleared after the manifest is filled, so that finding them set at the end can
    // be traced to the failed save.
    manifest()->setChanged(false);
    doc->setNeedsSaving(0);
    // The manifest's save fails as the system would refuse it.
    const QString manifestFile = manifest()->file().nativePath();
    // The hook answers with an error number, and 0 lets the operation go ahead. Only writing the
    // manifest's own file fails, so the book itself is still made. The hook is static and would
    // outlive the test, so it is taken out right after the action.
    kx::FileItem::setFaultHook([manifestFile](const QString& operation, const QString& path) {
        return operation == QLatin1String("write") && path == manifestFile ? EACCES : 0;
    });
    page.manifestBuildHelpBook_Action();
    kx::FileItem::setFaultHook(nullptr);
    ASSERT_TRUE(QFileInfo(packagePath() + QStringLiteral("/myHelpBook.help")).isDir());
    EXPECT_TRUE(interaction().dialogs().isEmpty()) << "the build itself succeeded";
    EXPECT_TRUE(manifest()->changed());
    EXPECT_NE(doc->needsSaving(), 0);
}

TEST_F(BuildHelpTest, ThePreviewWithoutABookOrWithoutAPickDoesNothing)
{
    cGroupBundleMods2& page = openPage(packaged(), 3);
    pages();
    fillManifest();
    // Three presses in order: Option without a book, a plain press that builds one, then Option
    // with the menu dismissed. The version is noted after the real build, so an unchanged value
    // proves that the last press did not build.
    kx::ui::InputState::scriptModifiers(Qt::AltModifier);
    page.manifestBuildHelpBook_Action();
    EXPECT_TRUE(interaction().questions().isEmpty()) << "no book yet: no menu";
    kx::ui::InputState::scriptModifiers(std::nullopt);
    page.manifestBuildHelpBook_Action();
    const QString version = manifest()->version();
    kx::ui::InputState::scriptModifiers(Qt::AltModifier);
    interaction().dismissMenu();
    page.manifestBuildHelpBook_Action();
    EXPECT_EQ(manifest()->version(), version);
    EXPECT_EQ(storedPaths(*doc).size(), 1);
}

TEST_F(BuildHelpTest, AFailedCheckShowsTheAlert)
{
    cGroupBundleMods2& page = openPage(packaged(), 3);
    // The button press is queued before each action, as the alert is answered while the action
    // runs.
    interaction().press(kxtest::ScriptedInteraction::Button::Action);
    page.manifestBuildHelpBook_Action();
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs()[0].message,
              QStringLiteral("Unable to build a help book at this time because of the error below."));
    // The first line is the reason from the check and the second is fixed text. A new manifest
    // lacks its title too, yet only the identifier is named.
    EXPECT_EQ(interaction().dialogs()[0].explanation,
              QStringLiteral("No identifier set\nPlease correct this error and try again."));
    // With no manifest at all the action must still end in the alert. manifest() is null from here
    // on, so only the dialogs are looked at.
    doc->helpManifest.reset();
    interaction().press(kxtest::ScriptedInteraction::Button::Action);
    page.manifestBuildHelpBook_Action();
    EXPECT_TRUE(interaction().dialogs().last().explanation.startsWith(QStringLiteral("No Help Book Manifest specified")));
}

} // namespace
