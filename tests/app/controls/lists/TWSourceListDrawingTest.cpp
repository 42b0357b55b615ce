// The source list's cells as drawn: template icons tinted by selection, row
// and owner, an inactive window (greyed text, icon and badge at half
// opacity), a badge on a half point at twice the pixel density, text cut at
// its right edge, small images enlarged into the icon box, the selection
// fill and highlight ring, headers, embedded controls, an owner that draws
// the text itself, a hook that fails without throwing through the paint,
// and a whole sidebar in a scroll view whose selection rectangle shows
// through the transparent cells.
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/lists/TWSourceList.h"
#include "app/core/appkit/RadoListBoxHacker.h"

#include "tests/app/controls/lists/ListsFixture.h"

#include "app/core/appkit/macOSThemeColors.h"
#include "shared/kit/AppKit.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

namespace {

// Expected colours take the route the list's own NSColors take in these tests: the selector goes
// to the NSColor class, the answer is unwrapped to an object, and radoColorFromNSColor turns it
// into a colour for QColor. Both sides of a comparison thus share one conversion, and its rounding
// cannot make them differ.
QColor classColour(const char* selector)
{
    auto* colour = kx::ns::objectFromValue(kx::ns::sendMessage(AppKit::NSColorClass(), selector));
    return kx::ui::toQColor(Tarnkit::radoColorFromNSColor(colour));
}

// Channels are compared one by one and the tolerance is inclusive, so 128 against 131 passes and
// against 132 fails. Alpha counts like the others: a fully transparent pixel is never near an
// opaque colour, which lets one call check both that something was drawn and in which colour.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The bounding box of pixels that are not transparent, in pixels.
QRect inkBox(const QImage& image, QRect within = {})
{
    // A default rectangle stands for the whole image. A given one has to lie inside the image, as
    // pixelColor has no defined result beyond its edges.
    if (within.isNull())
        within = image.rect();
    // The box starts null, and uniting a null rectangle with a pixel gives that pixel, so the
    // first ink sets the box and later ink widens it. Without ink it stays null, which callers
    // test with isEmpty. Even faint antialiased pixels count, since an alpha of 1 is enough.
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

class TWSourceListDrawingTest : public kxtest::ListsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first. The second window is only made here and not shown; it
        // appears when a test asks for an inactive window.
        ListsTest::SetUp();
        other = std::make_shared<kx::ui::Window>();
        other->setBounds(700, 100, 100, 100);
    }
    void TearDown() override
    {
        // The second window is released before the base fixture takes down what it set up, the
        // reverse of the order in SetUp.
        other.reset();
        ListsTest::TearDown();
    }

    // Puts a new list at the window's origin and leaves it in an active window. The member is
    // assigned before activate runs, because activate reads list->active(). A second call replaces
    // the pointer but does not close the earlier list. The default width of 220 is behind the x
    // positions in the tests, such as 208 for 12 before the right edge.
    TWSourceList* addList(int width = 220)
    {
        list = window->addControl(std::make_unique<TWSourceList>());
        list->setFrame(0, 0, width, 300);
        window->Show();
        activate(true);
        return list;
    }
    void activate(bool active)
    {
        // The other window has to be on screen before it can take the activation away from the
        // list's window, so it is shown first. The assertion afterwards stops a test from checking
        // inactive colours on a list that still counts as active.
        if (!active)
            other->Show();
        QApplication::setActiveWindow(active ? window->widget() : other->widget());
        ASSERT_EQ(list->active(), active);
    }

    // One cell drawn by the two hooks as the list box calls them, at a scale.
    QImage paintCell(int row, double scale = 1.0, bool* backgroundDone = nullptr, bool* textDone = nullptr)
    {
        // The image is the cell's size in points times the scale, so a 220 × 26 cell is 440 × 52
        // pixels at scale 2. Width and row height are read at each call, which lets a test change
        // the list's size or style between two paints.
        const int width = list->width();
        QImage image(QSize(int(width * scale), int(list->rowHeight() * scale)), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Clearing it to transparent is what makes inkBox and
        // the alpha checks see only what the hooks drew.
        image.fill(Qt::transparent);
        // The graphics maps points to the image's pixels, as the list box's cell images do.
        kx::ui::Graphics g(&image, scale);
        // The background goes first so that text, icon and badge lie over the selection fill. The
        // drawing colour is set between the two hooks, so nothing the background hook chose can
        // reach the text hook.
        const bool background = list->Event_CellBackgroundPaint(g, row, 0);
        // What the list box sets before the text hook: its text colour.
        g.setDrawingColor(listTextColour);
        const bool text = list->Event_CellTextPaint(g, row, 0, 5, 17);
        g.end();
        if (backgroundDone)
            *backgroundDone = background;
        if (textDone)
            *textDone = text;
        return image;
    }
    // The pixel at a point of a cell painted at scale 1.
    static QColor at(const QImage& image, double x, double y) { return image.pixelColor(int(x), int(y)); }

    // A template icon: an opaque disc, transparent corners.
    static std::shared_ptr<kx::ui::Picture> disc(int edge)
    {
        // The disc is inset by 1, so with edge 16 it covers 14 × 14 in the middle and leaves the
        // corners clear. A tint that filled the whole box, not just the icon's shape, would show
        // in those corners.
        QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(1, 1, edge - 2, edge - 2));
        painter.end();
        return kx::ui::Picture::fromQImage(image, 1.0);
    }
    // Every pixel has the colour asked for, so inkBox of a drawn block gives its exact place and
    // size, with no soft edges to allow for.
    static std::shared_ptr<kx::ui::Picture> block(int width, int height, QColor colour)
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return kx::ui::Picture::fromQImage(image, 1.0);
    }

    // A template glyph that looks like a sidebar symbol: an outline with a
    // detail inside, different per row.
    static std::shared_ptr<kx::ui::Picture> glyph(int kind)
    {
        // 32 pixels at a ratio of 2 are 16 points, and the painter then works in points: the
        // coordinates below run from 0 to 16. The ratio must be set before the painter is opened.
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1.4));
        painter.setBrush(Qt::NoBrush);
        // Kinds repeat every three: rows 1, 2, 3 and 5 of the sidebar get shapes 1, 2, 0 and 2.
        switch (kind % 3) {
        case 0:
            painter.drawEllipse(QRectF(2, 2, 12, 12));
            painter.drawLine(QPointF(8, 5), QPointF(8, 11));
            break;
        case 1:
            painter.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 2, 2);
            painter.drawLine(QPointF(5, 6), QPointF(11, 6));
            painter.drawLine(QPointF(5, 9), QPointF(11, 9));
            break;
        default:
            painter.drawRoundedRect(QRectF(1.5, 4, 13, 9), 2, 2);
            painter.drawLine(QPointF(1.5, 7), QPointF(14.5, 7));
            break;
        }
        painter.end();
        return kx::ui::Picture::fromQImage(image);
    }
    // A count badge: a grey pill with the number.
    static std::shared_ptr<kx::ui::Picture> pill(const QString& text)
    {
        // The width grows by 7 points a character: "2" gives 17 points and "14" gives 24, so 34
        // and 48 pixels at the ratio of 2. The height stays at 16 points.
        const int width = 10 + 7 * int(text.size());
        QImage image(width * 2, 32, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 26));
        painter.drawRoundedRect(QRectF(0, 0, width, 16), 8, 8);
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 0, 150));
        painter.drawText(QRectF(0, 0, width, 16), Qt::AlignCenter, text);
        painter.end();
        return kx::ui::Picture::fromQImage(image);
    }

    // The last component is transparency, so 0 is opaque. The three others differ from each other
    // and from black by more than the tolerance of near, so an icon left in its own black is not
    // taken for one tinted with this colour.
    const kx::Color listTextColour{10, 20, 30, 0};
    TWSourceList* list = nullptr;
    std::shared_ptr<kx::ui::Window> other;
};

// One row serves all cases; each sets selection, tint and owner hook anew and then paints. The
// selected case asks for the custom colour on purpose, to show that selection wins over the row's
// wish.
TEST_F(TWSourceListDrawingTest, TemplateIconsTakeTheRowsColourOnlyWhereTheIconIs)
{
    addList();
    struct Case {
        const char* what;
        bool selected;
        TWSourceListAttributes::iconColorValue tint;
        bool ownerColours;
        QColor expected;
    };
    const QColor accent = classColour("selectedContentBackgroundColor");
    const Case cases[] = {
        {"selected: the selected-text colour whatever the row asks", true, TWSourceListAttributes::customColor, false,
         QColor()},
        {"list colour", false, TWSourceListAttributes::listColor, false, accent},
        {"custom colour", false, TWSourceListAttributes::customColor, false, QColor(0, 128, 0)},
        {"natural: the text colour the graphics has", false, TWSourceListAttributes::natural, false,
         kx::ui::toQColor(listTextColour)},
        {"natural after the owner's colour", false, TWSourceListAttributes::natural, true, QColor(200, 0, 0)},
    };
    list->addItem(QStringLiteral("Signing"));
    list->setRowPicture(0, true, disc(16));
    list->rowAttributes(0)->iconCustomColor = kx::Color{0, 128, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->setListIndex(c.selected ? 0 : -1);
        list->rowAttributes(0)->iconColor = c.tint;
        // Hooks are detached at the start of each case, so a colour set by one case's owner cannot
        // leak into the next.
        list->cellTextPaint.detach();
        // The hook only changes the graphics' colour and returns false, which leaves the drawing
        // to the list. The natural tint must then follow the owner's red and not the text colour
        // set by paintCell.
        if (c.ownerColours)
            list->cellTextPaint.attach([](TWSourceList&, kx::ui::Graphics& g, int, int, int, int) {
                g.setDrawingColor(kx::Color{200, 0, 0, 0});
                return false;
            });
        const QImage cell = paintCell(0);
        // Box: x 18, top 4, 18 × 18; the 16-point disc fills it.
        const QColor expected = c.selected ? kx::ui::toQColor(macOSThemeColors::listSelectedTextColor) : c.expected;
        // (27, 13) is the middle of the icon box: 18 + 9 and 4 + 9. It is far from the disc's
        // antialiased rim, so the tint is there at full strength.
        EXPECT_TRUE(near(at(cell, 27, 13), expected)) << at(cell, 27, 13).name().toStdString() << " for "
                                                       << expected.name().toStdString();
        // The corner is only checked on unselected rows, since on a selected one the selection
        // fill lies under the icon and colours the corner too.
        if (!c.selected) {
            EXPECT_EQ(at(cell, 18, 4).alpha(), 0) << "the box's corner stays clear";
        }
    }
}

// The row stays selected throughout and only the material and the row's tint change. On the plain
// material the icon behaves as on an unselected row; on the emphasized one selection takes over
// again.
TEST_F(TWSourceListDrawingTest, OverTheSelectionMaterialTextAndIconKeepTheirColours)
{
    auto* view = window->addControl(std::make_unique<TWScrollView>());
    view->setFrame(0, 0, 220, 300);
    view->setSelectionBackground(TWScrollView::selectionBackgroundValue::selectionMaterial);
    addList();
    view->setDocument(list);
    list->addItem(QStringLiteral("Signing"));
    list->setRowPicture(0, true, disc(16));
    list->setListIndex(0);
    // The expected colour is looked up for the list's own effective appearance, so the check holds
    // in light and dark. paintCell still hands the hook listTextColour, yet the natural icon is
    // expected in this theme colour.
    const QColor text = kx::ui::toQColor(kx::ui::Theme::instance()
                                             .frameworkColor(QStringLiteral("TextColor"),
                                                             kx::ui::Theme::instance().effectiveAppearance(list->widget()))
                                             .value());
    QImage cell = paintCell(0);
    EXPECT_TRUE(near(at(cell, 27, 13), text)) << "natural: the standard text colour";
    list->rowAttributes(0)->iconColor = TWSourceListAttributes::listColor;
    cell = paintCell(0);
    EXPECT_TRUE(near(at(cell, 27, 13), classColour("selectedContentBackgroundColor"))) << "as the row asks";

    // The row's tint is still listColor from the step before, so the selected-text colour here
    // shows that the emphasized material overrides it.
    view->setSelectionBackground(TWScrollView::selectionBackgroundValue::selectionMaterialEmphasized);
    cell = paintCell(0);
    EXPECT_TRUE(near(at(cell, 27, 13), kx::ui::toQColor(macOSThemeColors::listSelectedTextColor)))
        << "over the emphasized material: the selected-text colour whatever the row asks";
}

TEST_F(TWSourceListDrawingTest, AnInactiveWindowGreysTextAndHalvesIconAndBadge)
{
    addList();
    // The images fill their places with solid colour: the icon its 18 × 18 box, the badge 20
    // points ending 14 before the edge, from 186 to 206. The samples at x 27 and x 196 are their
    // middles.
    list->addItem(QStringLiteral("Signing"), {}, block(18, 18, Qt::red), block(20, 10, Qt::blue));
    list->addItem(QStringLiteral("Notarising"));
    list->setListIndex(1);
    activate(false);
    const QImage cell = paintCell(0);
    const QColor icon = at(cell, 27, 13);
    // Half of 255 is 127.5, hence 128 with a margin of 2. Red still reads 255 because pixelColor
    // gives the colour with the premultiplication undone; only the alpha shows the fading.
    EXPECT_NEAR(icon.alpha(), 128, 2) << "icon at half opacity";
    EXPECT_EQ(icon.red(), 255);
    const QColor badge = at(cell, 220 - 24, 13);
    EXPECT_NEAR(badge.alpha(), 128, 2) << "badge at transparency 50";

    // Text in the disabled colour for selected and unselected rows alike.
    const kx::Color disabled = kx::ui::Theme::instance()
                                   .frameworkColor(QStringLiteral("DisabledTextColor"),
                                                   kx::ui::Theme::instance().effectiveAppearance(list->widget()))
                                   .value();
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const QImage image = paintCell(row);
        // The search runs from the text's left edge at 36 to 155, which leaves out the icon before
        // it and the badge from 186 on.
        const QRect text = inkBox(image, QRect(36, 0, 120, image.height()));
        ASSERT_FALSE(text.isEmpty());
        // Glyph edges are antialiased into mixed colours, so one pixel in the full disabled colour
        // is enough, and both loops stop at it.
        bool found = false;
        for (int x = text.left(); x <= text.right() && !found; ++x)
            for (int y = text.top(); y <= text.bottom() && !found; ++y)
                found = near(image.pixelColor(x, y), kx::ui::toQColor(disabled), 2);
        EXPECT_TRUE(found) << "text in the disabled colour";
    }
    // The list's own selection fill takes the unemphasized colour.
    const QImage selected = paintCell(1);
    // The point is inside the fill's inset of 12 and left of the text at 36; the row has no icon,
    // so only the fill can be there.
    EXPECT_TRUE(near(at(selected, 20, 2), kx::ui::toQColor(Tarnkit::radoColorFromNSColor(TWSourceList::selectionColorInActive()))));
}

TEST_F(TWSourceListDrawingTest, BadgeLiesOnAHalfPointAtTwiceThePixelDensity)
{
    addList();
    // Row 26, badge 9 high: its top at 8.5 points.
    list->addItem(QStringLiteral("General"), {}, {}, block(20, 9, Qt::blue));
    // The top is (26 − 9) / 2 = 8.5 points. At scale 2 that is pixel row 17 and the badge keeps
    // its place; at scale 1 no such row exists and it moves up to 8, still 9 high.
    const QImage doubled = paintCell(0, 2.0);
    const QRect atTwo = inkBox(doubled, QRect(2 * (220 - 34), 0, 40, doubled.height()));
    EXPECT_EQ(atTwo, QRect(2 * 186, 17, 40, 18)) << "pixel row 17 is point 8.5";
    const QImage single = paintCell(0, 1.0);
    const QRect atOne = inkBox(single, QRect(186, 0, 20, single.height()));
    EXPECT_EQ(atOne, QRect(186, 8, 20, 9)) << "rounded down at scale 1";
}

TEST_F(TWSourceListDrawingTest, LongTextEndsAtItsRightEdge)
{
    addList();
    const QString longText = QStringLiteral("A very long name of a page that never fits into the sidebar at all");
    list->addItem(longText);
    list->addItem(longText, {}, {}, block(30, 12, Qt::blue));
    list->addHeader(longText);
    list->rowBadge(2, block(30, 12, Qt::blue));
    list->AddRow(longText);
    struct Case {
        int row;
        int left, right;
    };
    // Item text from textLeft 36 to 12 before the edge, or 6 before a badge
    // (220 − (30 + 20)); header text from its own left edge, 14; a row
    // without a record at the icon box's left edge, 18.
    const Case cases[] = {{0, 36, 208}, {1, 36, 170}, {2, 14, 170}, {3, 18, 208}};
    // The strip searched reaches 4 beyond the allowed edge, so text that ran over would be caught,
    // but it stops short of the badge: with the limit at 170 it ends at 173, and a 30-point badge
    // starts at 220 − 14 − 30 = 176.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const QImage cell = paintCell(c.row);
        const QRect text = inkBox(cell, QRect(0, 0, c.right + 4, cell.height()));
        ASSERT_FALSE(text.isEmpty());
        EXPECT_GE(text.left(), c.left);
        // Letters have a little space before their first stroke, hence up to 3 points of play at
        // the left. At the right whole letters give way to the ellipsis, so up to 20 points may
        // stay empty.
        EXPECT_LE(text.left(), c.left + 3);
        EXPECT_LE(text.right(), c.right);
        EXPECT_GE(text.right(), c.right - 20) << "the text runs up to its edge, ending in an ellipsis";
    }
}

TEST_F(TWSourceListDrawingTest, SmallImagesAreEnlargedIntoTheIconBox)
{
    addList();
    list->setSize(TWSourceList::small);
    list->addItem(QStringLiteral("wide"), {}, block(8, 4, Qt::red));
    list->addItem(QStringLiteral("wider"), {}, block(32, 16, Qt::red));
    // 8 × 4 is doubled and 32 × 16 halved, both to 16 × 8, centred by (16 − 8) / 2 = 4 below the
    // box's top at 3. The search ends at x 33, the box's last column, to keep the text out.
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const QImage cell = paintCell(row);
        // Box at x 18, top 3, 16 × 16: the image 16 × 8, 4 below the box's top.
        EXPECT_EQ(inkBox(cell, QRect(0, 0, 34, cell.height())), QRect(18, 7, 16, 8));
        // iconRect takes no row, so it is read right after that row's paint. Its y is in the list
        // and not in the cell: 3 for row 0 and 25 for row 1.
        EXPECT_EQ(list->iconRect().origin.y, row * 22 + 3) << "the box's top in the list";
    }
}

TEST_F(TWSourceListDrawingTest, SelectionFillAndHighlightRing)
{
    addList();
    list->addItem(QStringLiteral("General"));
    list->addItem(QStringLiteral("Signing"));
    list->setListIndex(0);
    list->setHighlightRowID(1);
    const QColor active = kx::ui::toQColor(Tarnkit::radoColorFromNSColor(TWSourceList::selectionColorActive()));

    const QImage selected = paintCell(0);
    // With 12 points of inset on a 220-point cell the fill runs from 12 to 208, so x 20 lies in it
    // while 8 and 214 lie outside on either side.
    EXPECT_TRUE(near(at(selected, 20, 13), active)) << "the rounded fill, 12 in";
    EXPECT_EQ(at(selected, 8, 13).alpha(), 0);
    EXPECT_EQ(at(selected, 214, 13).alpha(), 0);

    const QImage ring = paintCell(1);
    EXPECT_TRUE(near(at(ring, 0, 13), active)) << "without a scroll view the ring spans the cell";
    EXPECT_EQ(at(ring, 20, 13).alpha(), 0) << "a ring, not a fill";

    // The window is still active here: being disabled is enough to take the inactive colour. The
    // list is enabled again so that the next step sees the active one.
    list->setEnabled(false);
    const QImage disabled = paintCell(0);
    EXPECT_TRUE(near(at(disabled, 20, 13), kx::ui::toQColor(Tarnkit::radoColorFromNSColor(TWSourceList::selectionColorInActive()))));
    list->setEnabled(true);

    // This step comes last because the older system version stays in force for whatever is painted
    // after it.
    startAt(QStringLiteral("10.15"));
    const QImage older = paintCell(0);
    EXPECT_TRUE(near(at(older, 2, 13), active)) << "before 11 the fill covers the cell";
}

TEST_F(TWSourceListDrawingTest, RingInsideTheInsetStyle)
{
    auto* view = window->addControl(std::make_unique<TWScrollView>());
    view->setFrame(0, 0, 220, 300);
    view->setSelectionStyle(TWScrollView::selectionStyleValue::roundedInset);
    addList();
    view->setDocument(list);
    list->addItem(QStringLiteral("General"));
    list->setHighlightRowID(0);
    // The ring's expected place at x 12 rests on this padding, so a different value stops the test
    // here. The sample at x 2 would be coloured if the ring still spanned the whole cell.
    ASSERT_EQ(view->hPadding, 12);
    const QImage cell = paintCell(0);
    const QColor active = kx::ui::toQColor(Tarnkit::radoColorFromNSColor(TWSourceList::selectionColorActive()));
    EXPECT_EQ(at(cell, 2, 14).alpha(), 0);
    EXPECT_TRUE(near(at(cell, 12, 14), active));
}

TEST_F(TWSourceListDrawingTest, HeadersInSmallBoldTextInTheHeaderColour)
{
    addList();
    list->addHeader(QStringLiteral("PROJECT"));
    const QImage cell = paintCell(0);
    // The whole cell can be searched: an unselected header without a badge draws nothing but its
    // text.
    const QRect text = inkBox(cell);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.left(), 14, 1) << "4 left of the icon box";
    EXPECT_LE(text.bottom(), 26 - 4) << "its bottom 4 above the row's";
    // No scroll view on 11 or later: the tertiary label colour.
    EXPECT_EQ(list->headerColor(), Tarnkit::radoColorFromNSColor(kx::ns::objectFromValue(
                                       kx::ns::sendMessage(AppKit::NSColorClass(), "tertiaryLabelColor"))));
}

TEST_F(TWSourceListDrawingTest, EmbeddedControlIsPlacedAtTheRowsRightEnd)
{
    addList();
    auto* wheel = window->addControl(std::make_unique<kx::ui::PushButton>());
    wheel->setFrame(300, 300, 16, 16);
    list->addItem(QStringLiteral("General"));
    list->addItem(QStringLiteral("Signing"));
    list->rowAttributes(1)->setControl(wheel);
    // Painting the row is what moves the button out of the window at (300, 300) and into the list.
    // Row 1 begins at 26 and the 16-point button is centred by (26 − 16) / 2 = 5; its left is 220
    // − 40 = 180, which leaves 24 points to the right of it.
    paintCell(1);
    EXPECT_EQ(wheel->parent(), list);
    EXPECT_EQ(wheel->top(), list->top() + 26 + 5);
    EXPECT_EQ(wheel->left(), list->left() + 220 - (16 + 24));
}

TEST_F(TWSourceListDrawingTest, AnOwnerThatDrawsTheTextLeavesOnlyTheBackground)
{
    addList();
    list->addItem(QStringLiteral("General"), {}, block(18, 18, Qt::red));
    QList<QPoint> asked;
    // Returning true tells the list that the text hook is done. The icon goes with the text, so
    // this unselected row ends up with no ink although it has a red picture.
    list->cellTextPaint.attach([&](TWSourceList&, kx::ui::Graphics&, int row, int column, int x, int y) {
        asked << QPoint(x, y);
        return row == 0 && column == 0;
    });
    const QImage cell = paintCell(0);
    EXPECT_TRUE(inkBox(cell).isEmpty());
    EXPECT_EQ(asked, QList<QPoint>{QPoint(5, 17)}) << "the hook's own arguments";
}

TEST_F(TWSourceListDrawingTest, AFailingHookAnswersFalseAndTheApplicationHearsOfIt)
{
    addList();
    QStringList errors;
    app.UnhandledException.attach([&](kx::ui::Application&, const kx::RuntimeException& error) {
        errors << error.className();
        return true;
    });
    list->AddRow(QStringLiteral("foreign"));
    // The call is qualified to reach ListBox's own setRowTag, which puts a plain number where the
    // source list looks for its row attributes. Reading the tag in the text hook then raises the
    // mismatch.
    list->kx::ui::ListBox::setRowTag(0, 3.5);
    // Both start at the opposite of what is expected, so the checks cannot pass on values
    // paintCell never wrote.
    bool background = false, text = true;
    paintCell(0, 1.0, &background, &text);
    EXPECT_TRUE(background);
    EXPECT_FALSE(text);
    EXPECT_EQ(errors, QStringList{QStringLiteral("TypeMismatchException")});
}

TEST_F(TWSourceListDrawingTest, SidebarInAScrollViewShowsTheSelectionRectangleThrough)
{
    auto* view = window->addControl(std::make_unique<TWScrollView>());
    view->setFrame(0, 0, 220, 400);
    view->setScrollbarHorizontally(false);
    view->setScrollbarStyle(AppKit::NSScrollerStyleValue(1));
    view->setSelectionStyle(TWScrollView::selectionStyleValue::roundedInset);
    addList();
    // The order here counts for the layout: style and scroll bars are set before the list becomes
    // the document, and the rows, 28 high in this style and not 26, are added afterwards.
    list->setLocks(true, true, true, false);
    view->setDocument(list);

    list->addHeader(QStringLiteral("Project"));
    list->addItem(QStringLiteral("General"), {}, {}, pill(QStringLiteral("2")));
    list->addItem(QStringLiteral("Signing & Capabilities"));
    list->addItem(QStringLiteral("Entitlements"), {}, {}, pill(QStringLiteral("14")));
    list->addHeader(QStringLiteral("Distribution"));
    list->addItem(QStringLiteral("Notarisation and stapling of the finished disk image"));
    list->addItem(QStringLiteral("Archive"), {}, block(16, 16, QColor(0x34, 0xc7, 0x59)));
    for (int row : {1, 2, 3, 5})
        list->setRowPicture(row, true, glyph(row));
    list->rowAttributes(3)->iconColor = TWSourceListAttributes::listColor;
    auto* wheel = window->addControl(std::make_unique<kx::ui::ProgressWheel>());
    wheel->setFrame(300, 300, 16, 16);
    list->rowAttributes(6)->setControl(wheel);
    clock.advanceMilliseconds(1);
    // Seven rows of 28 make 196, well under the view's 400, so every row is in the screenshot and
    // each row's y is its index times 28.
    ASSERT_EQ(list->height(), 7 * 28);
    list->setListIndex(2);

    kx::ui::Control* rect = view->selectionRect();
    ASSERT_TRUE(rect->visible());
    EXPECT_EQ(rect->height(), 28);
    // The overlay scroll bar has flashed and faded again.
    clock.advanceSeconds(3);
    const QImage image = screenshot(window->contentWidget(), QStringLiteral("source-list-sidebar"));
    // Behind the selected row, left of its icon: the selection rectangle's
    // colour, showing through the cleared cell.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    // The cached theme colours are refreshed above when marked stale, so that the expected value
    // is the current one.
    const QColor fill = kx::ui::toQColor(macOSThemeColors::listSelectedBackgroundColor);
    // x 16 lies between the inset at 12 and the icon, and y 59 is 3 below the top of row 2, so
    // neither icon nor text can cover the rectangle's colour.
    EXPECT_TRUE(near(image.pixelColor(view->left() + 16, 2 * 28 + 3), fill)) << "inside the rounded rectangle";
    EXPECT_TRUE(near(image.pixelColor(view->left() + 4, 2 * 28 + 14), QColor(Qt::white))) << "outside the inset";
    EXPECT_TRUE(near(image.pixelColor(view->left() + 16, 1 * 28 + 14), QColor(Qt::white))) << "an unselected row";
    // The embedded control, placed by the paint: right end of its row.
    EXPECT_EQ(wheel->parent(), list);
    // Row 6 begins at 168 and the 16-point wheel is centred by (28 − 16) / 2 = 6. Its left edge is
    // 40 before the list's right one: its own 16 and a gap of 24.
    EXPECT_EQ(wheel->top(), list->top() + 6 * 28 + 6);
    EXPECT_EQ(wheel->left(), list->left() + list->width() - 40);

    // In an inactive window the selected row's text is greyed like the rest.
    activate(false);
    const QImage inactive = screenshot(window->contentWidget(), QStringLiteral("source-list-sidebar-inactive"));
    // The part compared starts at x 40, right of the icon, and is exactly row 2 high, from y 56 to
    // 83, so a change in another row cannot satisfy the check.
    const QRect selectedRow(view->left() + 40, 2 * 28, 150, 28);
    EXPECT_NE(inactive.copy(selectedRow), image.copy(selectedRow));
}

TEST_F(TWSourceListDrawingTest, WithoutAScrollViewTheListFillsItsSelection)
{
    addList();
    list->addHeader(QStringLiteral("Teams"));
    list->addItem(QStringLiteral("Example Studio"), {}, {}, pill(QStringLiteral("3")));
    list->addItem(QStringLiteral("Personal team"));
    list->addItem(QStringLiteral("Contractors"));
    for (int row : {1, 2, 3}) {
        list->setRowPicture(row, true, glyph(row));
        list->rowAttributes(row)->iconColor = TWSourceListAttributes::listColor;
    }
    clock.advanceMilliseconds(1);
    list->setListIndex(2);
    list->setHighlightRowID(3);
    const QImage image = screenshot(window->contentWidget(), QStringLiteral("source-list-own-selection"));
    const QColor active = kx::ui::toQColor(Tarnkit::radoColorFromNSColor(TWSourceList::selectionColorActive()));
    // Rows are 26 high without a scroll view, so the middle of row 2 is at 65. At x 16 the list's
    // own fill shows, at x 6 the white outside its inset of 12.
    EXPECT_TRUE(near(image.pixelColor(list->left() + 16, 2 * 26 + 13), active));
    EXPECT_TRUE(near(image.pixelColor(list->left() + 6, 2 * 26 + 13), QColor(Qt::white)));
}

} // namespace

namespace {

TEST_F(TWSourceListDrawingTest, AFocusedListDrawsNoFocusRing)
{
    // Alone and as a scroll view's document whose rows all show: a sidebar
    // has the focus without a ring around it. The program's start-up puts a
    // ring round every list view of its own (the whole view as the mask);
    // the sidebar keeps out of it.
    RadoListBoxHacker::hack();
    for (const bool inScrollView : {false, true}) {
        SCOPED_TRACE(inScrollView);
        addList();
        if (inScrollView) {
            auto* view = window->addControl(std::make_unique<TWScrollView>());
            view->setFrame(0, 0, 220, 400);
            view->setScrollbarHorizontally(false);
            list->setLocks(true, true, true, false);
            view->setDocument(list);
        }
        list->addHeader(QStringLiteral("Project"));
        list->addItem(QStringLiteral("General"));
        list->addItem(QStringLiteral("Archive"));
        clock.advanceMilliseconds(1);
        // Focus needs an active window, which addList has seen to. The events are processed before
        // the check so that the focus change has arrived by the time the list is drawn.
        list->SetFocus();
        QApplication::processEvents();
        ASSERT_TRUE(list->view()->hasFocus());
        // The flag goes into the name as a number, 0 or 1, so the two passes write separate
        // images.
        const QImage image = screenshot(list->widget(), QStringLiteral("source-list-focused-%1").arg(inScrollView));
        const QColor ring = list->view()->palette().highlight().color();
        // The points are halfway down the left edge and halfway along the top, 1 point in, where a
        // ring would run. They are worked out in points and scaled back to pixels: 440 pixels at a
        // ratio of 2 give 110 points, which is pixel 220.
        for (const QPoint p : {QPoint(1, image.height() / (2 * image.devicePixelRatio())), QPoint(image.width() / (2 * image.devicePixelRatio()), 1)})
            EXPECT_FALSE(near(image.pixelColor(p * image.devicePixelRatio()), ring)) << p.x() << "," << p.y();
        // The list is closed before the next pass adds its own at the same place, so the second
        // screenshot and the focus belong to the new list alone.
        list->Close();
        QApplication::processEvents();
    }
}

} // namespace
