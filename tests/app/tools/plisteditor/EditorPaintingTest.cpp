// The list's cell painting, read from the pixels of the grabbed list: the
// separators, the band of the highlighted row, the caption's colour, the
// shortened key and the add icon with its tint. Screenshots of the list and
// of the XML view are kept for people to look at.
#include "EditorTestSupport.h"

#include "app/core/appkit/macOSThemeColors.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/QtColor.h"

#include <QPalette>
#include <QTest>

namespace {

using kxtest::EditorTest;

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// A framework colour as it shows over `under`.
QRgb over(kx::Color color, QRgb under)
{
    const double a = (255 - color.transparency) / 255.0;
    auto mix = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1 - a))); };
    return qRgb(mix(color.red, qRed(under)), mix(color.green, qGreen(under)), mix(color.blue, qBlue(under)));
}

// The darkest (lowest sum) pixel of a rectangle.
QRgb darkest(const QImage& image, QRect area)
{
    QRgb found = qRgb(255, 255, 255);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qRed(image.pixel(x, y)) + qGreen(image.pixel(x, y)) + qBlue(image.pixel(x, y))
                < qRed(found) + qGreen(found) + qBlue(found))
                found = image.pixel(x, y);
    return found;
}

// The lightest pixel of a rectangle.
QRgb lightest(const QImage& image, QRect area)
{
    QRgb found = qRgb(0, 0, 0);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qRed(image.pixel(x, y)) + qGreen(image.pixel(x, y)) + qBlue(image.pixel(x, y))
                > qRed(found) + qGreen(found) + qBlue(found))
                found = image.pixel(x, y);
    return found;
}

class PaintTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        macOSThemeColors::updateColors();
    }

    QImage grabList()
    {
        list().Invalidate();
        QApplication::processEvents();
        return list().widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QRect cell(int row, int column) { return list().cellRect(row, column); }

    // Where the caption of a Key cell starts, as the painting works it out.
    int captionLeft(int column0Width, const QString& caption)
    {
        QImage scratch(4, 4, QImage::Format_ARGB32_Premultiplied);
        kx::ui::Graphics g(&scratch, 1.0);
        g.setTextFont(list().textFont());
        return int(column0Width - (g.TextWidth(caption) + 4));
    }
};

TEST_F(PaintTest, EveryCellHasItsSeparatorAndTheHighlightedRowItsBand)
{
    editor->setDictionary(plist("{'A': 'one', 'B': 'two', 'C': 'three'}"));
    QImage image = grabList();
    const QRgb background = image.pixel(cell(0, 1).center().x(), cell(0, 1).top() + 2);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            const QRect r = cell(row, column);
            EXPECT_LE(distance(image.pixel(r.center().x(), r.bottom()), over(macOSThemeColors::gridColor, background)), 6)
                << row << "," << column;
            // No band while no row is highlighted.
            EXPECT_GT(distance(image.pixel(r.center().x(), r.top()), over(macOSThemeColors::controlAccentColor, background)), 30);
        }
    }
    editor->highlightedRow = 1;
    image = grabList();
    const QRgb accent = over(macOSThemeColors::controlAccentColor, background);
    for (int column = 0; column < 2; ++column) {
        const QRect r = cell(1, column);
        for (int x : {r.left() + 1, r.center().x(), r.right() - 1}) {
            EXPECT_LE(distance(image.pixel(x, r.top()), accent), 6) << "top of the band at " << x;
            EXPECT_LE(distance(image.pixel(x, r.top() + r.height() - 2), accent), 6) << "bottom of the band at " << x;
            EXPECT_GT(distance(image.pixel(x, r.center().y()), accent), 30) << "the band is an outline";
        }
        // The neighbours keep no band.
        EXPECT_GT(distance(image.pixel(cell(0, column).center().x(), cell(0, column).top()), accent), 30);
        EXPECT_GT(distance(image.pixel(cell(2, column).center().x(), cell(2, column).top() + 1), accent), 30);
    }
}

TEST_F(PaintTest, CaptionsAreSecondaryUnlessTheRowIsSelected)
{
    editor->setDictionary(plist("{'Alpha': 'one', 'Beta': 'two'}"));
    list().SetFocus();
    list().setListIndex(1);
    const QImage image = grabList();
    const int left = captionLeft(list().columnWidthAt(0), "String");
    auto captionArea = [&](int row) {
        const QRect r = cell(row, 0);
        return QRect(r.left() + left, r.top() + 2, r.width() - left - 1, r.height() - 5);
    };
    auto keyArea = [&](int row) {
        const QRect r = cell(row, 0);
        return QRect(r.left(), r.top() + 2, left - 4, r.height() - 5);
    };
    const QRgb white = qRgb(255, 255, 255);
    // Unselected: the caption is drawn lighter than the key, in the secondary colour.
    const QRgb secondary = over(macOSThemeColors::labelSecondaryColor, white);
    EXPECT_LE(distance(darkest(image, captionArea(0)), secondary), 40);
    EXPECT_LT(qRed(darkest(image, keyArea(0))), qRed(darkest(image, captionArea(0))));
    // Selected: in the selection's text colour, as the key.
    const QRgb selectedText = list().view()->palette().color(QPalette::HighlightedText).rgb();
    EXPECT_LE(distance(lightest(image, captionArea(1)), selectedText), 40);
    EXPECT_GT(distance(darkest(image, captionArea(1)), secondary), 60) << "no secondary colour in a selected row";
}

// A row captioned Number shows the kind of value it holds, and a whole real
// keeps its point: the word drawn is the kind's, not "Number".
TEST_F(PaintTest, NumberRowsShowTheirKind)
{
    editor->setDictionary(plist("{'a': 7, 'b': 7.0, 'c': datetime.datetime(2021, 3, 4), 'd': b'\\x01', 'e': 'x'}"));
    const struct {
        const char* key;
        const char* kind;
        const char* cell;
    } rows[] = {{"a", "Integer", "7"}, {"b", "Real", "7.0"}, {"c", "Date", "2021-03-04T00:00:00Z"},
                {"d", "Data", "1 bytes"}, {"e", "String", "x"}};
    const QImage image = grabList();
    const int number = captionLeft(list().columnWidthAt(0), "Number");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        const int row = rowOf(r.key);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list().cellTag(row, 0).toString(), r.kind == QLatin1String("String") ? "String" : "Number");
        EXPECT_EQ(embedableDictionaryEditor::shownCaption(list().cellTag(row, 0).toString(),
                                                          embedableDictionaryEditor::rowTagParts(list().rowTag(row)).value),
                  r.kind);
        EXPECT_EQ(list().cell(row, 1), r.cell);
        // The shorter words leave blank where "Number" would begin.
        const int kind = captionLeft(list().columnWidthAt(0), r.kind);
        if (kind > number + 4) {
            const QRect c = cell(row, 0);
            const QRect gap(c.left() + number, c.top() + 3, kind - number - 2, c.height() - 6);
            EXPECT_GT(qRed(darkest(image, gap)), 200) << "\"Number\" drawn for " << r.kind;
            const QRect word(c.left() + kind, c.top() + 3, c.width() - kind - 1, c.height() - 6);
            EXPECT_LT(qRed(darkest(image, word)), 200) << "no word drawn";
        }
    }
}

TEST_F(PaintTest, LongKeysAreShortenedBeforeTheCaption)
{
    const QString longKey(120, QChar('W'));
    editor->setDictionary(plist(QStringLiteral("{'%1': 'x', 'Short': 'y'}").arg(longKey)));
    const QImage image = grabList();
    const QRect r = cell(1, 0);
    ASSERT_EQ(list().cell(1, 0), longKey);
    const int left = captionLeft(list().columnWidthAt(0), "String");
    // The key stops before the room left of the caption...
    const QRect gap(r.left() + left - 3, r.top() + 3, 2, r.height() - 6);
    EXPECT_GT(qRed(darkest(image, gap)), 200) << "nothing drawn between the key and its caption";
    // ...and does fill it up to there (the ellipsis).
    const QRect tail(r.left() + left - 24, r.top() + 3, 16, r.height() - 6);
    EXPECT_LT(qRed(darkest(image, tail)), 120);
    // The caption is whole: its last letter reaches near the cell's end.
    const QRect end(r.left() + r.width() - 10, r.top() + 3, 6, r.height() - 6);
    EXPECT_LT(qRed(darkest(image, end)), 200);
}

TEST_F(PaintTest, TheAddIconShowsOnlyInEditableFolderRowsInTheRowsTextColour)
{
    editor->setDictionary(plist("{'Folder': {'k': 1}, 'Plain': ''}"));
    QImage image = grabList();
    auto iconArea = [&](int row) {
        const QRect r = cell(row, 1);
        return QRect(r.left() + 4, r.top() + 3, 14, 14);
    };
    // The disc keeps its alpha of 119 in the tint.
    auto tinted = [](QColor colour) { return kx::Color{quint8(colour.red()), quint8(colour.green()), quint8(colour.blue()), 255 - 119}; };
    const QRgb white = qRgb(255, 255, 255);
    const QRgb text = over(tinted(list().view()->palette().color(QPalette::Text)), white);
    EXPECT_LE(distance(darkest(image, iconArea(0)), text), 30) << "the icon in the text colour";
    EXPECT_GT(qRed(darkest(image, iconArea(1))), 200) << "no icon in a plain row";
    // The plus is cut out: its centre shows the background.
    EXPECT_GT(qRed(image.pixel(iconArea(0).center())), 200);

    // Selected: the icon takes the selection's text colour.
    list().SetFocus();
    list().setListIndex(0);
    image = grabList();
    const QRgb highlight = list().view()->palette().color(QPalette::Highlight).rgb();
    const QRgb selectedText = over(tinted(list().view()->palette().color(QPalette::HighlightedText)), highlight);
    EXPECT_LE(distance(lightest(image, iconArea(0)), selectedText), 30);
    EXPECT_LE(distance(image.pixel(iconArea(0).center()), highlight), 40);

    // Immutable: no icon at all.
    editor->setDictionary(immutablePlist("{'Folder': {'k': 1}}"));
    image = grabList();
    EXPECT_GT(qRed(darkest(image, iconArea(0))), 200);
}

TEST_F(PaintTest, Screenshots)
{
    editor->setDictionary(plist(
        "{'CFBundleName': 'Kestrix Sample', 'CFBundleVersion': '42', 'LSUIElement': False, "
        "'CFBundleDocumentTypes': [{'CFBundleTypeName': 'Document', 'LSItemContentTypes': ['public.plain-text']}, "
        "{'CFBundleTypeRole': 'Viewer'}], 'NSHumanReadableCopyright': 'A very long copyright text that does not fit "
        "into its column at all', 'Settings': {'Enabled': True, 'Count': 3, 'Ratio': 0.75, "
        "'When': datetime.datetime(2025, 3, 3, 14, 5, 9), 'Blob': b'abcd'}}"));
    for (int r = 0; r < list().rowCount(); ++r)
        if (list().cell(r, 0) == "CFBundleDocumentTypes")
            list().setExpanded(r, true);
    for (int r = 0; r < list().rowCount(); ++r)
        if (list().cell(r, 0) == "Document")
            list().setExpanded(r, true);
    for (int r = 0; r < list().rowCount(); ++r)
        if (list().cell(r, 0) == "Settings")
            list().setExpanded(r, true);
    list().SetFocus();
    list().setListIndex(3);
    editor->highlightedRow = 1;
    list().Invalidate();
    EXPECT_TRUE(hasContent(screenshot(window->widget(), "plisteditor-list")));
    editor->highlightedRow = -1;
    editor->setView(1);
    EXPECT_TRUE(hasContent(screenshot(window->widget(), "plisteditor-xml")));
}

} // namespace
